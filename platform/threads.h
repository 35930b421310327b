// Work spread over the processors: a few parts of one job, each on a
// thread of its own, joined before the caller goes on.
#pragma once

#include <functional>

namespace platform {

// The processors this process may run on (its affinity, where the system
// has one), at least 1.
unsigned UsableProcessors();

// Runs work(0) .. work(count - 1) at the same time and returns when every
// part has returned. The parts are taken in turn by the calling thread and
// by threads kept for the purpose (started when a job first needs them,
// then waiting between jobs), so every part runs once whatever threads the
// system gives; a job started while another is under way runs its parts in
// turn on the calling thread. The threads take no signals the caller can be
// interrupted by. When parts throw, the exception of the lowest-numbered
// one is thrown again here, after all have finished.
void RunInParallel(unsigned count, const std::function<void(unsigned)>& work);

}  // namespace platform
