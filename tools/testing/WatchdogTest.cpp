// The watchdog of this program, run again as a child with a budget of its
// own and only a test that hangs in a step.
#include "testing/Watchdog.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "testing/ReturnsWithin.h"

#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

#ifdef _WIN32
unsigned long long createdAt(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
    return 0;
  return (unsigned long long)created.dwHighDateTime << 32 | created.dwLowDateTime;
}
#endif

std::string self() {
  char path[4096] = {};
#ifdef _WIN32
  GetModuleFileNameA(nullptr, path, sizeof(path));
#else
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  path[length > 0 ? length : 0] = 0;
#endif
  return path;
}

void setVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv((std::string(name) + "=" + value).c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

std::string variable(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

struct ChildRun {
  std::string output; // standard output and error
  int status = -1;
};

// This program with only the test named, given a budget of budget seconds
// that its runner started startedAgo seconds ago.
ChildRun runAgain(const char* test, const char* budget, int startedAgo) {
  std::string keptBudget = variable("KIV_TEST_BUDGET");
  std::string keptStart = variable("KIV_TEST_STARTED");
  setVariable("KIV_TEST_BUDGET", budget);
  auto started = std::chrono::system_clock::now() - std::chrono::seconds(startedAgo);
  setVariable("KIV_TEST_STARTED",
              std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 started.time_since_epoch())
                                 .count()));
  std::string command = "\"" + self() + "\" --gtest_also_run_disabled_tests --gtest_filter=" +
                        test + " 2>&1";
  ChildRun run;
  FILE* child = popen(command.c_str(), "r");
  setVariable("KIV_TEST_BUDGET", keptBudget);
  setVariable("KIV_TEST_STARTED", keptStart);
  if (!child)
    return run;
  // Up to the watchdog's line: a program the child started and left
  // running would hold the output open.
  char line[512];
  while (run.output.find("the program is ended\n") == std::string::npos &&
         fgets(line, sizeof(line), child))
    run.output += line;
  int status = pclose(child);
#ifdef _WIN32
  run.status = status;
#else
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  return run;
}

} // namespace

// Run only as children: they end by themselves long after the budget.
TEST(Watchdog, DISABLED_Sleeps) { std::this_thread::sleep_for(std::chrono::seconds(120)); }

TEST(Watchdog, DISABLED_HangsInAStep) {
  testing_support::WatchedStep road("a road");
  testing_support::WatchedStep wait("a wait");
#ifdef _WIN32
  // A program it started, without a budget of its own, ended with it.
  SetEnvironmentVariableA("KIV_TEST_BUDGET", nullptr);
  std::string line = "\"" + self() + "\" --gtest_also_run_disabled_tests "
                     "--gtest_filter=Watchdog.DISABLED_Sleeps";
  STARTUPINFOA startup = {sizeof(startup)};
  PROCESS_INFORMATION started;
  ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &started));
  printf("started %lu made at %llu\n", (unsigned long)started.dwProcessId,
         createdAt(started.hProcess));
  fflush(stdout);
#endif
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

// The budget counts from the runner's start: 100 s of which 90 are spent
// leave the child 10 s, time enough to start a program on a busy machine
// (counted from the child's own start, its test would end first).
TEST(Watchdog, EndsAProgramWhoseBudgetIsSpentNamingTheStepThatRuns) {
  ChildRun run = runAgain("Watchdog.DISABLED_HangsInAStep", "100", 90);
  EXPECT_EQ(124, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("watchdog: Watchdog.DISABLED_HangsInAStep / a road "
                                               "/ a wait has run for "))
      << run.output;
  EXPECT_NE(std::string::npos,
            run.output.find(" s and the program's budget of 100 s is spent; the program is ended"))
      << run.output;
#ifdef _WIN32
  // The program the child started has ended, or is ending: the process of
  // that id made at that time, if it is still there, ends. An id is soon
  // another process's under Wine, so the time tells them apart.
  unsigned long id = 0;
  unsigned long long made = 0;
  size_t at = run.output.find("started ");
  ASSERT_NE(std::string::npos, at) << run.output;
  ASSERT_EQ(2, sscanf(run.output.c_str() + at, "started %lu made at %llu", &id, &made))
      << run.output;
  HANDLE started = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!started) {
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError()) << "no process of id " << id;
  } else {
    if (createdAt(started) == made) {
      EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started, testing_support::LongWaitMs))
          << "the program the child started runs on";
    }
    CloseHandle(started);
  }
#endif
}
