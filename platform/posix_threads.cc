// Threads on POSIX systems: pthreads, started with every signal blocked but
// those a fault of the thread's own raises, so that an interruption reaches
// the program's main thread and its clean-up, while a bus error on a mapped
// file that was cut short still reaches its handler.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <new>

#include "platform/thread_start.h"
#include "platform/threads.h"

namespace platform {

namespace {

extern "C" void* RunBody(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

void (*prepareFork)() = nullptr;
void (*forgetInChild)() = nullptr;

extern "C" void PrepareFork() {
  if (prepareFork != nullptr) prepareFork();
}

extern "C" void ForgetInChild() {
  if (forgetInChild != nullptr) forgetInChild();
}

}  // namespace

class StartedThread {};

StartedThread* StartThread(const std::function<void()>* body) {
  sigset_t all, before;
  sigfillset(&all);
  for (int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP}) sigdelset(&all, fault);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t id;
  const int failed = pthread_create(&id, nullptr, RunBody, const_cast<std::function<void()>*>(body));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (failed != 0) return nullptr;
  pthread_detach(id);
  // Only whether it started matters to the caller.
  static StartedThread started;
  return &started;
}

class Gate {
 public:
  pthread_mutex_t mutex;
  pthread_cond_t condition;
};

Gate* NewGate() {
  Gate* gate = new (std::nothrow) Gate;
  if (gate == nullptr) return nullptr;
  if (pthread_mutex_init(&gate->mutex, nullptr) != 0) {
    delete gate;
    return nullptr;
  }
  if (pthread_cond_init(&gate->condition, nullptr) != 0) {
    pthread_mutex_destroy(&gate->mutex);
    delete gate;
    return nullptr;
  }
  return gate;
}

void Lock(Gate* gate) { pthread_mutex_lock(&gate->mutex); }
void Unlock(Gate* gate) { pthread_mutex_unlock(&gate->mutex); }
void Wait(Gate* gate) { pthread_cond_wait(&gate->condition, &gate->mutex); }
void WakeAll(Gate* gate) { pthread_cond_broadcast(&gate->condition); }

void OnFork(void (*prepare)(), void (*forget)()) {
  if (forgetInChild != nullptr) return;
  prepareFork = prepare;
  forgetInChild = forget;
  pthread_atfork(PrepareFork, nullptr, ForgetInChild);
}

unsigned UsableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

}  // namespace platform
