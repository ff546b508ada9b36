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

void setBudget(const std::string& seconds) {
#ifdef _WIN32
  _putenv(("KIV_TEST_BUDGET=" + seconds).c_str());
#else
  setenv("KIV_TEST_BUDGET", seconds.c_str(), 1);
#endif
}

struct ChildRun {
  std::string output; // standard output and error
  int status = -1;
};

// This program with only the test named, given a budget of budget seconds.
ChildRun runAgain(const char* test, const char* budget) {
  const char* before = getenv("KIV_TEST_BUDGET");
  std::string kept = before ? before : "";
  setBudget(budget);
  std::string command = "\"" + self() + "\" --gtest_also_run_disabled_tests --gtest_filter=" +
                        test + " 2>&1";
  ChildRun run;
  FILE* child = popen(command.c_str(), "r");
  setBudget(kept);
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
  printf("started %lu\n", (unsigned long)started.dwProcessId);
  fflush(stdout);
#endif
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(Watchdog, EndsAProgramWhoseBudgetIsSpentNamingTheStepThatRuns) {
  // Time enough to start a program on a busy machine.
  ChildRun run = runAgain("Watchdog.DISABLED_HangsInAStep", "10");
  EXPECT_EQ(124, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("watchdog: Watchdog.DISABLED_HangsInAStep / a road "
                                               "/ a wait has run for "))
      << run.output;
  EXPECT_NE(std::string::npos,
            run.output.find(" s and the program's budget of 10 s is spent; the program is ended"))
      << run.output;
#ifdef _WIN32
  size_t at = run.output.find("started ");
  ASSERT_NE(std::string::npos, at) << run.output;
  HANDLE started = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                               strtoul(run.output.c_str() + at + 8, nullptr, 10));
  // Otherwise it has gone already, and its id may be another's by now.
  char image[4096];
  DWORD size = sizeof(image);
  if (started && QueryFullProcessImageNameA(started, 0, image, &size) &&
      lstrcmpiA(image, self().c_str()) == 0) {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started, testing_support::LongWaitMs));
  }
  if (started)
    CloseHandle(started);
#endif
}
