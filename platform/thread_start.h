// Starting and joining a thread, for RunInParallel (threads.cc); each
// system defines StartedThread in its own file.
#pragma once

#include <functional>

namespace platform {

class StartedThread;

// Starts a thread that runs *body (which must outlive it); nullptr when
// the system gives no thread.
StartedThread* StartThread(const std::function<void()>* body);

// Waits until the thread has ended, then frees it.
void JoinThread(StartedThread* thread);

}  // namespace platform
