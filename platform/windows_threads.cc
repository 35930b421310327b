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

class StartedThread {
 public:
  HANDLE handle;
};

namespace {

unsigned __stdcall RunBody(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return 0;
}

}  // namespace

StartedThread* StartThread(const std::function<void()>* body) {
  StartedThread* thread = new (std::nothrow) StartedThread;
  if (thread == nullptr) return nullptr;
  const std::uintptr_t handle =
      _beginthreadex(nullptr, 0, RunBody, const_cast<std::function<void()>*>(body), 0, nullptr);
  thread->handle = reinterpret_cast<HANDLE>(handle);
  if (handle == 0) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void JoinThread(StartedThread* thread) {
  ::WaitForSingleObject(thread->handle, INFINITE);
  ::CloseHandle(thread->handle);
  delete thread;
}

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
