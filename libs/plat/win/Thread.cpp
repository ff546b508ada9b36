/*
 * Threads are made suspended and let go by start(), which sets the state to Running before
 * resuming them. threadProc then runs run(), marks the thread Finished and signals cond_, the
 * Condition that join() waits on under lock_. A Condition keeps a list of waiting Threads linked
 * through nextWaiter_, each sleeping on its own manual-reset wake_ event. detach() leaves deletion
 * to threadProc while the thread still runs. self() gives threads not made here a Native wrapper,
 * kept in a thread_local pointer.
 */
#include "plat/win/Thread.h"
#include "plat/Assert.h"
#include "plat/Exception.h"
#include "plat/LogWriter.h"

#include <cstdio>
#include <process.h>

namespace plat {

static LogWriter vlog("Threading");

static thread_local Thread* currentThread;

bool Condition::wait(int ms) {
  Thread* waiter = Thread::self();
  // Reset before joining the list, so a signal that lands after joining but before the wait still
  // leaves the event set.
  ResetEvent(waiter->wake_);
  {
    Lock l(own_);
    waiter->nextWaiter_ = waiters_;
    waiters_ = waiter;
  }
  // The caller's mutex is let go only once this waiter is listed, so a signal made under that
  // mutex from here on finds it.
  mutex_->unlock();
  DWORD result = WaitForSingleObject(waiter->wake_, ms < 0 ? INFINITE : (DWORD)ms);
  // Read at once, before lock() can overwrite the error.
  DWORD err = GetLastError();
  mutex_->lock();
  if (result == WAIT_OBJECT_0)
    return true;
  {
    // On a time-out or failure the waiter may still be listed; removing it keeps a later signal
    // from being spent on a thread that no longer waits.
    Lock l(own_);
    for (Thread** p = &waiters_; *p; p = &(*p)->nextWaiter_) {
      if (*p == waiter) {
        *p = waiter->nextWaiter_;
        break;
      }
    }
  }
  if (result == WAIT_TIMEOUT)
    return false;
  throw SystemException("failed to wait on Condition", (int)err);
}

// Wakes and unlinks the head, so each signal wakes at most one waiter; with none waiting it is
// lost.
void Condition::signal() {
  Lock l(own_);
  if (waiters_) {
    SetEvent(waiters_->wake_);
    waiters_ = waiters_->nextWaiter_;
  }
}

Thread::Thread(const char* name)
    : handle_(nullptr), id_(0), name_(name), state_(Created), cond_(new Condition(&lock_)),
      wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), nextWaiter_(nullptr),
      deleteAfterRun_(false) {
  unsigned id = 0;
  // Suspended, so threadProc reads state_ only after start() or join() has set it.
  handle_ = (HANDLE)_beginthreadex(nullptr, 0, threadProc, this, CREATE_SUSPENDED, &id);
  if (!handle_) {
    DWORD err = GetLastError();
    delete cond_;
    CloseHandle(wake_);
    throw SystemException("CreateThread", (int)err);
  }
  id_ = id;
  logStep("created");
}

// No Condition: join() returns at once for Native, and start() does nothing, since the state is
// never Created.
Thread::Thread(NativeTag)
    : handle_(GetCurrentThread()), id_(GetCurrentThreadId()), name_("Native"), state_(Native),
      cond_(nullptr), wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), nextWaiter_(nullptr),
      deleteAfterRun_(false) {
  logStep("created");
}

Thread::~Thread() {
  logStep("destroying");
  // With deleteAfterRun_ set, threadProc itself is deleting the object, and join() would assert.
  if (state_ != Native && !deleteAfterRun_)
    join();
  delete cond_;
  FILETIME created, exited, kernel, user;
  if (GetThreadTimes(handle_, &created, &exited, &kernel, &user)) {
    auto ms = [](const FILETIME& t) {
      // FILETIME counts 100 ns units: 25,000,000 gives 2500 ms.
      return ((unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime) / 10000;
    };
    char detail[80];
    snprintf(detail, sizeof(detail), "%llums (kernel), %llums (user)", ms(kernel), ms(user));
    logStep("times", detail);
  } else {
    logStep("times");
  }
  logStep("destroyed");
  CloseHandle(wake_);
  // A Native handle came from GetCurrentThread and is not closed.
  if (state_ != Native)
    CloseHandle(handle_);
}

void Thread::logStep(const char* step, const char* detail) {
  vlog.debug("%-16.16s %s(%llx): %s", step, name_.c_str(),
             (unsigned long long)(uintptr_t)this, detail);
}

int Thread::getState() {
  Lock l(lock_);
  return state_;
}

void Thread::start() {
  Lock l(lock_);
  if (state_ != Created)
    return;
  state_ = Running;
  cond_->signal();
  // Resumed with lock_ held, after the state is set, which threadProc checks first.
  ResumeThread(handle_);
}

void Thread::join() {
  if (deleteAfterRun_)
    assertionFailed("!deleteAfterRun", "Threading", __LINE__);
  Lock l(lock_);
  if (state_ == Joined) {
    logStep("already joined");
    return;
  }
  if (state_ == Native)
    return;
  if (state_ == Created) {
    // Never started: its thread runs only to see that and end. Ended from
    // outside (TerminateThread), it would leave its stack and run-time data
    // behind, and under Wine the next thread's creation then fails now and
    // then ("Invalid parameter").
    state_ = Joined;
    // Joined is set before resuming, so threadProc returns without calling run().
    ResumeThread(handle_);
    WaitForSingleObject(handle_, INFINITE);
    logStep("joined [not started]");
    return;
  }
  logStep("joining");
  // cond_ waits on lock_ and releases it meanwhile; the loop ends once threadProc sets Finished.
  while (state_ == Running) {
    cond_->wait(-1);
    logStep("checking");
  }
  state_ = Joined;
  logStep("joined");
}

void Thread::detach() {
  if (deleteAfterRun_)
    assertionFailed("!deleteAfterRun", "Threading", __LINE__);
  logStep("detach");
  bool deleteNow;
  {
    Lock l(lock_);
    // Any state but Running means no run() is left to end: delete now. A Created thread is still
    // joined by the destructor.
    deleteNow = state_ != Running;
    if (!deleteNow)
      deleteAfterRun_ = true;
  }
  if (deleteNow)
    delete this;
}

Thread* Thread::self() {
  if (!currentThread)
    currentThread = new Thread(NativeTag());
  return currentThread;
}

unsigned __stdcall Thread::threadProc(void* arg) {
  Thread* t = (Thread*)arg;
  // Resumed by join() without a start: nothing more of t is touched, since
  // join() may free it as soon as this thread has ended. The state was set
  // before the thread was resumed.
  if (t->state_ != Running)
    return 0;
  // Lets self() inside run() return t.
  currentThread = t;
  t->logStep("started");
  try {
    t->run();
    t->logStep("stopped");
  } catch (...) {
    // An exception from run() is logged, and the thread still reaches Finished.
    t->logStep("failed", caughtText());
  }
  bool deleteNow;
  {
    Lock l(t->lock_);
    t->state_ = Finished;
    t->cond_->signal();
    // detach() sets this flag under the same lock, so exactly one of the two deletes t.
    deleteNow = t->deleteAfterRun_;
  }
  currentThread = nullptr;
  if (deleteNow)
    delete t;
  return 0;
}

} // namespace plat
