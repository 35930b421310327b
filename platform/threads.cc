#include "platform/threads.h"

#include <exception>
#include <vector>

#include "platform/thread_start.h"

namespace platform {

void RunInParallel(unsigned count, const std::function<void(unsigned)>& work) {
  if (count == 0) return;
  std::vector<std::exception_ptr> failures(count);
  // Every body is made before the first thread starts: none moves after.
  std::vector<std::function<void()>> bodies;
  bodies.reserve(count);
  for (unsigned part = 0; part < count; ++part) {
    bodies.emplace_back([&work, &failures, part] {
      try {
        work(part);
      } catch (...) {
        failures[part] = std::current_exception();
      }
    });
  }
  std::vector<StartedThread*> started;
  std::vector<unsigned> refused;
  for (unsigned part = 1; part < count; ++part) {
    StartedThread* thread = StartThread(&bodies[part]);
    if (thread != nullptr) {
      started.push_back(thread);
    } else {
      refused.push_back(part);
    }
  }
  bodies[0]();
  for (unsigned part : refused) bodies[part]();
  for (StartedThread* thread : started) JoinThread(thread);
  for (std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace platform
