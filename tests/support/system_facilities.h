// What the tests need from the system beyond files, pipes and processes,
// and which of it this system has. A test that needs something the system
// lacks skips, saying why (VP_REQUIRE_FACILITY).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class Facility {
  kFifos,          // named pipes in the file system (mkfifo)
  kModeBits,       // POSIX permission bits (chmod)
  kSymbolicLinks,  // symbolic links this user may make
  kDriveRoots,     // paths rooted in a drive (C:/) or a share (//server/share/)
  kRefusedOutput,  // a standard output that refuses every write (RunSettings::refusedOutput)
  kConsoles,       // a Windows console without a window that the test drives (console_run.h)
  kConsoleBreak,   // Ctrl-Break sent to the processes of such a console
  kFileSizeLimit,  // a limit on the size of the files a program writes (RunSettings::fileSizeLimit)
  kHeldFiles,      // a file held open so that it cannot be renamed or replaced (HeldOpenFile)
};

// Why this system lacks the facility; nullptr when it has it.
const char* WhyMissing(Facility facility);

// A symbolic link at `link` naming `target` (a file's path, which need not
// exist).
::testing::AssertionResult MakeSymbolicLink(const std::string& target, const std::string& link);

// Whether `path` is itself a symbolic link, and the target its link names,
// as written when it was made ('/' between components; "" when it is no
// link).
bool IsSymbolicLink(const std::string& path);
std::string SymbolicLinkText(const std::string& path);

// The permission bits of a path (07777), and their change. Only where
// kModeBits is there.
std::uint32_t ModeBits(const std::string& path);
::testing::AssertionResult SetModeBits(const std::string& path, std::uint32_t bits);

// The access of a file that a test can set and read back on every system, in
// the encoding of the platform's FileHandle::Permissions: the permission
// bits (07777) on POSIX systems, the attributes read-only, hidden and system
// on Windows. FileAccess gives kUnknownAccess when the path cannot be
// examined.
constexpr std::uint32_t kUnknownAccess = 0xFFFFFFFFu;
std::uint32_t FileAccess(const std::string& path);
::testing::AssertionResult SetFileAccess(const std::string& path, std::uint32_t access);

// Settings of that access which exist on this system, for tables of cases:
// its name, its value, and whether the owner may still write the file.
struct AccessSetting {
  const char* name;
  std::uint32_t access;
  bool ownerMayWrite;
};
const std::vector<AccessSetting>& AccessSettings();

// The user a test runs a program as to see the protection of files bind it.
// On a POSIX system that is a spare user id (65534) when the tests run as
// root, whom no permission bit stops; -1, the test's own user, otherwise.
// On Windows it is -1: the read-only attribute binds every user.
int ProtectionTestUser();
// Hands a path (a link itself, not what it names) to that user; nothing to
// do when it is the test's own.
::testing::AssertionResult GiveToProtectionTestUser(const std::string& path);
// Makes a file one that this user may not write: mode 0444 and, when the
// tests run as root, root's own (POSIX); the read-only attribute (Windows).
// AllowWriting makes it writable again (mode 0644; the attribute cleared).
::testing::AssertionResult ProtectFromWriting(const std::string& path);
::testing::AssertionResult AllowWriting(const std::string& path);

// The user and group that own a path, its links not followed (POSIX
// systems; false on Windows, where files carry no such pair, and when the
// path cannot be examined), and their change, which needs root.
bool OwnerOf(const std::string& path, std::uint32_t& user, std::uint32_t& group);
::testing::AssertionResult SetOwnerOf(const std::string& path, std::uint32_t user, std::uint32_t group);

// A file held open as a program reading it would hold it (Vellumkeep with
// an index open): on Windows without leave to delete or rename it, so that
// replacing the file fails until the holder is gone. Only where
// Facility::kHeldFiles is there.
class HeldOpenFile {
 public:
  explicit HeldOpenFile(const std::string& path);
  ~HeldOpenFile();
  HeldOpenFile(const HeldOpenFile&) = delete;
  HeldOpenFile& operator=(const HeldOpenFile&) = delete;
  bool Held() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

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
  kOutputRefused,      // ENOSPC (/dev/full); ERROR_NO_DATA (a pipe nobody reads)
};
std::string SystemReason(SystemFailure failure);

}  // namespace testsupport

// Skips the current test, with the reason, when the system lacks `facility`.
#define VP_REQUIRE_FACILITY(facility)                                           \
  do {                                                                          \
    if (const char* vpWhyMissing = testsupport::WhyMissing(facility))           \
      GTEST_SKIP() << vpWhyMissing;                                             \
  } while (0)
