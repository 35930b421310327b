/*
 * Hides the differences between Windows and POSIX systems from tests that touch links,
 * permissions, owners and system error texts. Each half of the conditional defines the same
 * functions; where a system lacks something, WhyMissing gives a reason a test can show, and the
 * matching calls fail or do nothing. An access value is a set of file attributes on Windows and
 * mode bits on POSIX, so callers should take it from FileAccess or AccessSettings and pass it back
 * to SetFileAccess without reading its bits. Functions that change a file return an assertion
 * result that carries the system's error text.
 */
#include "tests/support/system_facilities.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include <cstring>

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
  // The system call takes the link first and the target second, the reverse of this function. The
  // flag lets a user in developer mode make links without the privilege.
  return ::CreateSymbolicLinkW(platform::SystemPath(link).c_str(), platform::SystemPath(target).c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
}

// A link is there when its name has the attributes of a reparse point.
bool IsLink(const std::string& path) {
  // The attributes are those of the link itself, not of its target, so a link whose target is gone
  // is still found.
  DWORD attributes = ::GetFileAttributesW(platform::SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Windows lets a user make symbolic links only with a privilege or in
// developer mode, and wine reports success without making one: tried once.
bool CanMakeLinks() {
  // The initializer runs at the first call, and its answer serves the rest of the process. The
  // scratch directory is needed just for this trial.
  static const bool can = [] {
    TempDir dir;
    testsupport::WriteFile(dir / "target", "");
    return CreateLink(dir / "target", dir / "link") != 0 && IsLink(dir / "link");
  }();
  return can;
}

}  // namespace

// A null result means the facility is there; otherwise the text says why a test cannot use it.
const char* WhyMissing(Facility facility) {
  switch (facility) {
    case Facility::kFifos:
      return "Windows has no named pipes in the file system (mkfifo)";
    case Facility::kModeBits:
      return "Windows files have no POSIX permission bits; their access is an access list";
    case Facility::kDriveRoots:
      return nullptr;
    case Facility::kRefusedOutput:
      return nullptr;
    case Facility::kFileSizeLimit:
      return "Windows has no limit on the size of the files one process writes";
    case Facility::kHeldFiles:
      return nullptr;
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
  // A successful call is not enough: the link is looked for as well, for systems that report
  // success without making one.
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
    // Windows answers an attempt to create a file over a directory with the same error as a
    // forbidden write.
    case SystemFailure::kCreateOverDirectory: return platform::SystemErrorText(ERROR_ACCESS_DENIED);
    case SystemFailure::kOutputRefused: return platform::SystemErrorText(ERROR_NO_DATA);
  }
  return std::string();
}

std::uint32_t ModeBits(const std::string&) { return 0; }

::testing::AssertionResult SetModeBits(const std::string& path, std::uint32_t) {
  return ::testing::AssertionFailure() << "no permission bits to set on " << path;
}

bool IsSymbolicLink(const std::string& path) { return IsLink(path); }

// The print name of the link's reparse data. Its layout (REPARSE_DATA_BUFFER
// for a symbolic link, which the SDK declares only for drivers): a 32-bit
// tag, a 16-bit data length, 16 reserved bits, the 16-bit offsets and
// lengths in bytes of the substitute name and the print name, 32 bits of
// flags, then the names in UTF-16.
std::string SymbolicLinkText(const std::string& path) {
  // No access rights are asked for, as reading the reparse data needs none.
  // FILE_FLAG_OPEN_REPARSE_POINT opens the link instead of its target, and
  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a link to a directory.
  HANDLE handle = ::CreateFileW(platform::SystemPath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::string();
  std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  BOOL read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                static_cast<DWORD>(data.size()), &got, nullptr);
  ::CloseHandle(handle);
  // The bytes before the names: 4 for the tag, 2 for the length, 2 reserved, 8 for the offsets and
  // lengths, 4 for the flags. Name offsets count from here.
  constexpr std::size_t kNames = 20;
  if (!read || got < kNames) return std::string();
  // Reads a little-endian 16-bit value; the shift binds before the "or". The tag's bytes 0C 00 00
  // A0 give 0x000C and 0xA000, joined below to 0xA000000C.
  auto u16 = [&data](std::size_t at) { return static_cast<std::size_t>(data[at] | data[at + 1] << 8); };
  const std::uint32_t tag = static_cast<std::uint32_t>(u16(0) | u16(2) << 16);
  // The print name's offset and length; those of the substitute name come before them, at 8 and
  // 10.
  const std::size_t offset = u16(12), length = u16(14);
  // An odd length cannot be UTF-16, and a name must end within the bytes received, or the copy
  // below would read past them.
  if (tag != IO_REPARSE_TAG_SYMLINK || length % 2 != 0 || kNames + offset + length > got) return std::string();
  std::wstring name(length / 2, L'\0');
  std::memcpy(&name[0], data.data() + kNames + offset, length);
  std::string text = platform::Narrow(name);
  // Slashes let a test compare the text with the path it gave, whichever system it runs on.
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

namespace {

// The attributes that FileAccess reports and SetFileAccess can change; others, such as the archive
// bit, are masked out of both.
constexpr DWORD kAccessAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

::testing::AssertionResult SetAttributes(const std::string& path, DWORD attributes) {
  // FILE_ATTRIBUTE_NORMAL is how Windows spells "no other attribute", so it stands in for 0.
  if (::SetFileAttributesW(platform::SystemPath(path).c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot set the attributes of " << path << ": "
                                       << platform::SystemErrorText(::GetLastError());
}

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(platform::SystemPath(path).c_str()); }

}  // namespace

// kUnknownAccess marks a path that cannot be examined, since 0 is a proper answer for a plain
// file.
std::uint32_t FileAccess(const std::string& path) {
  DWORD attributes = Attributes(path);
  return attributes == INVALID_FILE_ATTRIBUTES ? kUnknownAccess : attributes & kAccessAttributes;
}

::testing::AssertionResult SetFileAccess(const std::string& path, std::uint32_t access) {
  DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return ::testing::AssertionFailure() << "cannot examine " << path << ": "
                                         << platform::SystemErrorText(::GetLastError());
  // The archive bit is carried over from the file: one with ARCHIVE (0x20) set to hidden (0x02)
  // ends with 0x22. Hidden, system and read-only bits not in `access` are cleared.
  return SetAttributes(path, (attributes & FILE_ATTRIBUTE_ARCHIVE) | (access & kAccessAttributes));
}

// The last value is false for just the two settings that include the read-only attribute.
const std::vector<AccessSetting>& AccessSettings() {
  static const std::vector<AccessSetting> settings = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN, true},
      {"system", FILE_ATTRIBUTE_SYSTEM, true},
      {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
      {"read-only", FILE_ATTRIBUTE_READONLY, false},
      {"read-only and hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false},
      {"none", 0, true},
  };
  return settings;
}

// A negative number means no change of user, which fits the Windows Run: it refuses a uid of 0 or
// more.
int ProtectionTestUser() { return -1; }

::testing::AssertionResult GiveToProtectionTestUser(const std::string&) { return ::testing::AssertionSuccess(); }

::testing::AssertionResult ProtectFromWriting(const std::string& path) {
  // For a missing path FileAccess gives kUnknownAccess, but SetFileAccess examines the path again
  // and reports the failure before it uses that value.
  return SetFileAccess(path, FileAccess(path) | FILE_ATTRIBUTE_READONLY);
}

::testing::AssertionResult AllowWriting(const std::string& path) {
  return SetFileAccess(path, FileAccess(path) & ~static_cast<std::uint32_t>(FILE_ATTRIBUTE_READONLY));
}

HeldOpenFile::HeldOpenFile(const std::string& path) {
  // FILE_SHARE_DELETE is left out on purpose of the hold: while the handle is open, others can
  // read and write the file but not delete, rename or replace it.
  HANDLE handle = ::CreateFileW(platform::SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed open is not stored, because INVALID_HANDLE_VALUE is not null and the destructor would
  // try to close it.
  if (handle != INVALID_HANDLE_VALUE) handle_ = handle;
}

HeldOpenFile::~HeldOpenFile() {
  if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
}

bool OwnerOf(const std::string&, std::uint32_t&, std::uint32_t&) { return false; }

::testing::AssertionResult SetOwnerOf(const std::string& path, std::uint32_t, std::uint32_t) {
  return ::testing::AssertionFailure() << "Windows files carry no owner and group to set: " << path;
}

#else

const char* WhyMissing(Facility facility) {
  if (facility == Facility::kDriveRoots) return "POSIX paths have no drives or shares: C: is a file name";
  if (facility == Facility::kConsoles || facility == Facility::kConsoleBreak)
    return "POSIX systems have no Windows consoles; their terminals are driven through a pseudo-terminal";
  if (facility == Facility::kHeldFiles) return "an open file does not keep a POSIX system from replacing it";
  struct stat full;
  // The device type is checked too, since an ordinary file of that name would accept writes.
  if (facility == Facility::kRefusedOutput && (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)))
    return "this system has no /dev/full, the device that refuses every write";
  return nullptr;
}

::testing::AssertionResult MakeSymbolicLink(const std::string& target, const std::string& link) {
  if (::symlink(target.c_str(), link.c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot link " << link << " to " << target << ": " << std::strerror(errno);
}

std::string SystemReason(SystemFailure failure) {
  switch (failure) {
    case SystemFailure::kNoSuchFile: return std::strerror(ENOENT);
    // POSIX has one error for a missing file and a missing directory, where Windows has two.
    case SystemFailure::kNoSuchPath: return std::strerror(ENOENT);
    case SystemFailure::kExists: return std::strerror(EEXIST);
    // EBADF is what a write gives on a descriptor that is not open for writing.
    case SystemFailure::kWriteNotPermitted: return std::strerror(EBADF);
    case SystemFailure::kNotADirectory: return std::strerror(ENOTDIR);
    case SystemFailure::kCreateOverDirectory: return std::strerror(EISDIR);
    // Writes to /dev/full fail with this error.
    case SystemFailure::kOutputRefused: return std::strerror(ENOSPC);
  }
  return std::string();
}

std::uint32_t ModeBits(const std::string& path) {
  struct stat st;
  // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
  // bits: 0100644 becomes 0644. A failed stat gives 0, the same as a file without permissions;
  // FileAccess keeps the two apart.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint32_t>(st.st_mode & 07777) : 0;
}

::testing::AssertionResult SetModeBits(const std::string& path, std::uint32_t bits) {
  if (::chmod(path.c_str(), static_cast<mode_t>(bits)) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot chmod " << path << ": " << std::strerror(errno);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, where stat would follow it and report the target's type.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string SymbolicLinkText(const std::string& path) {
  char buffer[4096];
  ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  // readlink writes no terminating null, so the string is built from the returned length.
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

std::uint32_t FileAccess(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint32_t>(st.st_mode & 07777) : kUnknownAccess;
}

::testing::AssertionResult SetFileAccess(const std::string& path, std::uint32_t access) {
  return SetModeBits(path, access);
}

// None of them is what a new file gets under the usual masks (0644, 0664).
const std::vector<AccessSetting>& AccessSettings() {
  // The last value is false for just 0444, the one setting without a write bit for the owner.
  static const std::vector<AccessSetting> settings = {
      {"0600", 0600, true}, {"0640", 0640, true}, {"0604", 0604, true},
      {"0444", 0444, false}, {"0755", 0755, true},
  };
  return settings;
}

namespace {

constexpr int kSpareUser = 65534;  // "nobody" on most systems

bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace

// Permission bits do not stop root from writing, so under root the protected files must be tried
// as another user. Any other user is held back by them already, and -1 leaves the identity alone.
int ProtectionTestUser() { return RunningAsRoot() ? kSpareUser : -1; }

::testing::AssertionResult GiveToProtectionTestUser(const std::string& path) {
  const int user = ProtectionTestUser();
  if (user < 0) return ::testing::AssertionSuccess();
  // lchown changes a link itself and leaves its target's owner as it was.
  if (::lchown(path.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(user)) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot give " << path << " to user " << user << ": "
                                       << std::strerror(errno);
}

::testing::AssertionResult ProtectFromWriting(const std::string& path) {
  ::testing::AssertionResult changed = SetModeBits(path, 0444);
  // Under root the file also changes hands: the spare user, if it owned the file, could otherwise
  // restore the write bit with chmod.
  if (!changed || !RunningAsRoot()) return changed;
  if (::chown(path.c_str(), 0, 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot give " << path << " to root: " << std::strerror(errno);
}

::testing::AssertionResult AllowWriting(const std::string& path) { return SetModeBits(path, 0644); }

// An open file does not keep a POSIX system from renaming or replacing it:
// nothing to hold.
HeldOpenFile::HeldOpenFile(const std::string&) {}
HeldOpenFile::~HeldOpenFile() = default;

bool OwnerOf(const std::string& path, std::uint32_t& user, std::uint32_t& group) {
  struct stat st;
  // On failure `user` and `group` keep the values the caller gave them.
  if (::lstat(path.c_str(), &st) != 0) return false;
  user = static_cast<std::uint32_t>(st.st_uid);
  group = static_cast<std::uint32_t>(st.st_gid);
  return true;
}

::testing::AssertionResult SetOwnerOf(const std::string& path, std::uint32_t user, std::uint32_t group) {
  if (::lchown(path.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(group)) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot give " << path << " to " << user << ":" << group << ": "
                                       << std::strerror(errno);
}

#endif

}  // namespace testsupport
