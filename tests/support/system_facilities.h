// What the tests need from the system beyond files, pipes and processes,
// and which of it this system has. A test that needs something the system
// lacks skips, saying why (VP_REQUIRE_FACILITY).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace testsupport {

enum class Facility {
  kProcessCopy,    // a copy of the test process (fork), for the crash harness
  kFifos,          // named pipes in the file system (mkfifo)
  kModeBits,       // POSIX permission bits (chmod)
  kSymbolicLinks,  // symbolic links this user may make
  kDriveRoots,     // paths rooted in a drive (C:/) or a share (//server/share/)
  kFullDevice,     // /dev/full, written to through /bin/sh, to make output writes fail
  kConsoles,       // a Windows console without a window that the test drives (console_run.h)
  kConsoleBreak,   // Ctrl-Break sent to the processes of such a console
};

// Why this system lacks the facility; nullptr when it has it.
const char* WhyMissing(Facility facility);

// A symbolic link at `link` naming `target` (a file's path, which need not
// exist).
::testing::AssertionResult MakeSymbolicLink(const std::string& target, const std::string& link);

// The permission bits of a path (07777), and their change. Only where
// kModeBits is there.
std::uint32_t ModeBits(const std::string& path);
::testing::AssertionResult SetModeBits(const std::string& path, std::uint32_t bits);

// Failures whose wording the system gives; SystemReason is that wording as
// the platform reports it (the POSIX strerror text, or the Windows text of
// the GetLastError code the same failure sets there).
enum class SystemFailure {
  kNoSuchFile,         // ENOENT; ERROR_FILE_NOT_FOUND
  kNoSuchPath,         // ENOENT; ERROR_PATH_NOT_FOUND (a directory on the way is missing)
  kExists,             // EEXIST; ERROR_FILE_EXISTS
  kWriteNotPermitted,  // EBADF (a handle opened read-only); ERROR_ACCESS_DENIED
  kNotADirectory,      // ENOTDIR; ERROR_DIRECTORY
  kCreateOverDirectory,  // EISDIR; ERROR_ACCESS_DENIED (a file created under a directory's name)
};
std::string SystemReason(SystemFailure failure);

}  // namespace testsupport

// Skips the current test, with the reason, when the system lacks `facility`.
#define VP_REQUIRE_FACILITY(facility)                                           \
  do {                                                                          \
    if (const char* vpWhyMissing = testsupport::WhyMissing(facility))           \
      GTEST_SKIP() << vpWhyMissing;                                             \
  } while (0)
