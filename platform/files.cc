/*
 * Routes file operations through one replaceable file system and puts write and read buffers over
 * the files it opens. A File gets its handle from the file system in use at that moment and keeps
 * it until it is closed, so a later install affects only later opens. BufferedWriter and
 * BufferedReader refer to a File they do not own, which must outlive them. Each keeps its first
 * failure and then stops touching the file, so a caller can check once after many calls.
 */
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace platform {

namespace {
FileSystem* installed = nullptr;
}  // namespace

FileSystem& Files() { return installed != nullptr ? *installed : RealFileSystem(); }

FileSystem* InstallFileSystem(FileSystem* files) {
  // Taken before the change and never null: with nothing installed it is the real file system, so
  // passing it back later restores the earlier state.
  FileSystem* previous = &Files();
  installed = files;
  return previous;
}

File File::Open(const std::string& path, OpenMode mode) {
  File file;
  file.path_ = path;
  file.openStatus_ = Files().Open(path, mode, file.handle_);
  if (!file.openStatus_) file.handle_.reset();
  return file;
}

File File::Create(const std::string& path) {
  File file;
  file.path_ = path;
  file.openStatus_ = Files().Create(path, file.handle_);
  if (!file.openStatus_) file.handle_.reset();
  return file;
}

File File::CreateExclusive(const std::string& path) {
  File file;
  file.path_ = path;
  file.openStatus_ = Files().CreateExclusive(path, file.handle_);
  if (!file.openStatus_) file.handle_.reset();
  return file;
}

namespace {
Status NotOpen() { return Status::Failure("Bad file descriptor"); }
}  // namespace

Status File::Read(void* buffer, std::size_t n, std::size_t& got) {
  got = 0;
  if (!handle_) return NotOpen();
  return handle_->Read(buffer, n, got);
}

Status File::Write(const void* buffer, std::size_t n) {
  if (!handle_) return NotOpen();
  // An empty write does not reach the handle, yet it still fails on a file that is not open.
  if (n == 0) return Status();
  return handle_->Write(buffer, n);
}

Status File::Seek(std::uint64_t position) {
  if (!handle_) return NotOpen();
  return handle_->Seek(position);
}

Status File::Size(std::uint64_t& size) const {
  size = 0;
  if (!handle_) return NotOpen();
  return handle_->Size(size);
}

Status File::MapReadOnly(std::uint64_t size, const std::string& cutMessage, std::unique_ptr<FileMapping>& mapping) {
  mapping.reset();
  if (!handle_) return NotOpen();
  // The upper limit matters where size_t is narrower than 64 bits: with 32 bits, the largest
  // length let through is 4294967295.
  if (size == 0 || size > static_cast<std::uint64_t>(static_cast<std::size_t>(-1)))
    return Status::Failure("the file cannot be mapped");
  return handle_->MapReadOnly(size, cutMessage, mapping);
}

Status File::Sync() {
  if (!handle_) return NotOpen();
  return handle_->Sync();
}

Status File::StartWriteBack() {
  if (!handle_) return NotOpen();
  return handle_->StartWriteBack();
}

Status File::CopyModeFrom(const File& other) {
  if (!handle_ || !other.handle_) return NotOpen();
  std::uint32_t bits = 0;
  Status status = other.handle_->Permissions(bits);
  if (!status) return status;
  return handle_->SetPermissions(bits);
}

Status File::CopyOwnerFrom(const File& other) {
  if (!handle_ || !other.handle_) return NotOpen();
  std::uint32_t user = 0, group = 0, ownUser = 0, ownGroup = 0;
  Status status = other.handle_->Owner(user, group);
  if (status) status = handle_->Owner(ownUser, ownGroup);
  if (!status) return status;
  // An equal pair needs no change, so no right to change owners is needed for it.
  if (user == ownUser && group == ownGroup) return Status();
  status = handle_->SetOwner(user, group);
  // When the whole pair is refused, the group is tried alone with this file's own user: going from
  // 1000:1000 to 0:50, the second request is 1000:50. If the groups already match there is nothing
  // less to ask for, and the refusal is returned.
  if (status || group == ownGroup) return status;
  return handle_->SetOwner(ownUser, group);
}

Status File::Close() {
  if (!handle_) return Status();
  Status status = handle_->Close();
  // The handle goes even when its close failed, so that failure is reported once and a second
  // Close succeeds.
  handle_.reset();
  return status;
}

// The buffer is left uninitialised: its pages are touched only as appends
// reach them.
BufferedWriter::BufferedWriter(File& file, std::size_t capacity)
    : file_(file), buffer_(new char[capacity]), capacity_(capacity) {}

// The result of this flush is lost; a caller that needs it calls Flush first, while the File is
// still open.
BufferedWriter::~BufferedWriter() { Flush(); }

bool BufferedWriter::Append(const void* data, std::size_t n) {
  if (!status_) return false;
  appended_ += n;
  // With a capacity of 65536 and 65000 bytes held, appending 1000 flushes the 65000 and then
  // buffers the 1000. A piece of at least the capacity goes straight to the file, after the flush
  // so that the order of bytes is kept.
  if (used_ + n > capacity_) {
    if (!Flush()) return false;
    if (n >= capacity_) {
      status_ = WriteOut(data, n);
      return status_.Ok();
    }
  }
  if (n > 0) std::memcpy(buffer_.get() + used_, data, n);
  used_ += n;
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

Status BufferedWriter::Flush() {
  if (!status_ || used_ == 0) return status_;
  status_ = WriteOut(buffer_.get(), used_);
  // Emptied after a failure too; status_ then refuses later appends, so nothing is written behind
  // a gap.
  used_ = 0;
  return status_;
}

Status BufferedWriter::WriteOut(const void* data, std::size_t n) {
  Status status = file_.Write(data, n);
  if (!status || writeBackEvery_ == 0) return status;
  sinceWriteBack_ += n;
  // With a threshold of 1000000 and pieces of 65536, the sixteenth piece brings the count to
  // 1048576 and triggers a start; the excess is not carried over.
  if (sinceWriteBack_ >= writeBackEvery_) {
    // A hint: a failure to start shows, if it matters, at the Sync.
    static_cast<void>(file_.StartWriteBack());
    sinceWriteBack_ = 0;
  }
  return status;
}

BufferedReader::BufferedReader(File& file, std::size_t capacity) : file_(file), buffer_(capacity, '\0') {}

// Overwrites the buffer from its front, so it is called only once everything held has been
// consumed.
bool BufferedReader::Fill() {
  if (eof_ || !status_) return false;
  std::size_t got = 0;
  Status status = file_.Read(&buffer_[0], buffer_.size(), got);
  // Bytes read before a failure are delivered; the failure shows at the
  // next refill.
  if (got == 0) {
    if (status) eof_ = true;
    status_ = status;
    return false;
  }
  if (!status) {
    eof_ = true;
    status_ = status;
  }
  start_ = 0;
  end_ = got;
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

// Reads and discards instead of seeking, so the count covers only bytes the file really had.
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

std::size_t BufferedReader::Peek(const unsigned char** data, std::size_t n) {
  n = std::min(n, buffer_.size());
  // If 6 bytes remain at the end of a 65536-byte buffer and 16 are wanted, the 6 move to the front
  // and reading goes on at offset 6. The move makes pointers from an earlier Peek stale.
  if (end_ - start_ < n) {
    // What is left moves to the front, and the rest of the buffer is filled.
    std::memmove(&buffer_[0], buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    while (end_ < n && !eof_ && status_) {
      std::size_t got = 0;
      Status status = file_.Read(&buffer_[end_], buffer_.size() - end_, got);
      // As in Fill: bytes read before a failure are delivered.
      if (!status || got == 0) {
        eof_ = true;
        status_ = status;
      }
      end_ += got;
    }
  }
  *data = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
  return std::min(n, end_ - start_);
}

// The cap keeps start_ from passing end_, as their unsigned difference would otherwise wrap.
void BufferedReader::Consume(std::size_t n) { start_ += std::min(n, end_ - start_); }

Status ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  File f = File::Open(path, OpenMode::ReadOnly);
  if (!f.IsOpen()) return f.OpenStatus();
  std::uint64_t size = 0;
  Status status = f.Size(size);
  if (!status) return status;
  out.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  status = f.Read(&out[0], out.size(), got);
  // Cuts `out` to what arrived, in case the file came out shorter than its reported size.
  out.resize(got);
  if (!status) return status;
  // A file that grew while being read is read to its real end.
  char extra[4096];
  for (;;) {
    std::size_t more = 0;
    status = f.Read(extra, sizeof extra, more);
    out.append(extra, more);
    if (!status) return status;
    if (more == 0) break;
  }
  return Status();
}

}  // namespace platform
