#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace platform {

namespace {
FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}
}  // namespace

void SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

void FailWritesFrom(long n, const std::string& suffix) {
  auto count = std::make_shared<long>(0);
  SetFaultHook([n, suffix, count](FileOp op, const std::string& path) {
    if (op != FileOp::Write) return false;
    if (!suffix.empty() &&
        (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0))
      return false;
    return ++*count >= n;
  });
}

void ClearFaults() { Hook() = nullptr; }

bool FaultInjected(FileOp op, const std::string& path) {
  FaultHook& hook = Hook();
  if (hook && hook(op, path)) {
    errno = (op == FileOp::Write || op == FileOp::Sync) ? ENOSPC : EACCES;
    return true;
  }
  return false;
}

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File File::Open(const std::string& path, OpenMode mode) {
  int flags = (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    struct stat st;
    // A directory opens read-only on POSIX but is no file to read.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      errno = EISDIR;
      return File();
    }
  }
  return fd < 0 ? File() : File(fd, path);
}

File File::Create(const std::string& path) {
  if (FaultInjected(FileOp::Create, path)) return File();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? File() : File(fd, path);
}

File File::CreateExclusive(const std::string& path) {
  if (FaultInjected(FileOp::Create, path)) return File();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? File() : File(fd, path);
}

long File::Read(void* buffer, std::size_t n) {
  if (fd_ < 0) return -1;
  char* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::read(fd_, p + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<long>(done) : -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

bool File::Write(const void* buffer, std::size_t n) {
  if (fd_ < 0) return false;
  if (n == 0) return true;
  if (FaultInjected(FileOp::Write, path_)) return false;
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(fd_, p + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool File::Seek(std::uint64_t position) {
  if (fd_ < 0) return false;
  return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

std::int64_t File::Tell() const {
  if (fd_ < 0) return -1;
  return ::lseek(fd_, 0, SEEK_CUR);
}

std::int64_t File::Size() const {
  if (fd_ < 0) return -1;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool File::Sync() {
  if (fd_ < 0) return false;
  if (FaultInjected(FileOp::Sync, path_)) return false;
  return ::fsync(fd_) == 0;
}

bool File::CopyModeFrom(const File& other) {
  if (fd_ < 0 || other.fd_ < 0) return false;
  struct stat st;
  if (::fstat(other.fd_, &st) != 0) return false;
  return ::fchmod(fd_, st.st_mode & 07777) == 0;
}

bool File::Close() {
  if (fd_ < 0) return true;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

BufferedWriter::BufferedWriter(File& file, std::size_t capacity) : file_(file), capacity_(capacity) {
  buffer_.reserve(capacity_);
}

BufferedWriter::~BufferedWriter() { Flush(); }

bool BufferedWriter::Append(const void* data, std::size_t n) {
  if (!ok_) return false;
  appended_ += n;
  if (buffer_.size() + n > capacity_) {
    if (!Flush()) return false;
    if (n >= capacity_) {
      ok_ = file_.Write(data, n);
      return ok_;
    }
  }
  buffer_.append(static_cast<const char*>(data), n);
  return true;
}

bool BufferedWriter::AppendU16(std::uint16_t value) {
  unsigned char b[2];
  StoreU16(b, value);
  return Append(b, 2);
}

bool BufferedWriter::AppendU32(std::uint32_t value) {
  unsigned char b[4];
  StoreU32(b, value);
  return Append(b, 4);
}

bool BufferedWriter::Flush() {
  if (!ok_) return false;
  if (buffer_.empty()) return true;
  ok_ = file_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok_;
}

BufferedReader::BufferedReader(File& file, std::size_t capacity) : file_(file), buffer_(capacity, '\0') {}

bool BufferedReader::Fill() {
  if (eof_ || failed_) return false;
  long got = file_.Read(&buffer_[0], buffer_.size());
  if (got < 0) {
    failed_ = true;
    return false;
  }
  if (got == 0) {
    eof_ = true;
    return false;
  }
  start_ = 0;
  end_ = static_cast<std::size_t>(got);
  return true;
}

std::size_t BufferedReader::Read(void* data, std::size_t n) {
  char* out = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < n) {
    if (start_ == end_ && !Fill()) break;
    std::size_t take = std::min(n - done, end_ - start_);
    std::memcpy(out + done, buffer_.data() + start_, take);
    start_ += take;
    done += take;
  }
  return done;
}

std::uint64_t BufferedReader::Skip(std::uint64_t n) {
  std::uint64_t done = 0;
  while (done < n) {
    if (start_ == end_ && !Fill()) break;
    std::uint64_t take = std::min<std::uint64_t>(n - done, end_ - start_);
    start_ += static_cast<std::size_t>(take);
    done += take;
  }
  return done;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  File f = File::Open(path, OpenMode::ReadOnly);
  if (!f.IsOpen()) return false;
  std::int64_t size = f.Size();
  out.clear();
  if (size > 0) out.resize(static_cast<std::size_t>(size));
  long got = out.empty() ? 0 : f.Read(&out[0], out.size());
  if (got < 0) return false;
  out.resize(static_cast<std::size_t>(got));
  // A file that grew while being read is read to its real end.
  char extra[4096];
  for (;;) {
    long more = f.Read(extra, sizeof extra);
    if (more < 0) return false;
    if (more == 0) break;
    out.append(extra, static_cast<std::size_t>(more));
  }
  return true;
}

}  // namespace platform
