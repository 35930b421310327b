// Work spread over the processors: a few parts of one job, each on a
// thread of its own, joined before the caller goes on.
#pragma once

#include <functional>

namespace platform {

// The processors this process may run on (its affinity, where the system
// has one), at least 1.
unsigned UsableProcessors();

// Runs work(0) .. work(count - 1) at the same time, work(0) on the calling
// thread and each other part on a thread of its own, and returns when every
// part has returned. A part whose thread the system refuses runs on the
// calling thread after the others have started, so every part runs once
// whatever the system gives. The threads take no signals the caller can
// be interrupted by. When parts throw, the exception of the lowest-numbered
// one is thrown again here, after all have finished.
void RunInParallel(unsigned count, const std::function<void(unsigned)>& work);

}  // namespace platform
