/*
 * Starts kivcopy as a child process with two manual-reset named events, stop and ready. Their
 * names join this process id and a counter, so copies running at once never share an event. The
 * destructor sets stop and waits for the child.
 */
#include "CopyProgram.h"

#include <atomic>
#include <cwchar>

namespace clip {

CopyProgram::CopyProgram(const std::wstring& program, const std::wstring& arguments) {
  // Names of this process and this copy: two copies may run at once.
  static std::atomic<unsigned> copies{0};
  unsigned copy = ++copies;
  wchar_t stopName[64];
  wchar_t readyName[64];
  swprintf(stopName, 64, L"kivcopy.%lu.%u.stop", (unsigned long)GetCurrentProcessId(), copy);
  swprintf(readyName, 64, L"kivcopy.%lu.%u.ready", (unsigned long)GetCurrentProcessId(), copy);
  stop_ = CreateEventW(nullptr, TRUE, FALSE, stopName);
  ready_ = CreateEventW(nullptr, TRUE, FALSE, readyName);
  // A throwing constructor never gets its destructor run, so both events are closed here before
  // rethrowing.
  try {
    program_.reset(new testing_support::ChildProcess(L"\"" + program + L"\" --stop-event " +
                                                     stopName + L" --ready-event " + readyName +
                                                     L" " + arguments));
  } catch (...) {
    CloseHandle(ready_);
    CloseHandle(stop_);
    throw;
  }
}

CopyProgram::~CopyProgram() {
  SetEvent(stop_);
  program_->ended(20000);
  program_.reset();
  CloseHandle(ready_);
  CloseHandle(stop_);
}

} // namespace clip
