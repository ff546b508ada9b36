#include "testing/Watchdog.h"

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

typedef std::chrono::steady_clock Clock;

// What the program ends with when its budget is spent.
const int WatchdogExit = 124;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Straight to the standard error, past the C library's stream and its
// lock: the thread that hung or crashed may hold it.
void say(const char* line) {
#ifdef _WIN32
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, (DWORD)strlen(line), &written, nullptr);
#else
  ssize_t written = write(2, line, strlen(line));
  (void)written;
#endif
}

// The budget in seconds; 0 for none.
double budgetFromEnvironment() {
  const char* text = getenv("KIV_TEST_BUDGET");
  if (!text || !*text)
    return 0;
  char* end = nullptr;
  double value = strtod(text, &end);
  if (*end || !(value > 0)) {
    fprintf(stderr, "KIV_TEST_BUDGET=%s is not a number of seconds; no watchdog\n", text);
    return 0;
  }
  return value;
}

// When the program's runner started it (KIV_TEST_STARTED, milliseconds
// since 1970, set by tools/wine-run): the budget counts from then, so that
// the time Wine takes to start the program is not taken from the margin the
// runner leaves the watchdog to speak in. Now without the variable.
Clock::time_point startFromEnvironment() {
  Clock::time_point now = Clock::now();
  const char* text = getenv("KIV_TEST_STARTED");
  if (!text || !*text)
    return now;
  char* end = nullptr;
  long long ms = strtoll(text, &end, 10);
  if (*end || ms <= 0) {
    fprintf(stderr, "KIV_TEST_STARTED=%s is not a time; the budget counts from now\n", text);
    return now;
  }
  std::chrono::system_clock::duration since =
      std::chrono::system_clock::now() -
      std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
  if (since.count() < 0)
    return now;
  return now - std::chrono::duration_cast<Clock::duration>(since);
}

// The running steps' names for the crash handler, which may read no lock
// and nothing on the heap.
char crashName[400] = "no step";

Watchdog* current = nullptr;

#ifdef _WIN32
LONG WINAPI crashed(EXCEPTION_POINTERS* info) {
  char line[600];
  snprintf(line, sizeof(line), "watchdog: %s ended the program with exception %08lx at %p\n",
           crashName, (unsigned long)info->ExceptionRecord->ExceptionCode,
           info->ExceptionRecord->ExceptionAddress);
  say(line);
  return EXCEPTION_CONTINUE_SEARCH;
}

ULONGLONG createdAt(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
    return 0;
  return (ULONGLONG)created.dwHighDateTime << 32 | created.dwLowDateTime;
}

// The programs this one started, and theirs: a process id is only a
// parent's while that parent lives, so a process counts only when it was
// made after the parent it names (ids are soon used again under Wine).
void endStartedPrograms() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return;
  std::vector<PROCESSENTRY32W> all;
  PROCESSENTRY32W entry = {sizeof(entry)};
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    all.push_back(entry);
  CloseHandle(snapshot);
  struct Parent {
    DWORD id;
    ULONGLONG created;
  };
  std::vector<Parent> parents = {{GetCurrentProcessId(), createdAt(GetCurrentProcess())}};
  for (size_t next = 0; next < parents.size(); next++) {
    for (const PROCESSENTRY32W& child : all) {
      if (child.th32ParentProcessID != parents[next].id ||
          child.th32ProcessID == GetCurrentProcessId())
        continue;
      HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                   child.th32ProcessID);
      if (!process)
        continue;
      ULONGLONG created = createdAt(process);
      if (created >= parents[next].created) {
        TerminateProcess(process, WatchdogExit);
        parents.push_back({child.th32ProcessID, created});
      }
      CloseHandle(process);
    }
  }
}
#endif

} // namespace

struct Watchdog::State {
  State(const char* unit, double budget)
      : unit(unit), budget(budget),
        deadline(startFromEnvironment() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(budget))) {}

  void watch() {
    std::unique_lock<std::mutex> l(lock);
    if (wake.wait_until(l, deadline, [this] { return stopped; }))
      return;
    char line[900];
    if (!steps.empty()) {
      snprintf(line, sizeof(line),
               "watchdog: %s has run for %.1f s and the program's budget of %.0f s is spent; "
               "the program is ended\n",
               name().c_str(), seconds(Clock::now() - steps.back().started), budget);
    } else {
      snprintf(line, sizeof(line),
               "watchdog: the program's budget of %.0f s is spent outside any %s (the last to "
               "end: %s); the program is ended\n",
               budget, unit, last.empty() ? "none" : last.c_str());
    }
    // The line goes first: flushing what the program buffered could block
    // on a thread that hangs holding stdout, and is given a moment at most.
    say(line);
    static std::atomic<bool> flushed{false};
    std::thread([] {
      fflush(stdout);
      flushed = true;
    }).detach();
    for (int i = 0; i < 100 && !flushed; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
#ifdef _WIN32
    // A program it started would run on after it, and might keep the
    // test's output open until CTest's limit.
    endStartedPrograms();
    // Nothing of the process may run on: no DLL detach, no static
    // destructors that could wait on the hung step.
    TerminateProcess(GetCurrentProcess(), WatchdogExit);
#endif
    std::_Exit(WatchdogExit);
  }

  // The innermost step within the ones around it.
  std::string name() const {
    std::string joined;
    for (const Step& step : steps)
      joined += (joined.empty() ? "" : " / ") + step.name;
    return joined;
  }
  void named() {
    snprintf(crashName, sizeof(crashName), "%s", steps.empty() ? "no step" : name().c_str());
  }

  const char* unit;
  const double budget;
  const Clock::time_point deadline;
  std::mutex lock;
  std::condition_variable wake;
  bool stopped = false;
  struct Step {
    std::string name;
    Clock::time_point started;
  };
  std::vector<Step> steps;
  std::string last;
  std::thread thread;
};

Watchdog::Watchdog(const char* unit) : state_(new State(unit, budgetFromEnvironment())) {
  current = this;
  if (state_->budget > 0)
    state_->thread = std::thread([this] { state_->watch(); });
#ifdef _WIN32
  SetUnhandledExceptionFilter(crashed);
#endif
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> l(state_->lock);
    state_->stopped = true;
  }
  state_->wake.notify_all();
  if (state_->thread.joinable())
    state_->thread.join();
#ifdef _WIN32
  SetUnhandledExceptionFilter(nullptr);
#endif
  current = nullptr;
}

Watchdog* Watchdog::instance() { return current; }

void Watchdog::begin(const std::string& name) {
  std::lock_guard<std::mutex> l(state_->lock);
  state_->steps.push_back({name, Clock::now()});
  state_->named();
}

void Watchdog::end() {
  std::lock_guard<std::mutex> l(state_->lock);
  if (state_->steps.empty())
    return;
  state_->last = state_->name();
  state_->steps.pop_back();
  state_->named();
}

WatchedStep::WatchedStep(const std::string& name) : watchdog_(Watchdog::instance()) {
  if (watchdog_)
    watchdog_->begin(name);
}

WatchedStep::~WatchedStep() {
  if (watchdog_)
    watchdog_->end();
}

void WatchedStep::then(const std::string& name) {
  if (!watchdog_)
    return;
  watchdog_->end();
  watchdog_->begin(name);
}

} // namespace testing_support
