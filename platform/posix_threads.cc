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

class StartedThread {
 public:
  pthread_t id;
};

namespace {

extern "C" void* RunBody(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

StartedThread* StartThread(const std::function<void()>* body) {
  StartedThread* thread = new (std::nothrow) StartedThread;
  if (thread == nullptr) return nullptr;
  sigset_t all, before;
  sigfillset(&all);
  for (int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP}) sigdelset(&all, fault);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const int failed = pthread_create(&thread->id, nullptr, RunBody, const_cast<std::function<void()>*>(body));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (failed != 0) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void JoinThread(StartedThread* thread) {
  pthread_join(thread->id, nullptr);
  delete thread;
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
