// The clipboard watcher: each change offered to the handlers in order
// until one takes it, a busy clipboard asked again later until read or a
// limit (and never once read, or replaced, whether the newer change is
// told after the check or inside it), the old viewer chain joined, passed
// on and left (a hung next viewer costs its time-out, not the watcher), and
// a watcher that cannot make its window ending by itself with its handlers
// told.
#include "plat/Mutex.h"
#include "plat/win/Handle.h"
#include "testing/ClipboardText.h"
#include "testing/RecordingLogger.h"
#include "testing/RefusedWindows.h"
#include "testing/ReturnsWithin.h"
#include "ui/win/ClipboardThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <thread>
#include <vector>

using testing_support::LongWaitMs;
using testing_support::waitUntil;

namespace {

// What the handlers saw, from the watcher's thread.
struct Seen {
  struct Call {
    int handler;
    ULONGLONG at;
    // The clipboard's number.
    DWORD number;
  };
  plat::Mutex lock;
  std::vector<Call> calls;
  int stopping = 0;
  int deleted = 0;

  size_t count() {
    plat::Lock l(lock);
    return calls.size();
  }
  Call call(size_t i) {
    plat::Lock l(lock);
    return calls.at(i);
  }
  bool waitCalls(size_t n, int ms = LongWaitMs) {
    return waitUntil([&] { return count() >= n; }, ms);
  }
};

// Answers each change with answer(number of its calls so far), which may
// throw.
class Handler : public ui::clipboard::ContentHandler {
public:
  Handler(ui::clipboard::Thread* thread, Seen* seen, int id, std::function<bool(int)> answer)
      : ContentHandler(thread), seen_(seen), id_(id), answer_(std::move(answer)) {}
  ~Handler() override {
    plat::Lock l(seen_->lock);
    seen_->deleted++;
  }
  void stopping() override {
    plat::Lock l(seen_->lock);
    seen_->stopping++;
  }
  bool clipboardChanged() override {
    {
      plat::Lock l(seen_->lock);
      seen_->calls.push_back({id_, GetTickCount64(), GetClipboardSequenceNumber()});
    }
    return answer_(calls_++);
  }

private:
  Seen* seen_;
  int id_;
  std::function<bool(int)> answer_;
  int calls_ = 0;
};

std::function<bool(int)> always(bool taken) {
  return [taken](int) { return taken; };
}

struct Watching : testing::Test {
  RecordingLogger log;
  Seen seen;
  ui::clipboard::Thread* watcher = nullptr;

  Watching() { log.attach("ClipboardThread:record:100"); }
  ~Watching() override {
    if (watcher) {
      EXPECT_TRUE(watcher->stop(10000));
    }
  }
  void start(int flags = 0, int retryForMs = ui::clipboard::Thread::RetryForMs) {
    watcher = new ui::clipboard::Thread(flags, retryForMs);
  }
  // Started, and told of changes from now on.
  void run() {
    watcher->start();
    ASSERT_TRUE(waitUntil(
        [&] { return log.hasPrefix("ClipboardThread: Registered clipboard handler"); },
        LongWaitMs));
    handled();
  }
  // A first change whose check meets newer contents: the handler is asked
  // once for each, the retry let go of.
  void firstChangeMeetsANewerOne() {
    run();
    ASSERT_TRUE(testing_support::putClipboardText(L"first"));
    ASSERT_TRUE(seen.waitCalls(2));
    EXPECT_TRUE(waitUntil(
        [&] {
          return seen.count() >= 3 ||
                 log.hasPrefix("ClipboardThread: Not tried again, newer contents came meanwhile") ||
                 log.hasPrefix("ClipboardThread: Nothing to try again");
        },
        LongWaitMs));
    handled();
    EXPECT_EQ(2u, seen.count());
  }
  // The watcher has handled every change it was told of before: the system
  // tells of them with sent messages, and one sent after them comes back
  // once they are done.
  void handled() {
    DWORD_PTR result;
    ASSERT_TRUE(SendMessageTimeoutW(watcher->window(), WM_NULL, 0, 0, SMTO_NORMAL, LongWaitMs,
                                    &result));
  }
};

} // namespace

TEST_F(Watching, EachChangeGoesToTheHandlersInOrderUntilOneTakesIt) {
  ASSERT_TRUE(testing_support::putClipboardText(L"there before the watcher"));
  start();
  new Handler(watcher, &seen, 1, always(false));
  new Handler(watcher, &seen, 2, [](int call) { return call == 0; });
  new Handler(watcher, &seen, 3, always(false));
  run();
  EXPECT_EQ(0u, seen.count()) << "contents already there are not offered";

  ASSERT_TRUE(testing_support::putClipboardText(L"first"));
  ASSERT_TRUE(seen.waitCalls(2));
  handled();
  ASSERT_EQ(2u, seen.count());
  EXPECT_EQ(1, seen.call(0).handler);
  EXPECT_EQ(2, seen.call(1).handler);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(watcher->unclaimedEvent(), 0));

  ASSERT_TRUE(testing_support::putClipboardText(L"second"));
  ASSERT_TRUE(seen.waitCalls(5));
  EXPECT_EQ(3, seen.call(4).handler);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watcher->unclaimedEvent(), LongWaitMs));
}

TEST_F(Watching, ABusyClipboardIsAskedAgainALittleLater) {
  start();
  new Handler(watcher, &seen, 1, [](int call) -> bool {
    if (call == 0)
      throw ui::clipboard::OpenClipboardFail((int)CLIPBRD_E_CANT_OPEN);
    return true;
  });
  run();
  ASSERT_TRUE(testing_support::putClipboardText(L"busy"));
  ASSERT_TRUE(seen.waitCalls(2));
  EXPECT_GE(seen.call(1).at - seen.call(0).at, 200u);
}

namespace {

// Another program holds the clipboard open.
[[noreturn]] void held() { throw ui::clipboard::OpenClipboardFail((int)CLIPBRD_E_CANT_OPEN); }

[[noreturn]] void changedWhileRead() {
  throw ui::clipboard::OpenClipboardFail((int)CLIPBRD_E_CANT_OPEN,
                                         "The clipboard changed while it was read");
}

} // namespace

TEST_F(Watching, ContentsHeldTimeAfterTimeAreAskedAgainUntilRead) {
  start();
  new Handler(watcher, &seen, 1, [](int call) -> bool {
    if (call < 3)
      held();
    return true;
  });
  run();
  ASSERT_TRUE(testing_support::putClipboardText(L"held three times"));
  EXPECT_TRUE(waitUntil(
      [&] { return seen.count() >= 4 || log.hasPrefix("ClipboardThread: Clipboard contents"); },
      LongWaitMs));
  EXPECT_EQ(4u, seen.count());
  EXPECT_FALSE(log.hasPrefix("ClipboardThread: Clipboard contents"));
}

TEST_F(Watching, ContentsThatCannotBeReadForTheLimitAreLoggedNotOffered) {
  start(0, 1000);
  new Handler(watcher, &seen, 1, [](int) -> bool { held(); });
  run();
  ASSERT_TRUE(testing_support::putClipboardText(L"held for ever"));
  EXPECT_TRUE(waitUntil(
      [&] {
        return log.hasPrefix("ClipboardThread: Clipboard contents not offered: they could not be "
                             "read for 1.0 s (OpenClipboard: ");
      },
      LongWaitMs));
  size_t tries = seen.count();
  EXPECT_GE(tries, 2u);
  // Given up: the next change is a check of its own, tried from the start.
  ASSERT_TRUE(testing_support::putClipboardText(L"held again"));
  EXPECT_TRUE(seen.waitCalls(tries + 2));
}

TEST_F(Watching, ARetryMadeMootByANewerChangeReadsNothingAgain) {
  // The first check meets the clipboard changing (another program puts
  // newer contents) and cannot read it; the newer change's own check
  // reads them. Whichever of it and the retry comes first, the contents
  // are read once.
  start();
  new Handler(watcher, &seen, 1, [](int call) -> bool {
    if (call > 0)
      return true;
    testing_support::CallInThread other([] { testing_support::putClipboardText(L"newer"); });
    // Told of it only after this check: this wait takes no messages.
    EXPECT_TRUE(other.returnedWithin(LongWaitMs));
    changedWhileRead();
  });
  firstChangeMeetsANewerOne();
}

TEST_F(Watching, AChangeToldInsideACheckLeavesThatCheckNothingToTryAgain) {
  // The first check waits the way reading another apartment's data object
  // does, taking messages: the newer change is told, and read, inside it.
  start();
  new Handler(watcher, &seen, 1, [this](int call) -> bool {
    if (call > 0)
      return true;
    EXPECT_TRUE(testing_support::putClipboardText(L"newer"));
    EXPECT_TRUE(waitUntil(
        [&] {
          MSG msg;
          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
          return seen.count() >= 2;
        },
        LongWaitMs));
    changedWhileRead();
  });
  firstChangeMeetsANewerOne();
  EXPECT_TRUE(log.hasPrefix("ClipboardThread: Not tried again, newer contents came meanwhile"));
}

TEST_F(Watching, ContentsReadAlreadyAreNotReadAgainForTheirOwnNotice) {
  // Two changes while the watcher is busy: the first one's check reads
  // the second one's contents, whose own notice then finds them read.
  plat::Handle letGo(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  start();
  new Handler(watcher, &seen, 1, [&](int call) {
    if (call == 0)
      WaitForSingleObject(letGo, LongWaitMs);
    return true;
  });
  run();
  ASSERT_TRUE(testing_support::putClipboardText(L"keeps it busy"));
  ASSERT_TRUE(seen.waitCalls(1));
  ASSERT_TRUE(testing_support::putClipboardText(L"second"));
  ASSERT_TRUE(testing_support::putClipboardText(L"third"));
  DWORD third = GetClipboardSequenceNumber();
  SetEvent(letGo);
  ASSERT_TRUE(seen.waitCalls(2));
  EXPECT_EQ(third, seen.call(1).number);
  // A later change's check comes after the third one's notice.
  ASSERT_TRUE(testing_support::putClipboardText(L"later"));
  DWORD later = GetClipboardSequenceNumber();
  EXPECT_TRUE(waitUntil(
      [&] { return seen.count() > 2 && seen.call(seen.count() - 1).number >= later; }, LongWaitMs));
  EXPECT_EQ(3u, seen.count());
}

TEST_F(Watching, AHandlerOutOfMemoryCostsOnlyThatChange) {
  start();
  new Handler(watcher, &seen, 1, [](int call) -> bool {
    if (call == 0)
      throw std::bad_alloc();
    return true;
  });
  run();
  ASSERT_TRUE(testing_support::putClipboardText(L"too much"));
  ASSERT_TRUE(seen.waitCalls(1));
  ASSERT_TRUE(testing_support::putClipboardText(L"enough"));
  EXPECT_TRUE(seen.waitCalls(2));
}

namespace {

// A window of another thread in the viewer chain, joined before the
// watcher: it hangs (takes no messages) until released, then passes
// messages on as a viewer should, and leaves the chain at the end.
class HungViewer {
public:
  HungViewer() : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
                 quit_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
                 thread_([this] { run(); }) {
    waitUntil([this] { return joined_.load(); }, LongWaitMs);
  }
  ~HungViewer() {
    SetEvent(release_);
    SetEvent(quit_);
    thread_.join();
    CloseHandle(release_);
    CloseHandle(quit_);
  }
  HWND window() const { return window_; }
  void release() { SetEvent(release_); }

private:
  void run() {
    window_ = CreateWindowW(L"STATIC", L"hung viewer", 0, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, (LONG_PTR)this);
    SetWindowLongPtrW(window_, GWLP_WNDPROC, (LONG_PTR)proc);
    next_ = SetClipboardViewer(window_);
    joined_ = true;
    WaitForSingleObject(release_, INFINITE);
    while (MsgWaitForMultipleObjects(1, &quit_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    }
    ChangeClipboardChain(window_, next_);
    DestroyWindow(window_);
  }
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HungViewer* self = (HungViewer*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    if (message == WM_CHANGECBCHAIN && (HWND)wParam == self->next_)
      self->next_ = (HWND)lParam;
    else if ((message == WM_DRAWCLIPBOARD || message == WM_CHANGECBCHAIN) && self->next_)
      SendMessageW(self->next_, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  HANDLE release_;
  HANDLE quit_;
  HWND window_ = nullptr;
  HWND next_ = nullptr;
  std::atomic<bool> joined_{false};
  std::thread thread_;
};

} // namespace

TEST_F(Watching, TheViewerChainIsJoinedPassedOnAndLeft) {
  log.attach("ClipboardThread:record:100,CustomWindow:record:0");
  HungViewer viewer;
  ASSERT_EQ(viewer.window(), GetClipboardViewer());
  start(ui::clipboard::Thread::ViewerChain);
  new Handler(watcher, &seen, 1, always(true));
  run();
  EXPECT_EQ(watcher->window(), GetClipboardViewer());
  EXPECT_TRUE(log.has("ClipboardThread: Registered clipboard handler (SetClipboardViewer)"));

  // The next viewer hangs: passing the change on times out, and is
  // logged; the watcher goes on.
  ASSERT_TRUE(testing_support::putClipboardText(L"to a hung chain"));
  ASSERT_TRUE(seen.waitCalls(1));
  EXPECT_TRUE(waitUntil([&] { return log.hasPrefix("CustomWindow: message 0x308"); }, LongWaitMs));
  viewer.release();
  ASSERT_TRUE(testing_support::putClipboardText(L"to a live chain"));
  EXPECT_TRUE(seen.waitCalls(2));

  EXPECT_TRUE(watcher->stop(10000));
  watcher = nullptr;
  EXPECT_EQ(viewer.window(), GetClipboardViewer()) << "the watcher left the chain";
}

TEST_F(Watching, AWatcherThatCannotMakeItsWindowEndsWithItsHandlersTold) {
  start();
  new Handler(watcher, &seen, 1, always(true));
  testing_support::RefusedWindows refused(watcher->getThreadId());
  watcher->start();
  EXPECT_TRUE(waitUntil([&] { return watcher->getState() == plat::Thread::Finished; }, LongWaitMs));
  EXPECT_EQ(1, seen.stopping);
  EXPECT_EQ(1, seen.deleted);
}
