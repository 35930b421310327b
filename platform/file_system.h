// The file system behind one interface.
//
// Every file operation of the programs goes through a FileSystem: the real
// one talks to the operating system, a test can install one that fails
// chosen operations. Each operation returns a Status that carries the reason
// of a failure; nothing throws and no caller reads the system's error state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

enum class OpenMode { ReadOnly, ReadWrite };

// What a path names, its links followed.
enum class FileKind { Missing, Regular, Directory, Other };

struct FileInfo {
  FileKind kind = FileKind::Missing;
  bool isLink = false;    // the path itself is a symbolic link (which may dangle)
  std::uint64_t size = 0; // bytes, for a regular file
  std::int64_t modified = 0;  // last modification, seconds since 1970 (UTC)
};

// The bytes of a file mapped read-only into memory; the mapping is undone
// when it is destroyed. It stays valid after its file is closed.
class FileMapping {
 public:
  virtual ~FileMapping() = default;
  std::string_view Bytes() const { return bytes_; }

 protected:
  std::string_view bytes_;
};

// An open file. Reads and writes move the file position. Destroying a handle
// closes it (use Close to learn whether the close succeeded).
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  // Reads up to n bytes into buffer; `got` is the count read, short only at
  // the end of the file or on a failure (then what was read is kept).
  virtual Status Read(void* buffer, std::size_t n, std::size_t& got) = 0;
  // Writes all n bytes.
  virtual Status Write(const void* buffer, std::size_t n) = 0;
  virtual Status Seek(std::uint64_t position) = 0;
  virtual Status Size(std::uint64_t& size) = 0;
  // Puts the file's data on the disk.
  virtual Status Sync() = 0;
  // Starts putting the data written so far on the disk and returns without
  // waiting for it, so that the writes of a long copy go to the disk while
  // it runs and the Sync at its end has little left to wait for. Only a
  // hint: it makes nothing durable, and where the system has no such call
  // it does nothing.
  virtual Status StartWriteBack() = 0;
  // The access rights of the file, in the system's own encoding, and their
  // transfer to another file of the same system.
  virtual Status Permissions(std::uint32_t& bits) = 0;
  virtual Status SetPermissions(std::uint32_t bits) = 0;
  // The user and group that own the file, in the system's own numbers, and
  // their change. Where a file carries no such pair (Windows, where a new
  // file belongs to its creator) Owner gives 0 and 0 and SetOwner does
  // nothing.
  virtual Status Owner(std::uint32_t& user, std::uint32_t& group) = 0;
  virtual Status SetOwner(std::uint32_t user, std::uint32_t group) = 0;
  virtual Status Close() = 0;
  // Maps the first `size` bytes (at least 1, at most the file's size)
  // read-only. A handle that cannot map (a pipe, a file system that maps
  // nothing, a test's own handle) refuses, and the caller reads instead.
  // Should the file be cut short while the mapping lasts, a read of the lost
  // bytes ends the process: `cutMessage` and a line end go to standard
  // error, and the exit status is 1 (on Windows the system refuses to cut a
  // mapped file, so this cannot happen there).
  virtual Status MapReadOnly(std::uint64_t size, const std::string& cutMessage,
                             std::unique_ptr<FileMapping>& mapping) {
    static_cast<void>(size);
    static_cast<void>(cutMessage);
    mapping.reset();
    return Status::Failure("the file cannot be mapped");
  }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing regular file (a directory is refused).
  virtual Status Open(const std::string& path, OpenMode mode, std::unique_ptr<FileHandle>& file) = 0;
  // Creates the file, or empties an existing one, for reading and writing.
  virtual Status Create(const std::string& path, std::unique_ptr<FileHandle>& file) = 0;
  // Creates a new file for reading and writing; fails when the name exists
  // in any form (a symbolic link is never followed).
  virtual Status CreateExclusive(const std::string& path, std::unique_ptr<FileHandle>& file) = 0;
  // Renames `from` to `to`, replacing `to` atomically when it exists.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status Delete(const std::string& path) = 0;
  // Creates a directory (fails when the name exists); removes an empty one.
  virtual Status MakeDirectory(const std::string& path) = 0;
  virtual Status RemoveDirectory(const std::string& path) = 0;
  // Puts a directory's entries (after a rename) on the disk.
  virtual Status SyncDirectory(const std::string& dir) = 0;
  // Bytes available to this user on the file system that holds `dir`.
  virtual Status FreeSpace(const std::string& dir, std::uint64_t& bytes) = 0;
  // The names in a directory, in directory order, without "." and "..".
  virtual Status ListDirectory(const std::string& dir, std::vector<std::string>& names) = 0;
  // What the path names; a path that does not exist is a success with kind
  // Missing.
  virtual Status Stat(const std::string& path, FileInfo& info) = 0;
  // Whether this user may open the path in `mode`.
  virtual Status CheckAccess(const std::string& path, OpenMode mode) = 0;
  virtual Status CurrentDirectory(std::string& dir) = 0;
  // The absolute path of what `path` names, every symbolic link resolved;
  // fails when it leads to nothing.
  virtual Status ResolvedPath(const std::string& path, std::string& resolved) = 0;
};

// The operating system's file system.
FileSystem& RealFileSystem();

// The file system in use: the real one unless another was installed.
FileSystem& Files();

// Installs `files` as the one in use (nullptr: the real one) and returns the
// one that was in use before. Programs install the real one at start; tests
// install a fault-injecting one over it.
FileSystem* InstallFileSystem(FileSystem* files);

}  // namespace platform
