// Files: handles, buffered writers and readers over the file system in use.
//
// Every operation reports failure through its result; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_coding.h"
#include "platform/file_system.h"

namespace platform {

// A move-only handle on a file of the file system in use (see
// file_system.h). Reads and writes move the file position.
class File {
 public:
  File() = default;
  File(File&& other) noexcept = default;
  File& operator=(File&& other) noexcept = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file. On a failure the File is not open and
  // OpenStatus() tells why.
  static File Open(const std::string& path, OpenMode mode);
  // Creates the file, or empties an existing one, for reading and writing.
  static File Create(const std::string& path);
  // Creates a new file for reading and writing; fails if the name exists in
  // any form (a symbolic link is never followed).
  static File CreateExclusive(const std::string& path);

  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& Path() const { return path_; }
  // How the open or creation went.
  const Status& OpenStatus() const { return openStatus_; }

  // Reads up to n bytes; `got` is the count read (0 at the end). Short reads
  // are retried until n bytes or the end of the file.
  Status Read(void* buffer, std::size_t n, std::size_t& got);
  // Writes all n bytes.
  Status Write(const void* buffer, std::size_t n);
  Status Seek(std::uint64_t position);
  Status Size(std::uint64_t& size) const;
  // Maps the first `size` bytes read-only (see FileHandle::MapReadOnly);
  // a refusal leaves `mapping` empty, and the file is then read instead.
  Status MapReadOnly(std::uint64_t size, const std::string& cutMessage, std::unique_ptr<FileMapping>& mapping);
  // Flushes the file's data to the disk.
  Status Sync();
  // Starts flushing the data written so far without waiting (see
  // FileHandle::StartWriteBack); a hint, whose result a caller may ignore.
  Status StartWriteBack();
  // Gives this file the permissions of `other` (both open), so that a file
  // written to replace another keeps its access rights.
  Status CopyModeFrom(const File& other);
  // Gives this file the owner and group of `other` (both open), where the
  // system lets this user: the whole pair for a privileged user, else the
  // group alone when it is one of the user's own. Comes before
  // CopyModeFrom, since a change of owner may clear permission bits.
  Status CopyOwnerFrom(const File& other);
  // Closes the handle; a failure means data may not have reached the file.
  // Closing a file that is not open succeeds.
  Status Close();

 private:
  std::unique_ptr<FileHandle> handle_;
  std::string path_;
  Status openStatus_;
};

// A write buffer over a File: appends are collected and written in large
// pieces. The first failed write is remembered; Ok() reports it.
class BufferedWriter {
 public:
  explicit BufferedWriter(File& file, std::size_t capacity = 1 << 16);
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // False once a write has failed (the appends are cheap and frequent, so
  // they answer with a flag; Failure() keeps the reason).
  bool Append(const void* data, std::size_t n);
  bool AppendU16(std::uint16_t value);
  bool AppendU32(std::uint32_t value);
  // Writes what is buffered to the file (not to the disk: see File::Sync).
  Status Flush();
  // From now on, once `every` bytes (0: never) have gone to the file since
  // the last start, starts their way to the disk (File::StartWriteBack), so
  // that a Sync after a long run of appends has little left to wait for.
  void StartWriteBackEvery(std::uint64_t every) { writeBackEvery_ = every; }
  bool Ok() const { return status_.Ok(); }
  // The first failed write (success while there is none).
  const Status& Failure() const { return status_; }
  // Bytes appended so far, flushed or not, counted from construction.
  std::uint64_t Appended() const { return appended_; }

 private:
  File& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;  // bytes held in buffer_
  std::size_t capacity_;
  std::uint64_t appended_ = 0;
  std::uint64_t writeBackEvery_ = 0;
  std::uint64_t sinceWriteBack_ = 0;  // bytes written since the last start
  Status status_;

  Status WriteOut(const void* data, std::size_t n);
};

// A read buffer over a File, for sequential passes.
class BufferedReader {
 public:
  explicit BufferedReader(File& file, std::size_t capacity = 1 << 16);
  // Reads up to n bytes; returns the count delivered (short only at the end
  // of the file or on an error, see Failed()).
  std::size_t Read(void* data, std::size_t n);
  // Skips n bytes; returns the count skipped.
  std::uint64_t Skip(std::uint64_t n);
  // The next n bytes (at most the capacity) in the buffer, without copying
  // them: points `data` at them and returns how many there are, fewer than n
  // only at the end of the file or on an error (see Failed()). They stay
  // valid and unread until the next call of any reading operation; Consume
  // moves past them.
  std::size_t Peek(const unsigned char** data, std::size_t n);
  // Moves past n bytes that Peek delivered (at most those).
  void Consume(std::size_t n);
  bool Failed() const { return !status_.Ok(); }
  // The failed read (success while there is none).
  const Status& Failure() const { return status_; }

 private:
  bool Fill();
  File& file_;
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  Status status_;
  bool eof_ = false;
};

// Reads a whole file into `out`.
Status ReadWholeFile(const std::string& path, std::string& out);

}  // namespace platform
