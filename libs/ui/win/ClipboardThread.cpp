/*
 * Runs a hidden window on its own thread that is told of each clipboard change, through
 * AddClipboardFormatListener or else the viewer chain. Each notice calls check() with the
 * clipboard's number; checkClipboard() offers the change to the handlers in order until one takes
 * it, setting unclaimed_ if none does. A failure to open the clipboard schedules a retry on
 * retry_, tracked by retryNumber_ and retryUntil_, while readNumber_ holds the latest number read
 * so that later notices for it are skipped. Other threads reach the loop in run() through the
 * stop, set-contents and added-timer events, which processEvent() handles.
 */
#include "ui/win/ClipboardThread.h"

#include "os/win/OleInitialiser.h"
#include "plat/LogWriter.h"
#include "plat/TimerManager.h"
#include "plat/win/DynamicFn.h"
#include "plat/win/ManualResetEvent.h"
#include "ui/win/WindowClass.h"

namespace ui {
namespace clipboard {

namespace {

plat::LogWriter vlog("ClipboardThread");

// The signature shared by Add- and RemoveClipboardFormatListener, looked up at run time.
typedef BOOL(WINAPI* ListenerFn)(HWND);

const wchar_t ClassName[] = L"kiv::ClipboardWindow";

// Whether the clipboard's number a is b or a later one (the numbers wrap).
bool atOrAfter(DWORD a, DWORD b) { return (LONG)(a - b) >= 0; }

// Registered once per process, unregistered at exit.
WindowClass& windowClass() {
  static WindowClass registered(ClassName, nullptr, nullptr, nullptr, nullptr, (HBRUSH)12);
  return registered;
}

} // namespace

ContentHandler::ContentHandler(Thread* thread) : thread_(thread) { thread_->addHandler(this); }

Thread::Thread(int flags, int retryForMs)
    : plat::Thread("ClipboardThread"), retry_(this), retryUntil_(0), retryForMs_(retryForMs),
      nextViewer_(nullptr), stop_(false), registered_(false), listener_(false), flags_(flags) {
  // All manual-reset: processEvent() resets each one itself.
  unclaimed_.reset(plat::newManualResetEvent());
  stopEvent_.reset(plat::newManualResetEvent());
  setContentsEvent_.reset(plat::newManualResetEvent());
  addedTimerEvent_.reset(plat::newManualResetEvent());
}

Thread::~Thread() {}

void Thread::addHandler(ContentHandler* handler) {
  plat::Lock l(lock_);
  handlers_.emplace_back(handler);
}

bool Thread::stop(int ms) {
  SetEvent(stopEvent_);
  if (getState() == Running) {
    // The thread's handle is not ours: wait on the state instead.
    for (int waited = 0; waited < ms && getState() == Running; waited += 10)
      Sleep(10);
    if (getState() == Running) {
      // Still running after ms: the thread deletes itself when run() ends. Either way the caller
      // must not use the object again.
      detach();
      return false;
    }
  }
  // A never-started thread is joined instead by the plat::Thread destructor, which lets it end
  // without run().
  if (getState() != Created)
    join();
  delete this;
  return true;
}

// A job not yet taken is replaced and destroyed.
void Thread::setContents(Job* job) {
  {
    plat::Lock l(lock_);
    job_.reset(job);
  }
  SetEvent(setContentsEvent_);
}

void Thread::joinViewers() {
  static plat::DynamicFnT<ListenerFn> addListener("user32", "AddClipboardFormatListener");
  const char* how = "SetClipboardViewer";
  // The ViewerChain flag forces the chain; a listener that fails to register falls back to it.
  if (!(flags_ & ViewerChain) && addListener.isValid()) {
    if (addListener.get()(getHandle())) {
      listener_ = true;
      how = "AddClipboardFormatListener";
    } else {
      vlog.debug("%s", plat::SystemException("AddClipboardViewer", (int)GetLastError()).str());
    }
  }
  if (!listener_)
    nextViewer_ = SetClipboardViewer(getHandle());
  // Only from here on: the change that joining the chain announces, and
  // whatever was on the clipboard before, are not offered.
  registered_ = true;
  vlog.debug("Registered clipboard handler (%s)", how);
}

void Thread::leaveViewers() {
  if (listener_) {
    static plat::DynamicFnT<ListenerFn> removeListener("user32", "RemoveClipboardFormatListener");
    if (!removeListener.isValid())
      vlog.debug("AddClipboardFormatListener but no RemoveClipboardFormatListener!");
    else if (!removeListener.get()(getHandle()))
      vlog.debug("%s", plat::SystemException("RemoveClipboardViewer", (int)GetLastError()).str());
  } else {
    // Links the viewer after this one in its place.
    ChangeClipboardChain(getHandle(), nextViewer_);
  }
}

void Thread::run() {
  os::OleInitialiser ole;
  plat::EventManager events;
  events.addEvent(stopEvent_, this, "Stop ClipboardThread");
  events.addEvent(setContentsEvent_, this, "Set clipboard contents");
  events.addEvent(addedTimerEvent_, this, "Added timer");
  try {
    // If the window cannot be made, the catch below logs it, and run() still reaches the handlers'
    // stopping() calls.
    create(windowClass().atom(), "kiv::ClipboardWindow", 0, 0, 0, 10, 10);
    joinViewers();
    plat::TimerManager timers;
    while (!stop_) {
      // The wait below is bounded by when the next timer is due.
      int timeout = timers.processTimers();
      MSG msg;
      if (events.awaitEvent(&msg, timeout)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    // Stops a pending retry before the window goes.
    retry_.stop();
  } catch (...) {
    vlog.error("untrapped: %s", plat::caughtText());
  }
  if (getHandle()) {
    leaveViewers();
    destroy();
  }
  // Handlers are told under lock_, then released from the list.
  plat::Lock l(lock_);
  for (auto& handler : handlers_)
    handler->stopping();
  handlers_.clear();
}

void Thread::processEvent(HANDLE event) {
  // Manual-reset events stay set until reset here, or awaitEvent would return at once.
  ResetEvent(event);
  if (event == stopEvent_.get()) {
    // Notices that arrive while shutting down are no longer checked.
    registered_ = false;
    stop_ = true;
  } else if (event == setContentsEvent_.get()) {
    std::unique_ptr<Job> job;
    {
      plat::Lock l(lock_);
      job = std::move(job_);
    }
    if (job)
      job->run();
  }
  // "Added timer" only wakes the loop, which then sees the new timer.
}

void Thread::passOn(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!nextViewer_)
    return;
  DWORD_PTR result;
  // SMTO_ABORTIFHUNG with 5000 ms: a hung next viewer costs at most that. The failure is thrown
  // out of handleMessage.
  if (!SendMessageTimeoutW(nextViewer_, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result))
    throw plat::SystemExceptionFmt("chain timed out (%i)", (int)GetLastError(), (int)message);
}

LRESULT Thread::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CLIPBOARDUPDATE:
    // Breaks to the default handling, unlike the chain messages, which return 0.
    changed();
    break;
  case WM_DRAWCLIPBOARD:
    changed();
    passOn(message, wParam, lParam);
    return 0;
  case WM_CHANGECBCHAIN:
    vlog.debug("change clipboard chain (%llx, %llx)", (unsigned long long)wParam,
               (unsigned long long)lParam);
    // When the viewer after ours leaves, lParam is the one after it.
    if ((HWND)wParam == nextViewer_)
      nextViewer_ = (HWND)lParam;
    passOn(message, wParam, lParam);
    return 0;
  }
  return CustomWindow::handleMessage(hwnd, message, wParam, lParam);
}

void Thread::changed() {
  // Nothing is checked before joinViewers() has finished or once stop has been seen.
  if (registered_)
    check(GetClipboardSequenceNumber());
}

void Thread::check(DWORD number) {
  // Read already, by a retry or by a check inside another one's wait.
  if (readNumber_ == number)
    return;
  try {
    // An OpenClipboardFail may come from the handlers.
    checkClipboard();
  } catch (const OpenClipboardFail& e) {
    tryAgain(number, e);
    return;
  } catch (...) {
    // Whatever a handler throws (out of memory on a huge list, say) costs
    // only this change.
    vlog.error("%s", plat::caughtText());
  }
  // Marked as read also after a handler threw anything else.
  read(number);
}

void Thread::read(DWORD number) {
  // Keeps the latest number across wrapping: reading 5 after 7 leaves 7. A pending retry at or
  // before it is dropped.
  if (!readNumber_ || atOrAfter(number, *readNumber_))
    readNumber_ = number;
  if (retryNumber_ && atOrAfter(*readNumber_, *retryNumber_))
    retryNumber_.reset();
}

void Thread::tryAgain(DWORD number, const OpenClipboardFail& failure) {
  // Newer contents were read meanwhile (by a check inside this one's
  // wait), or wait to be tried again themselves.
  if ((readNumber_ && atOrAfter(*readNumber_, number)) ||
      (retryNumber_ && !atOrAfter(number, *retryNumber_))) {
    vlog.debug("Not tried again, newer contents came meanwhile: %s", failure.str());
    return;
  }
  ULONGLONG now = GetTickCount64();
  // A new number starts the clock; the same one past its limit is given up. With 1000 ms, a first
  // failure at 0 allows retries until 1000, and a failure at 1200 gives up.
  if (retryNumber_ != number) {
    retryNumber_ = number;
    retryUntil_ = now + retryForMs_;
  } else if (now >= retryUntil_) {
    retryNumber_.reset();
    vlog.error("Clipboard contents not offered: they could not be read for %.1f s (%s)",
               retryForMs_ / 1000.0, failure.str());
    return;
  }
  retry_.start(RetryMs);
  // Wakes the loop so its wait is measured again, now with the new timer.
  SetEvent(addedTimerEvent_);
}

bool Thread::handleTimeout(plat::Timer*) {
  if (!retryNumber_) {
    vlog.debug("Nothing to try again: the contents were read meanwhile");
    return false;
  }
  DWORD number = GetClipboardSequenceNumber();
  // The number changed since the failure.
  if (number != *retryNumber_) {
    // That change's own check reads the newer contents.
    vlog.debug("Nothing to try again: the clipboard changed since");
    retryNumber_.reset();
    return false;
  }
  check(number);
  return false;
}

void Thread::checkClipboard() {
  ResetEvent(unclaimed_);
  // Contents this window owns are offered to no handler and not marked unclaimed.
  bool taken = GetClipboardOwner() == getHandle();
  if (!taken) {
    plat::Lock l(lock_);
    // lock_ is held while handlers run, so addHandler() from another thread waits for them.
    for (auto& handler : handlers_)
      if ((taken = handler->clipboardChanged()))
        break;
  }
  if (!taken)
    SetEvent(unclaimed_);
  ResetEvent(setContentsEvent_);
}

} // namespace clipboard
} // namespace ui
