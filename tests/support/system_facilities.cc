#include "tests/support/system_facilities.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows_text.h"
#include "tests/support/console_run.h"
#include "tests/support/temp_dir.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace testsupport {

#ifdef _WIN32

namespace {

BOOLEAN CreateLink(const std::string& target, const std::string& link) {
  return ::CreateSymbolicLinkW(platform::SystemPath(link).c_str(), platform::SystemPath(target).c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
}

// A link is there when its name has the attributes of a reparse point.
bool IsLink(const std::string& path) {
  DWORD attributes = ::GetFileAttributesW(platform::SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Windows lets a user make symbolic links only with a privilege or in
// developer mode, and wine reports success without making one: tried once.
bool CanMakeLinks() {
  static const bool can = [] {
    TempDir dir;
    testsupport::WriteFile(dir / "target", "");
    return CreateLink(dir / "target", dir / "link") != 0 && IsLink(dir / "link");
  }();
  return can;
}

}  // namespace

const char* WhyMissing(Facility facility) {
  switch (facility) {
    case Facility::kProcessCopy:
      return "Windows cannot copy a running process (no fork), which the crash harness needs to stop a run "
             "before each change to the disk";
    case Facility::kFifos:
      return "Windows has no named pipes in the file system (mkfifo)";
    case Facility::kModeBits:
      return "Windows files have no POSIX permission bits; their access is an access list";
    case Facility::kDriveRoots:
      return nullptr;
    case Facility::kFullDevice:
      return "Windows has no device that refuses every write (/dev/full), nor /bin/sh to redirect to it";
    case Facility::kConsoles:
      return WhyNoConsole();
    case Facility::kConsoleBreak:
      return WhyNoConsoleBreak();
    case Facility::kSymbolicLinks:
      return CanMakeLinks() ? nullptr
                            : "no symbolic link can be made here: this Windows user has neither the privilege nor "
                              "developer mode, or (as under wine) CreateSymbolicLinkW makes no link";
  }
  return nullptr;
}

::testing::AssertionResult MakeSymbolicLink(const std::string& target, const std::string& link) {
  if (CreateLink(target, link) && IsLink(link)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot link " << link << " to " << target << ": "
                                       << platform::SystemErrorText(::GetLastError());
}

std::string SystemReason(SystemFailure failure) {
  switch (failure) {
    case SystemFailure::kNoSuchFile: return platform::SystemErrorText(ERROR_FILE_NOT_FOUND);
    case SystemFailure::kNoSuchPath: return platform::SystemErrorText(ERROR_PATH_NOT_FOUND);
    case SystemFailure::kExists: return platform::SystemErrorText(ERROR_FILE_EXISTS);
    case SystemFailure::kWriteNotPermitted: return platform::SystemErrorText(ERROR_ACCESS_DENIED);
    case SystemFailure::kNotADirectory: return platform::SystemErrorText(ERROR_DIRECTORY);
    case SystemFailure::kCreateOverDirectory: return platform::SystemErrorText(ERROR_ACCESS_DENIED);
  }
  return std::string();
}

std::uint32_t ModeBits(const std::string&) { return 0; }

::testing::AssertionResult SetModeBits(const std::string& path, std::uint32_t) {
  return ::testing::AssertionFailure() << "no permission bits to set on " << path;
}

#else

const char* WhyMissing(Facility facility) {
  if (facility == Facility::kDriveRoots) return "POSIX paths have no drives or shares: C: is a file name";
  if (facility == Facility::kConsoles || facility == Facility::kConsoleBreak)
    return "POSIX systems have no Windows consoles; their terminals are driven through a pseudo-terminal";
  return nullptr;
}

::testing::AssertionResult MakeSymbolicLink(const std::string& target, const std::string& link) {
  if (::symlink(target.c_str(), link.c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot link " << link << " to " << target << ": " << std::strerror(errno);
}

std::string SystemReason(SystemFailure failure) {
  switch (failure) {
    case SystemFailure::kNoSuchFile: return std::strerror(ENOENT);
    case SystemFailure::kNoSuchPath: return std::strerror(ENOENT);
    case SystemFailure::kExists: return std::strerror(EEXIST);
    case SystemFailure::kWriteNotPermitted: return std::strerror(EBADF);
    case SystemFailure::kNotADirectory: return std::strerror(ENOTDIR);
    case SystemFailure::kCreateOverDirectory: return std::strerror(EISDIR);
  }
  return std::string();
}

std::uint32_t ModeBits(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint32_t>(st.st_mode & 07777) : 0;
}

::testing::AssertionResult SetModeBits(const std::string& path, std::uint32_t bits) {
  if (::chmod(path.c_str(), static_cast<mode_t>(bits)) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot chmod " << path << ": " << std::strerror(errno);
}

#endif

}  // namespace testsupport
