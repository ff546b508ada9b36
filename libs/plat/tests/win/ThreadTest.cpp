#include "plat/LogWriter.h"
#include "plat/win/Thread.h"
#include "testing/ReturnsWithin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>

using namespace plat;
using testing_support::LongWaitMs;
using testing_support::waitUntil;

namespace {

struct StepLogger : Logger {
  StepLogger() : Logger("threadsteps") { registerLogger(); }
  Mutex lock;
  std::vector<std::string> lines;
  void write(int, const char*, const char* text) override {
    Lock l(lock);
    lines.push_back(text);
  }
  // The step words logged for the thread with this name.
  std::vector<std::string> stepsOf(const std::string& name) {
    Lock l(lock);
    std::vector<std::string> steps;
    for (const std::string& line : lines) {
      std::string step = line.substr(0, 16);
      std::string rest = line.substr(17);
      if (rest.compare(0, name.size() + 1, name + "(") == 0) {
        step.erase(step.find_last_not_of(' ') + 1);
        steps.push_back(step);
      }
    }
    return steps;
  }
};

StepLogger steps;

struct Logging : testing::Test {
  void SetUp() override {
    steps.lines.clear();
    LogWriter::applyLogParams("Threading:threadsteps:100");
  }
  void TearDown() override { LogWriter::applyLogParams(""); }
};

struct Counter : Thread {
  explicit Counter(const char* name) : Thread(name) {}
  ~Counter() override { join(); }
  std::atomic<int> runs{0};
  void run() override { runs++; }
};

struct Thrower : Thread {
  Thrower() : Thread("Thrower") {}
  void run() override { throw Exception("it broke"); }
};

// Throws what is not an exception of ours, nor a standard one.
struct OddThrower : Thread {
  OddThrower() : Thread("OddThrower") {}
  void run() override { throw 7; }
};

struct Gate {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Gate() { CloseHandle(go); }
};

// Runs until the gate opens; its destructor notes the thread that deleted
// it.
struct Waiter : Thread {
  Waiter(Gate& g, std::atomic<DWORD>& deletedOn_)
      : Thread("Waiter"), gate(g), deletedOn(deletedOn_) {}
  ~Waiter() override { deletedOn = GetCurrentThreadId(); }
  Gate& gate;
  std::atomic<DWORD>& deletedOn;
  void run() override { WaitForSingleObject(gate.go, INFINITE); }
};

} // namespace

TEST_F(Logging, LifeCycleOfAJoinedThread) {
  {
    Counter t("Counter");
    t.start();
    t.start(); // a second start does nothing
    ASSERT_TRUE(waitUntil([&] { return t.getState() == Thread::Finished; }, LongWaitMs));
    t.join();
    EXPECT_EQ(1, t.runs.load());
    t.join();
    EXPECT_EQ(Thread::Joined, t.getState());
  }
  std::vector<std::string> s = steps.stepsOf("Counter");
  EXPECT_EQ((std::vector<std::string>{"created", "started", "stopped", "joining", "joined",
                                      "already joined", "already joined", "destroying",
                                      "already joined", "times", "destroyed"}),
            s);
}

TEST_F(Logging, NeverStartedThread) {
  { Thread t("Idle"); }
  EXPECT_EQ((std::vector<std::string>{"created", "destroying", "joined [not star", "times",
                                      "destroyed"}),
            steps.stepsOf("Idle"));
}

TEST_F(Logging, LineFormatCarriesTheWholeAddress) {
  Counter* t = new Counter("Fmt");
  std::string first = steps.lines.at(0);
  char expected[128];
  snprintf(expected, sizeof(expected), "created          Fmt(%llx): ",
           (unsigned long long)(uintptr_t)t);
  EXPECT_EQ(expected, first);
  delete t;
}

TEST_F(Logging, ExceptionFromRunIsLoggedAsFailed) {
  {
    Thrower t;
    t.start();
    t.join();
  }
  bool found = false;
  for (const std::string& line : steps.lines)
    if (line.find("failed           Thrower(") == 0 && line.find("): it broke") != std::string::npos)
      found = true;
  EXPECT_TRUE(found);
}

TEST_F(Logging, AnyExceptionFromRunEndsTheThreadLogged) {
  {
    OddThrower t;
    t.start();
    t.join();
    EXPECT_EQ(Thread::Joined, t.getState());
  }
  bool found = false;
  for (const std::string& line : steps.lines)
    if (line.find("failed           OddThrower(") == 0 &&
        line.find("): unknown exception") != std::string::npos)
      found = true;
  EXPECT_TRUE(found);
}

TEST_F(Logging, DetachRunningThreadDeletesItselfAfterStopping) {
  Gate gate;
  std::atomic<DWORD> deletedOn{0};
  Waiter* w = new Waiter(gate, deletedOn);
  w->start();
  DWORD itsThread = w->getThreadId();
  w->detach();
  EXPECT_EQ(0u, deletedOn.load());
  SetEvent(gate.go);
  // Deleted by itself: its destructor's last line is "destroyed".
  EXPECT_TRUE(waitUntil(
      [&] {
        std::vector<std::string> s = steps.stepsOf("Waiter");
        return !s.empty() && s.back() == "destroyed";
      },
      LongWaitMs));
  EXPECT_EQ(itsThread, deletedOn.load());
  std::vector<std::string> s = steps.stepsOf("Waiter");
  // "started" is logged by the new thread and may come before or after "detach".
  s.erase(std::remove(s.begin(), s.end(), "started"), s.end());
  EXPECT_EQ((std::vector<std::string>{"created", "detach", "stopped", "destroying",
                                      "times", "destroyed"}),
            s);
}

// Deleted by the caller before detach returns, the whole object: its own
// part and the thread's, whose life cycle ends in "destroyed".
TEST_F(Logging, DetachFinishedThreadDeletesAtOnce) {
  Gate gate;
  std::atomic<DWORD> deletedOn{0};
  Waiter* w = new Waiter(gate, deletedOn);
  SetEvent(gate.go);
  w->start();
  ASSERT_TRUE(waitUntil([&] { return w->getState() == Thread::Finished; }, LongWaitMs));
  w->detach();
  EXPECT_EQ(GetCurrentThreadId(), deletedOn.load());
  EXPECT_EQ((std::vector<std::string>{"created", "started", "stopped", "detach", "destroying",
                                      "joining", "joined", "times", "destroyed"}),
            steps.stepsOf("Waiter"));
}

// A thread destroyed without a start ends by its own routine. Ended from
// outside (TerminateThread), under Wine now and then a thread made after it
// could not be created ("CreateThread: Invalid parameter"): 5,000 of them
// failed in 8 runs of 8, at the 60th to the 2,641st.
TEST(Thread, ThreadsMadeAfterOnesNeverStartedAllRun) {
  for (int i = 0; i < 5000; i++) {
    try {
      Thread idle("Idle");
    } catch (Exception& e) {
      FAIL() << "thread " << i << ": " << e.str();
    }
  }
  Counter counter("Counter");
  counter.start();
  counter.join();
  EXPECT_EQ(1, counter.runs.load());
}

TEST(Thread, SelfOnAForeignThreadIsOneNativeWrapper) {
  Thread* a = Thread::self();
  EXPECT_EQ(a, Thread::self());
  EXPECT_STREQ("Native", a->getName());
  EXPECT_EQ(Thread::Native, a->getState());
  EXPECT_EQ(GetCurrentThreadId(), a->getThreadId());
}

TEST(Condition, WaitTimesOutAndSignalWakes) {
  Mutex m;
  Condition c(&m);
  Lock l(m);
  EXPECT_FALSE(c.wait(20));
  c.signal(); // nobody waiting: nothing happens

  struct Signaller : Thread {
    Signaller(Mutex& m_, Condition& c_) : Thread("Signaller"), m(m_), c(c_) {}
    ~Signaller() override { join(); }
    Mutex& m;
    Condition& c;
    void run() override {
      Sleep(30);
      Lock l(m);
      c.signal();
    }
  } s(m, c);
  s.start();
  EXPECT_TRUE(c.wait(LongWaitMs));
}
