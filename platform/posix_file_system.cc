// The real file system on POSIX systems.
//
// Each failure is turned into a Status right after the call that failed, with
// the system's wording of errno, so that nothing in between can change the
// reason reported.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_file_mapping.h"

namespace platform {

namespace {

// The reason for the errno of the call that just failed; a failure that set
// none is reported as an I/O error.
Status ErrnoStatus() {
  const int error = errno;
  return Status::Failure(std::strerror(error != 0 ? error : EIO));
}

// For reasons decided in this code, where errno says nothing about the failure.
Status StatusOf(int error) { return Status::Failure(std::strerror(error)); }

// Owns one descriptor, closed once by Close or else by the destructor; copying is forbidden
// because two owners would close the same number.
class PosixFile : public FileHandle {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    // A failure of this close is lost, so a writer that must know whether its data arrived calls
    // Close first.
    if (fd_ >= 0) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Status MapReadOnly(std::uint64_t size, const std::string& cutMessage,
                     std::unique_ptr<FileMapping>& mapping) override {
    return MapDescriptor(fd_, size, cutMessage, mapping);
  }

  // Reads until n bytes are there or the file ends, so success with got < n means the end. With n
  // = 100 and 60 bytes left, the first read gives 60, the next 0, and got is 60.
  Status Read(void* buffer, std::size_t n, std::size_t& got) override {
    char* p = static_cast<char*>(buffer);
    got = 0;
    while (got < n) {
      ssize_t part = ::read(fd_, p + got, n - got);
      if (part < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus();
      }
      if (part == 0) break;
      got += static_cast<std::size_t>(part);
    }
    return Status();
  }

  // The system may take only part of the bytes; the loop goes on from `done`, and a lasting cause
  // such as a full disk then shows up as an error of the next call. After a failure part of the
  // buffer may already be in the file.
  Status Write(const void* buffer, std::size_t n) override {
    const char* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      ssize_t put = ::write(fd_, p + done, n - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus();
      }
      // Nothing written and no error set: a failure without a reason.
      if (put == 0) return StatusOf(EIO);
      done += static_cast<std::size_t>(put);
    }
    return Status();
  }

  Status Seek(std::uint64_t position) override {
    // off_t is signed: a larger position would turn negative in the cast below.
    if (position > static_cast<std::uint64_t>(INT64_MAX)) return StatusOf(EINVAL);
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return ErrnoStatus();
    return Status();
  }

  Status Size(std::uint64_t& size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus();
    size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return Status();
  }

  Status Sync() override {
    // Write only hands the bytes to the system, so an error of the disk itself may first appear
    // here.
    if (::fsync(fd_) != 0) return ErrnoStatus();
    return Status();
  }

  // Starts the writing without waiting for it, so it does not replace Sync. Outside Linux it does
  // nothing and reports success.
  Status StartWriteBack() override {
#if defined(__linux__)
    // The whole file: the pages already on their way are passed over.
    if (::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE) != 0) return ErrnoStatus();
#endif
    return Status();
  }

  Status Permissions(std::uint32_t& bits) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus();
    // The mask drops the file type and keeps the rest: 0100644 gives 0644.
    bits = static_cast<std::uint32_t>(st.st_mode & 07777);
    return Status();
  }

  Status SetPermissions(std::uint32_t bits) override {
    // The umask plays no part in fchmod, unlike in the mode given to open.
    if (::fchmod(fd_, static_cast<mode_t>(bits & 07777)) != 0) return ErrnoStatus();
    return Status();
  }

  Status Owner(std::uint32_t& user, std::uint32_t& group) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus();
    user = static_cast<std::uint32_t>(st.st_uid);
    group = static_cast<std::uint32_t>(st.st_gid);
    return Status();
  }

  Status SetOwner(std::uint32_t user, std::uint32_t group) override {
    // A change of owner can clear the set-user-ID and set-group-ID bits, so a caller that restores
    // both sets the permissions afterwards.
    if (::fchown(fd_, static_cast<uid_t>(user), static_cast<gid_t>(group)) != 0) return ErrnoStatus();
    return Status();
  }

  Status Close() override {
    if (fd_ < 0) return Status();
    int rc = ::close(fd_);
    // Cleared before the result is examined: the number may soon belong to another file, which the
    // destructor would otherwise close.
    fd_ = -1;
    // The descriptor is gone whatever close says; EINTR is not retried.
    if (rc != 0) return ErrnoStatus();
    return Status();
  }

 private:
  int fd_;
};

// `file` is assigned only on success; after a failure it holds what it held before.
Status OpenFd(const std::string& path, int flags, std::unique_ptr<FileHandle>& file) {
  int fd;
  do {
    // The umask trims 0666, so 022 leaves 0644. O_CLOEXEC keeps the descriptor out of programs
    // started by this one.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrnoStatus();
  file = std::make_unique<PosixFile>(fd);
  return Status();
}

// DirectoryPart gives "" for a bare file name, and system calls refuse an empty path. The pointer
// may belong to `dir` and lasts no longer than it.
const char* OrDot(const std::string& dir) { return dir.empty() ? "." : dir.c_str(); }

class PosixFileSystem : public FileSystem {
 public:
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<FileHandle>& file) override {
    int fd;
    do {
      fd = ::open(path.c_str(), (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ErrnoStatus();
    // A directory opens read-only on POSIX but is no file to read.
    struct stat st;
    Status status;
    // Examining the open descriptor instead of the path ensures that the file tested is the file
    // returned.
    if (::fstat(fd, &st) != 0) {
      status = ErrnoStatus();
    } else if (S_ISDIR(st.st_mode)) {
      status = StatusOf(EISDIR);
    }
    if (!status) {
      ::close(fd);
      return status;
    }
    file = std::make_unique<PosixFile>(fd);
    return Status();
  }

  Status Create(const std::string& path, std::unique_ptr<FileHandle>& file) override {
    // An existing file loses its contents at once, and a symbolic link is followed to its target.
    return OpenFd(path, O_RDWR | O_CREAT | O_TRUNC, file);
  }

  Status CreateExclusive(const std::string& path, std::unique_ptr<FileHandle>& file) override {
    // O_EXCL makes the test and the creation one step: a name already taken, even by a dangling
    // link, fails and is left alone.
    return OpenFd(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, file);
  }

  Status Rename(const std::string& from, const std::string& to) override {
    // Nothing is copied, so a rename between two file systems fails; a temporary file belongs on
    // the file system of its target.
    if (::rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus();
    return Status();
  }

  Status Delete(const std::string& path) override {
    // Removes the name only: the target of a symbolic link stays.
    if (::unlink(path.c_str()) != 0) return ErrnoStatus();
    return Status();
  }

  Status MakeDirectory(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) != 0) return ErrnoStatus();
    return Status();
  }

  Status RemoveDirectory(const std::string& path) override {
    if (::rmdir(path.c_str()) != 0) return ErrnoStatus();
    return Status();
  }

  Status SyncDirectory(const std::string& dir) override {
    // O_DIRECTORY makes a plain file fail here instead of being synced in place of a directory.
    int fd = ::open(OrDot(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    Status status;
    if (::fsync(fd) != 0) status = ErrnoStatus();
    ::close(fd);
    return status;
  }

  Status FreeSpace(const std::string& dir, std::uint64_t& bytes) override {
    struct statvfs vfs;
    if (::statvfs(OrDot(dir), &vfs) != 0) return ErrnoStatus();
    // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 give 4096000. Both are widened
    // first so that the product does not overflow a narrower type.
    bytes = static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
    return Status();
  }

  Status ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    names.clear();
    DIR* d = ::opendir(OrDot(dir));
    if (d == nullptr) return ErrnoStatus();
    errno = 0;
    while (struct dirent* entry = ::readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
      // readdir returns null both at the end and on failure, and only errno tells them apart; it
      // is cleared again because storing the name may have set it.
      errno = 0;
    }
    Status status = errno != 0 ? ErrnoStatus() : Status();
    ::closedir(d);
    return status;
  }

  Status Stat(const std::string& path, FileInfo& info) override {
    info = FileInfo();
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      // A missing name is an answer and not a failure. ENOTDIR means that a component on the way
      // is no directory.
      if (errno == ENOENT || errno == ENOTDIR) return Status();
      return ErrnoStatus();
    }
    info.isLink = S_ISLNK(st.st_mode);
    // For a link, st is filled again from its target, so the kind, size and time below are the
    // target's while isLink stays set.
    if (info.isLink && ::stat(path.c_str(), &st) != 0) {
      // A dangling link: the name exists, what it names does not.
      if (errno == ENOENT || errno == ENOTDIR) return Status();
      return ErrnoStatus();
    }
    info.kind = S_ISREG(st.st_mode) ? FileKind::Regular : S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::Other;
    info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Whole seconds: two changes within one second show the same time.
    info.modified = static_cast<std::int64_t>(st.st_mtime);
    return Status();
  }

  Status CheckAccess(const std::string& path, OpenMode mode) override {
    // The answer may be outdated when the file is opened, so the open still needs its own check.
    if (::access(path.c_str(), mode == OpenMode::ReadOnly ? R_OK : R_OK | W_OK) != 0) return ErrnoStatus();
    return Status();
  }

  Status CurrentDirectory(std::string& dir) override {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      // The buffer doubles from 4096 while the name does not fit; the last try has 2 MiB, since 1
      // MiB is not yet above the limit.
      if (errno != ERANGE || buffer.size() > (1u << 20)) return ErrnoStatus();
      buffer.resize(buffer.size() * 2);
    }
    dir = buffer.data();
    return Status();
  }

  Status ResolvedPath(const std::string& path, std::string& resolved) override {
    // Given a null buffer, realpath allocates the result with malloc, hence the free below.
    char* full = ::realpath(path.c_str(), nullptr);
    if (full == nullptr) return ErrnoStatus();
    resolved = full;
    std::free(full);
    return Status();
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  // Built on the first call and shared by all callers; it holds no data of its own.
  static PosixFileSystem files;
  return files;
}

}  // namespace platform
