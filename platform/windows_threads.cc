// Threads on Windows, started through the C run-time so that it keeps each
// thread's own data. A console's Ctrl+C is handled on a thread of the
// system's own, whatever threads the program runs.
#include <process.h>
#include <windows.h>

#include <cstdint>
#include <new>

#include "platform/thread_start.h"
#include "platform/threads.h"

namespace platform {

namespace {

unsigned __stdcall RunBody(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return 0;
}

}  // namespace

class StartedThread {};

StartedThread* StartThread(const std::function<void()>* body) {
  const std::uintptr_t handle =
      _beginthreadex(nullptr, 0, RunBody, const_cast<std::function<void()>*>(body), 0, nullptr);
  if (handle == 0) return nullptr;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));
  // Only whether it started matters to the caller.
  static StartedThread started;
  return &started;
}

class Gate {
 public:
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

Gate* NewGate() { return new (std::nothrow) Gate; }
void Lock(Gate* gate) { ::AcquireSRWLockExclusive(&gate->lock); }
void Unlock(Gate* gate) { ::ReleaseSRWLockExclusive(&gate->lock); }
void Wait(Gate* gate) { ::SleepConditionVariableSRW(&gate->condition, &gate->lock, INFINITE, 0); }
void WakeAll(Gate* gate) { ::WakeAllConditionVariable(&gate->condition); }

// Windows has no fork.
void OnFork(void (*)(), void (*)()) {}

unsigned UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1u;
}

}  // namespace platform
