// What RunInParallel (threads.cc) needs of the system, defined in each
// system's own file: starting a thread, and a gate (a lock with a
// condition to wait on) for the threads it keeps.
#pragma once

#include <functional>

namespace platform {

class StartedThread;

// Starts a thread that runs *body (which must outlive it); nullptr when
// the system gives no thread. The thread is never joined: it ends with the
// process.
StartedThread* StartThread(const std::function<void()>* body);

class Gate;

// A new gate, never freed; nullptr when the system gives none.
Gate* NewGate();
void Lock(Gate* gate);
void Unlock(Gate* gate);
// Waits, unlocked meanwhile, until woken (or spuriously); locked again on
// return.
void Wait(Gate* gate);
void WakeAll(Gate* gate);

// Calls `prepare` in the parent before a fork and `forget` in its child,
// where the threads started before are gone (once; later calls do
// nothing). Nothing where there is no fork.
void OnFork(void (*prepare)(), void (*forget)());

}  // namespace platform
