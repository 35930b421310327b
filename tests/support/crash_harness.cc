/*
 * Interrupts a run of file operations just before its k-th change to the disk, so that a test can
 * look at what is left behind. DiskChanges first runs the code undisturbed and lists its changes;
 * a test can then repeat the run for each k up to the size of that list. The interruption is a
 * hook that refuses further operations, a forked child that exits on the spot, or one that gets
 * SIGTERM. This works only if the run makes the same changes each time.
 */
#include "tests/support/crash_harness.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <memory>

#include "platform/cleanup.h"

namespace testsupport {

namespace {

// The exit status of a child stopped at its crash point.
constexpr int kCrashed = 77;

const char* OperationName(platform::FileOp op) {
  switch (op) {
    case platform::FileOp::Open: return "open";
    case platform::FileOp::Create: return "create";
    case platform::FileOp::Read: return "read";
    case platform::FileOp::Write: return "write";
    case platform::FileOp::Sync: return "sync";
    case platform::FileOp::Permissions: return "set permissions of";
    case platform::FileOp::Rename: return "rename to";
    case platform::FileOp::Delete: return "delete";
    case platform::FileOp::WriteBack: return "start the write-back of";
  }
  return "?";
}

}  // namespace

// All the hooks here count with this one test, which keeps their numbering in step. Open, Read and
// WriteBack are not counted.
bool ChangesTheDisk(platform::FileOp op) {
  return op == platform::FileOp::Create || op == platform::FileOp::Write || op == platform::FileOp::Sync ||
         op == platform::FileOp::Permissions || op == platform::FileOp::Rename || op == platform::FileOp::Delete;
}

std::vector<std::string> DiskChanges(const std::function<void()>& run) {
  std::vector<std::string> changes;
  {
    platform::ScopedFaultHook record([&](platform::FileOp op, const std::string& path) {
      // Numbers start at 1: the entry at index 0 says "change 1" and belongs to k = 1.
      if (ChangesTheDisk(op))
        changes.push_back("crash before change " + std::to_string(changes.size() + 1) + ": " + OperationName(op) +
                          " " + path);
      return false;
    });
    run();
  }
  return changes;
}

::testing::AssertionResult StopBeforeDiskChange(std::size_t k, const std::function<void()>& run) {
  std::size_t seen = 0;
  bool stopped = false;
  {
    platform::ScopedFaultHook stop([&](platform::FileOp op, const std::string&) {
      // Once stopped, the hook answers true for whatever operation follows, reads included, so the
      // run's own error handling is refused too. A k of 0 never matches, as seen is raised before
      // it is compared.
      if (!stopped && ChangesTheDisk(op) && ++seen == k) stopped = true;
      return stopped;
    });
    run();
  }
  if (!stopped) return ::testing::AssertionFailure() << "the run ended before change " << k;
  return ::testing::AssertionSuccess();
}

#ifdef _WIN32

// No copy of the process can be made.
::testing::AssertionResult CrashBeforeDiskChange(std::size_t k, const std::function<void()>& run) {
  return StopBeforeDiskChange(k, run);
}

::testing::AssertionResult SignalBeforeDiskChange(std::size_t, const std::function<void()>&) {
  return ::testing::AssertionFailure() << "no signals here";
}

#else

::testing::AssertionResult CrashBeforeDiskChange(std::size_t k, const std::function<void()>& run) {
  // The child works on a copy of the memory but on the same disk, so the parent afterwards sees
  // the files as the child left them and none of its changes to variables.
  pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    std::size_t seen = 0;
    platform::ScopedFaultHook crash([&](platform::FileOp op, const std::string&) {
      // _exit skips destructors, exit handlers and the flushing of stdio buffers, so nothing
      // tidies up after the crash point.
      if (ChangesTheDisk(op) && ++seen == k) ::_exit(kCrashed);
      return false;
    });
    run();
    ::_exit(0);
  }
  int status = 0;
  bool reaped = false;
  // Retried for an interrupting signal.
  for (int tries = 0; tries < 100 && !reaped; ++tries) reaped = ::waitpid(child, &status, 0) == child;
  if (!reaped) return ::testing::AssertionFailure() << "the run could not be waited for";
  if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "the run died on its own";
  // Status 77 means that the crash point was reached; a run that finishes first leaves with 0.
  if (WEXITSTATUS(status) != kCrashed)
    return ::testing::AssertionFailure() << "the run ended before change " << k;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SignalBeforeDiskChange(std::size_t k, const std::function<void()>& run) {
  pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    // Installed in the child only, so the test process keeps its own signal handling.
    platform::InstallSignalCleanup();
    std::size_t seen = 0;
    platform::ScopedFaultHook stop([&](platform::FileOp op, const std::string&) {
      // The handler runs before raise returns and ends the process.
      if (ChangesTheDisk(op) && ++seen == k) ::raise(SIGTERM);
      return false;
    });
    run();
    ::_exit(0);
  }
  int status = 0;
  bool reaped = false;
  for (int tries = 0; tries < 100 && !reaped; ++tries) reaped = ::waitpid(child, &status, 0) == child;
  if (!reaped) return ::testing::AssertionFailure() << "the run could not be waited for";
  // Success needs death by SIGTERM itself: a child that exits normally, with whatever status,
  // counts as never having reached change k.
  if (WIFEXITED(status)) return ::testing::AssertionFailure() << "the run ended before change " << k;
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM)
    return ::testing::AssertionFailure() << "the run died on its own";
  return ::testing::AssertionSuccess();
}

#endif

}  // namespace testsupport
