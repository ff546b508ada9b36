// The main of every test program. Under Windows a crash must end the test
// at once: no error boxes, no waiting for a debugger.
//
// A test that hangs must not hang the run: the program's watchdog
// (Watchdog.h) ends it once its budget is spent, naming the test that was
// running. Whatever gtest is told to print (--gtest_brief), that line is
// written; under Windows so is one naming the test that crashes.
#include "testing/Watchdog.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

namespace {

// Each test is a step of the watchdog.
class Steps : public testing::EmptyTestEventListener {
public:
  explicit Steps(testing_support::Watchdog& watchdog) : watchdog_(watchdog) {}

  void OnTestStart(const testing::TestInfo& test) override {
    watchdog_.begin(std::string(test.test_suite_name()) + "." + test.name());
  }
  void OnTestEnd(const testing::TestInfo&) override { watchdog_.end(); }

private:
  testing_support::Watchdog& watchdog_;
};

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
#endif
  testing::InitGoogleTest(&argc, argv);
  testing_support::Watchdog watchdog("test");
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  Steps* steps = new Steps(watchdog);
  // The listener list owns it; it goes before the watchdog does.
  listeners.Append(steps);
  int result = RUN_ALL_TESTS();
  delete listeners.Release(steps);
  return result;
}
