// The real file system on Windows.
//
// Paths arrive in UTF-8 and go to the wide-character calls in UTF-16 (see
// windows_text.h). Files are always opened in binary: the bytes read and
// written are exactly those on the disk. Every handle shares read, write and
// delete access, so that a file still open can be renamed over or removed
// by the clean-up, as on POSIX systems. Each failure becomes a Status right
// after the call that failed, worded from GetLastError().
#include <windows.h>

#include <memory>
#include <utility>

#include "platform/file_system.h"
#include "platform/windows_cleanup_gate.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

Status LastErrorStatus() {
  const DWORD error = ::GetLastError();
  return Status::Failure(SystemErrorText(error != 0 ? error : ERROR_GEN_FAILURE));
}

Status ErrorStatus(DWORD error) { return Status::Failure(SystemErrorText(error)); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes kept when a file replaces another: the rest (compression,
// encryption, reparse data) belongs to how a file is stored, not to who may
// use it. Access control lists stay those of the directory, as for any new
// file.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A file time (100-nanosecond steps from 1601) in seconds since 1970.
std::int64_t UnixSeconds(const FILETIME& time) {
  constexpr std::int64_t kSteps1601To1970 = 116444736000000000LL;
  std::int64_t steps = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                 time.dwLowDateTime);
  return (steps - kSteps1601To1970) / 10000000;
}

// A view of a file mapping. The system keeps the mapping while the view
// lasts, even once its handles are closed, and refuses to cut the file short
// meanwhile.
class WindowsMapping : public FileMapping {
 public:
  WindowsMapping(const void* view, std::size_t size) : view_(view) {
    bytes_ = std::string_view(static_cast<const char*>(view), size);
  }
  ~WindowsMapping() override { ::UnmapViewOfFile(view_); }
  WindowsMapping(const WindowsMapping&) = delete;
  WindowsMapping& operator=(const WindowsMapping&) = delete;

 private:
  const void* view_;
};

class WindowsFile : public FileHandle {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  Status Read(void* buffer, std::size_t n, std::size_t& got) override {
    char* p = static_cast<char*>(buffer);
    got = 0;
    while (got < n) {
      DWORD part = 0;
      DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n - got, 1u << 30));
      if (!::ReadFile(handle_, p + got, ask, &part, nullptr)) {
        if (::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE) break;
        return LastErrorStatus();
      }
      if (part == 0) break;
      got += part;
    }
    return Status();
  }

  Status Write(const void* buffer, std::size_t n) override {
    const char* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      DWORD put = 0;
      DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      if (!::WriteFile(handle_, p + done, ask, &put, nullptr)) return LastErrorStatus();
      // Nothing written and no error: the device takes no more.
      if (put == 0) return ErrorStatus(ERROR_DISK_FULL);
      done += put;
    }
    return Status();
  }

  Status Seek(std::uint64_t position) override {
    if (position > static_cast<std::uint64_t>(INT64_MAX)) return ErrorStatus(ERROR_NEGATIVE_SEEK);
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return LastErrorStatus();
    return Status();
  }

  Status Size(std::uint64_t& size) override {
    LARGE_INTEGER bytes;
    if (!::GetFileSizeEx(handle_, &bytes)) return LastErrorStatus();
    size = bytes.QuadPart > 0 ? static_cast<std::uint64_t>(bytes.QuadPart) : 0;
    return Status();
  }

  Status Sync() override {
    if (!::FlushFileBuffers(handle_)) return LastErrorStatus();
    return Status();
  }

  // Windows writes cached data out on its own schedule and has no call that
  // starts it without waiting: nothing to do.
  Status StartWriteBack() override { return Status(); }

  Status Permissions(std::uint32_t& bits) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle_, &info)) return LastErrorStatus();
    bits = info.dwFileAttributes & kKeptAttributes;
    return Status();
  }

  Status SetPermissions(std::uint32_t bits) override {
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic, sizeof basic)) return LastErrorStatus();
    DWORD attributes = (basic.FileAttributes & ~kKeptAttributes) | (bits & kKeptAttributes);
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    if (!::SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic)) return LastErrorStatus();
    return Status();
  }

  Status Owner(std::uint32_t& user, std::uint32_t& group) override {
    user = 0;
    group = 0;
    return Status();
  }

  Status SetOwner(std::uint32_t, std::uint32_t) override { return Status(); }

  Status MapReadOnly(std::uint64_t size, const std::string&, std::unique_ptr<FileMapping>& mapping) override {
    mapping.reset();
    HANDLE section = ::CreateFileMappingW(handle_, nullptr, PAGE_READONLY, static_cast<DWORD>(size >> 32),
                                          static_cast<DWORD>(size & 0xFFFFFFFFu), nullptr);
    if (section == nullptr) return LastErrorStatus();
    const void* view = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
    const Status status = view == nullptr ? LastErrorStatus() : Status();
    ::CloseHandle(section);
    if (view == nullptr) return status;
    mapping = std::make_unique<WindowsMapping>(view, static_cast<std::size_t>(size));
    return Status();
  }

  Status Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status();
    BOOL closed = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (!closed) return LastErrorStatus();
    return Status();
  }

 private:
  HANDLE handle_;
};

Status OpenHandle(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
                  std::unique_ptr<FileHandle>& file) {
  HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastErrorStatus();
  file = std::make_unique<WindowsFile>(handle);
  return Status();
}

std::string OrDot(const std::string& dir) { return dir.empty() ? std::string(".") : dir; }

bool IsMissingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_BAD_NETPATH || error == ERROR_INVALID_DRIVE;
}

// Success when `dir` names a directory.
Status DirectoryStatus(const std::string& dir) {
  DWORD attributes = ::GetFileAttributesW(SystemPath(OrDot(dir)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorStatus();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ErrorStatus(ERROR_DIRECTORY);
  return Status();
}

// A path from the system as the programs write paths: without the "\\?\"
// prefix the long-path calls add, and with '/', which Windows takes too.
std::string ProgramPath(std::wstring path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    path = L"\\\\" + path.substr(8);
  } else if (path.rfind(L"\\\\?\\", 0) == 0) {
    path = path.substr(4);
  }
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';
  }
  return Narrow(path);
}

class WindowsFileSystem : public FileSystem {
 public:
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<FileHandle>& file) override {
    DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Status::Failure("Is a directory");
    }
    DWORD access = mode == OpenMode::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    return OpenHandle(path, access, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file);
  }

  // The steps that make, replace and remove files pass the clean-up's gate.
  Status Create(const std::string& path, std::unique_ptr<FileHandle>& file) override {
    CleanupGateStep step;
    return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, file);
  }

  Status CreateExclusive(const std::string& path, std::unique_ptr<FileHandle>& file) override {
    // Any existing name is refused, a link (even a dangling one) included:
    // the attributes are the link's own, and CREATE_NEW guards the moment
    // between the test and the creation.
    CleanupGateStep step;
    if (::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
      return ErrorStatus(ERROR_FILE_EXISTS);
    }
    return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, file);
  }

  Status Rename(const std::string& from, const std::string& to) override {
    CleanupGateStep step;
    if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastErrorStatus();
    }
    return Status();
  }

  Status Delete(const std::string& path) override {
    CleanupGateStep step;
    if (!::DeleteFileW(SystemPath(path).c_str())) return LastErrorStatus();
    return Status();
  }

  Status MakeDirectory(const std::string& path) override {
    if (!::CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return LastErrorStatus();
    return Status();
  }

  Status RemoveDirectory(const std::string& path) override {
    if (!::RemoveDirectoryW(SystemPath(path).c_str())) return LastErrorStatus();
    return Status();
  }

  // A rename with MOVEFILE_WRITE_THROUGH is on the disk when it returns, and
  // a directory cannot be flushed on its own: only its existence is checked.
  Status SyncDirectory(const std::string& dir) override { return DirectoryStatus(dir); }

  Status FreeSpace(const std::string& dir, std::uint64_t& bytes) override {
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExW(SystemPath(OrDot(dir)).c_str(), &available, nullptr, nullptr)) {
      return LastErrorStatus();
    }
    bytes = available.QuadPart;
    return Status();
  }

  Status ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    names.clear();
    Status status = DirectoryStatus(dir);
    if (!status) return status;
    std::wstring pattern = SystemPath(OrDot(dir));
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return LastErrorStatus();
    do {
      std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(Narrow(name));
    } while (::FindNextFileW(find, &entry));
    status = ::GetLastError() == ERROR_NO_MORE_FILES ? Status() : LastErrorStatus();
    ::FindClose(find);
    return status;
  }

  Status Stat(const std::string& path, FileInfo& info) override {
    info = FileInfo();
    std::wstring wide = SystemPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
      DWORD error = ::GetLastError();
      if (IsMissingError(error)) return Status();
      return ErrorStatus(error);
    }
    info.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (info.isLink) {
      // What the link names: open it with the link followed.
      HANDLE handle = ::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        if (IsMissingError(error)) return Status();  // a dangling link
        return ErrorStatus(error);
      }
      BY_HANDLE_FILE_INFORMATION target;
      BOOL got = ::GetFileInformationByHandle(handle, &target);
      ::CloseHandle(handle);
      if (!got) return LastErrorStatus();
      data.dwFileAttributes = target.dwFileAttributes;
      data.nFileSizeHigh = target.nFileSizeHigh;
      data.nFileSizeLow = target.nFileSizeLow;
      data.ftLastWriteTime = target.ftLastWriteTime;
    }
    bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool device = (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
    info.kind = directory ? FileKind::Directory : device ? FileKind::Other : FileKind::Regular;
    info.size = directory ? 0 : (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.modified = UnixSeconds(data.ftLastWriteTime);
    return Status();
  }

  Status CheckAccess(const std::string& path, OpenMode mode) override {
    DWORD access = mode == OpenMode::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    std::wstring wide = SystemPath(path);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorStatus();
    bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A read-only file may not be written, whatever its access list says.
    if (mode == OpenMode::ReadWrite && !directory && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return ErrorStatus(ERROR_ACCESS_DENIED);
    }
    if (directory) access = mode == OpenMode::ReadOnly ? FILE_LIST_DIRECTORY : FILE_LIST_DIRECTORY | FILE_ADD_FILE;
    HANDLE handle = ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                  directory ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastErrorStatus();
    ::CloseHandle(handle);
    return Status();
  }

  Status CurrentDirectory(std::string& dir) override {
    DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return LastErrorStatus();
    std::wstring buffer(n, L'\0');
    n = ::GetCurrentDirectoryW(n, &buffer[0]);
    if (n == 0 || n >= buffer.size()) return LastErrorStatus();
    buffer.resize(n);
    dir = ProgramPath(buffer);
    return Status();
  }

  // The path with every link followed, from the handle of what it names.
  Status ResolvedPath(const std::string& path, std::string& resolved) override {
    HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastErrorStatus();
    DWORD n = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    std::wstring buffer(n + 1, L'\0');
    if (n != 0) n = ::GetFinalPathNameByHandleW(handle, &buffer[0], n + 1, FILE_NAME_NORMALIZED);
    Status status = n == 0 || n > buffer.size() ? LastErrorStatus() : Status();
    ::CloseHandle(handle);
    if (!status) return status;
    buffer.resize(n);
    resolved = ProgramPath(buffer);
    return Status();
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static WindowsFileSystem files;
  return files;
}

}  // namespace platform
