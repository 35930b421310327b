#include "platform/threads.h"

#include <exception>
#include <vector>

#include "platform/thread_start.h"

namespace platform {

namespace {

// The threads kept for the parts of jobs, waiting at the gate between
// jobs, so that a job does not pay for starting them. One job at a time:
// its parts are taken in turn by whichever thread is free, the caller's
// included.
struct Pool {
  Gate* gate = nullptr;
  unsigned workers = 0;  // threads started
  unsigned waiting = 0;  // ... that have reached the gate once
  bool busy = false;  // a job is under way
  // The job: parts 0 .. count - 1 of *work, the next one to take, and how
  // many are taken and not yet finished.
  const std::function<void(unsigned)>* work = nullptr;
  unsigned count = 0;
  unsigned next = 0;
  unsigned running = 0;
  std::function<void()> loop;
};

Pool* pool = nullptr;

// Takes parts while there are any. Called and returns with the gate locked.
void TakeParts(Pool& p) {
  while (p.work != nullptr && p.next < p.count) {
    const unsigned part = p.next++;
    ++p.running;
    const std::function<void(unsigned)>* work = p.work;
    Unlock(p.gate);
    (*work)(part);
    Lock(p.gate);
    if (--p.running == 0 && p.next >= p.count) WakeAll(p.gate);
  }
}

void WorkerLoop(Pool& p) {
  Lock(p.gate);
  ++p.waiting;
  WakeAll(p.gate);
  for (;;) {
    TakeParts(p);
    Wait(p.gate);
  }
}

// A fork waits until every thread started has reached the gate: a thread
// still starting may hold a lock of the system's (or of a sanitizer's) that
// the child would find taken forever when it starts threads of its own.
void PrepareFork() {
  Pool* p = pool;
  if (p == nullptr) return;
  Lock(p->gate);
  while (p->waiting < p->workers) Wait(p->gate);
  Unlock(p->gate);
}

// In the child of a fork the pool's threads are gone: the next job makes
// a new pool (the old one's gate may have been locked by one of them).
void ForgetPool() { pool = nullptr; }

Pool* ThePool() {
  if (pool == nullptr) {
    Gate* gate = NewGate();
    if (gate == nullptr) return nullptr;
    pool = new Pool;
    pool->gate = gate;
    Pool* p = pool;
    pool->loop = [p] { WorkerLoop(*p); };
    OnFork(PrepareFork, ForgetPool);
  }
  return pool;
}

// Runs the parts, each catching what it throws.
void RunJob(unsigned count, const std::function<void(unsigned)>& work) {
  Pool* p = ThePool();
  if (p == nullptr) {
    for (unsigned part = 0; part < count; ++part) work(part);
    return;
  }
  Lock(p->gate);
  if (p->busy) {
    // Another job is under way (a job started by one of its parts, or on
    // another thread): this one runs in turn on the calling thread.
    Unlock(p->gate);
    for (unsigned part = 0; part < count; ++part) work(part);
    return;
  }
  // A thread refused by the system leaves more parts to the others.
  while (p->workers + 1 < count && StartThread(&p->loop) != nullptr) ++p->workers;
  p->busy = true;
  p->work = &work;
  p->count = count;
  p->next = 0;
  p->running = 0;
  WakeAll(p->gate);
  TakeParts(*p);
  while (p->running != 0) Wait(p->gate);
  p->work = nullptr;
  p->busy = false;
  Unlock(p->gate);
}

}  // namespace

void RunInParallel(unsigned count, const std::function<void(unsigned)>& work) {
  if (count == 0) return;
  std::vector<std::exception_ptr> failures(count);
  const std::function<void(unsigned)> guarded = [&work, &failures](unsigned part) {
    try {
      work(part);
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  if (count == 1) {
    guarded(0);
  } else {
    RunJob(count, guarded);
  }
  for (std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace platform
