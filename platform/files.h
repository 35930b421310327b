// Files: unbuffered handles, buffered writers and a fault hook for tests.
//
// This layer is the only code that talks to the operating system about
// files. Every operation reports failure through its result; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The operations a test can make fail. The hook is asked before the real
// call; when it answers true the operation fails as if the disk were full
// (writes, syncs) or the file system refused it (the rest).
enum class FileOp { Create, Write, Sync, Rename, Delete };
using FaultHook = std::function<bool(FileOp op, const std::string& path)>;

// Installs the hook (an empty function removes it). Tests only.
void SetFaultHook(FaultHook hook);

// Convenience hook: fail the n-th write (1-based) of any file whose path
// ends with `suffix` (empty suffix: any file), and every later one.
void FailWritesFrom(long n, const std::string& suffix = std::string());
void ClearFaults();
// Asks the hook; used by the platform layer before each such operation.
bool FaultInjected(FileOp op, const std::string& path);

enum class OpenMode { ReadOnly, ReadWrite };

// A move-only file handle. Reads and writes move the file position.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file.
  static File Open(const std::string& path, OpenMode mode);
  // Creates the file, or empties an existing one, for reading and writing.
  static File Create(const std::string& path);
  // Creates a new file for reading and writing; fails if the name exists in
  // any form (a symbolic link is never followed).
  static File CreateExclusive(const std::string& path);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  // Reads up to n bytes; returns the count read (0 at the end), -1 on error.
  // Retries short reads until n bytes or the end of the file.
  long Read(void* buffer, std::size_t n);
  // Writes all n bytes; false when any byte could not be written.
  bool Write(const void* buffer, std::size_t n);
  bool Seek(std::uint64_t position);
  std::int64_t Tell() const;
  std::int64_t Size() const;
  // Flushes the file's data to the disk.
  bool Sync();
  // Gives this file the permission bits of `other` (both open), so that a
  // file written to replace another keeps its access rights.
  bool CopyModeFrom(const File& other);
  // Closes the handle; false when the close reported an error.
  bool Close();

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

// A write buffer over a File: appends are collected and written in large
// pieces. The first failed write is remembered; Ok() reports it.
class BufferedWriter {
 public:
  explicit BufferedWriter(File& file, std::size_t capacity = 1 << 16);
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  bool Append(const void* data, std::size_t n);
  bool AppendU16(std::uint16_t value);
  bool AppendU32(std::uint32_t value);
  // Writes what is buffered to the file (not to the disk: see File::Sync).
  bool Flush();
  bool Ok() const { return ok_; }
  // Bytes appended so far, flushed or not, counted from construction.
  std::uint64_t Appended() const { return appended_; }

 private:
  File& file_;
  std::string buffer_;
  std::size_t capacity_;
  std::uint64_t appended_ = 0;
  bool ok_ = true;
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
  bool Failed() const { return failed_; }

 private:
  bool Fill();
  File& file_;
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;
  bool eof_ = false;
};

// Reads a whole file into `out`; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

// Little-endian helpers for bytes taken from or put into files.
inline std::uint16_t LoadU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void StoreU16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void StoreU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace platform
