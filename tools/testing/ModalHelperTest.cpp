#include "testing/ModalHelper.h"
#include "testing/ReturnsWithin.h"

#include <gtest/gtest.h>

using testing_support::LongWaitMs;
using testing_support::ModalHelper;

// A step still at work when the test's thread stops waiting for it (the
// modal loop it was meant for ended early) sends to that thread's window.
TEST(ModalHelper, StepSendingAfterTheLoopEndedIsAnswered) {
  HWND window = CreateWindowExW(0, L"STATIC", L"Probe", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  std::atomic<bool> started{false};
  LRESULT length = 0;
  {
    ModalHelper helper;
    helper.expect(L"Probe", [&](HWND found) {
      started = true;
      Sleep(200);
      length = SendMessageW(found, WM_GETTEXTLENGTH, 0, 0);
    });
    while (!started) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
      Sleep(10);
    }
  }
  EXPECT_EQ(5, length);
  DestroyWindow(window);
}

// The watched thread, back in its own loop, waits until the helper is done.
// The step ends only once that loop has looked and found it not done and
// gone to wait: the end must wake it, or it waits for its bound.
TEST(ModalHelper, TheLastStepEndingWakesTheWatchedThread) {
  HWND window = CreateWindowExW(0, L"STATIC", L"Probe", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  std::atomic<bool> waiting{false};
  bool sawWaiting = false, timedOut = false;
  {
    ModalHelper helper;
    helper.expect(L"Probe", [&](HWND) {
      sawWaiting = testing_support::waitUntil([&] { return waiting.load(); }, LongWaitMs);
    });
    ULONGLONG deadline = GetTickCount64() + LongWaitMs;
    while (!helper.done()) {
      waiting = true;
      ULONGLONG now = GetTickCount64();
      if (now >= deadline ||
          MsgWaitForMultipleObjectsEx(0, nullptr, (DWORD)(deadline - now), QS_ALLINPUT,
                                      MWMO_INPUTAVAILABLE) == WAIT_TIMEOUT) {
        timedOut = true;
        break;
      }
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    }
    EXPECT_TRUE(helper.problems().empty());
  }
  EXPECT_TRUE(sawWaiting);
  EXPECT_FALSE(timedOut) << "nothing woke the thread when the helper was done";
  DestroyWindow(window);
}
