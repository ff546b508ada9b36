// The time budget of a program that runs as a test: every test program
// (TestMain.cpp), and the tools run as tests (kivpeer's roads, kivbook,
// kivshots). Given a budget (seconds in KIV_TEST_BUDGET, which
// kiv_test_timeout sets inside the test's other limits), the watchdog ends
// the program once it is spent, and the programs it started with it,
// naming the step that was running: a hung run then says where it stopped
// before the Wine runner or CTest would cut it off without a word. The
// budget counts from the time the Wine runner started the program
// (KIV_TEST_STARTED), when it says, so that Wine's start-up takes nothing
// from the runner's margin. Under Windows a crash writes a line naming the
// step too. Without the budget (a program run by hand) there is no time
// limit.
//
//   int main() {
//     testing_support::Watchdog watchdog("step");
//     testing_support::WatchedStep road("the paste road");
//     ...  // a WatchedStep("waiting for the paste") deeper down
//   }
//
//   watchdog: the paste road / waiting for the paste has run for 101.2 s
//   and the program's budget of 270 s is spent; the program is ended
#pragma once

#include <memory>
#include <string>

namespace testing_support {

class Watchdog {
public:
  // What the program's steps are called in its lines ("test", "step").
  // One per program, for as long as its steps run.
  explicit Watchdog(const char* unit);
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog();

  // The program's watchdog, or null.
  static Watchdog* instance();

  // A step begins within the one running (a test, a road, a wait); end()
  // ends the innermost one.
  void begin(const std::string& name);
  void end();

  struct State;

private:
  std::unique_ptr<State> state_;
};

// A step of the program's watchdog for as long as the object lives;
// nothing without a watchdog. Made and ended on one thread.
class WatchedStep {
public:
  explicit WatchedStep(const std::string& name);
  WatchedStep(const WatchedStep&) = delete;
  WatchedStep& operator=(const WatchedStep&) = delete;
  ~WatchedStep();

  // This step ends and the next begins in its place.
  void then(const std::string& name);

private:
  Watchdog* watchdog_;
};

} // namespace testing_support
