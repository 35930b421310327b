// The control handler of the clean-up (windows_cleanup.cc) runs on a thread
// of its own while the program's thread goes on, unlike a POSIX signal
// handler, which stops it. So that the program cannot act on files the
// handler has just removed (rename a temporary file that is gone and report
// that as a failure, register and create a new one, report success after
// the clean-up has begun) or write to the console after the handler's last
// line end, those steps pass a gate: the handler waits for a step under way
// to end, and once it has begun, the program's thread stops at its next step
// for good while the handler ends the process. Windows builds only.
#pragma once

namespace platform {

// Holds the gate open for one step of the program's thread.
class CleanupGateStep {
 public:
  CleanupGateStep();
  ~CleanupGateStep();
  CleanupGateStep(const CleanupGateStep&) = delete;
  CleanupGateStep& operator=(const CleanupGateStep&) = delete;
};

// The run is over (its last output is being flushed): a control event that
// comes from now on is let pass, and the process ends with the status the
// program chose. Blocks for good when the clean-up has already begun.
void NoteRunFinished();

}  // namespace platform
