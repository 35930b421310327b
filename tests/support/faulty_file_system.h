// A file system that fails chosen operations, for tests and fuzzers.
//
// A ScopedFaultHook installs, for its lifetime, a file system over the one in
// use that asks a hook before each operation and fails the operation when
// the hook answers true: writes and syncs as if the disk were full, the rest
// as if the file system refused them. Everything else passes through. The
// hook covers the files opened in its scope (install it before the code
// under test opens its files); it is gone when the scope ends, also when an
// assertion fails inside it, and files opened under it then work normally.
// Scopes nest: an inner hook is asked before the outer one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace platform {

// The operations a hook can make fail. Create covers plain and exclusive
// creation of a file and the creation of a directory, Delete the removal of
// either, Sync the sync of a file and of a directory, Permissions the change
// of a file's access rights or of its owner, WriteBack the start of a file's
// write-back (a hint, whose failure its callers ignore).
enum class FileOp { Open, Create, Read, Write, Sync, Permissions, Rename, Delete, WriteBack };

// Asked with the operation and the path it works on: the file for opens,
// creations, reads, writes, syncs and permission changes, the directory for
// a directory sync, the new name for a rename. True makes it fail.
using FaultHook = std::function<bool(FileOp op, const std::string& path)>;

class [[nodiscard]] ScopedFaultHook {
 public:
  explicit ScopedFaultHook(FaultHook hook);
  ~ScopedFaultHook();
  ScopedFaultHook(const ScopedFaultHook&) = delete;
  ScopedFaultHook& operator=(const ScopedFaultHook&) = delete;

  // The files opened through the hook's file system that are still open.
  long OpenFiles() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<FileSystem> files_;
  FileSystem* previous_;
};

// The hook that fails the n-th (1-based) operation `op` on a path ending in
// `suffix` (empty: any path), and every later one: a full disk stays full.
FaultHook FailingFrom(FileOp op, long n, const std::string& suffix = std::string());

// FailingFrom installed for the caller's scope:
//   auto fault = platform::FailOperationsFrom(platform::FileOp::Write, 2, ".NDX");
ScopedFaultHook FailOperationsFrom(FileOp op, long n, const std::string& suffix = std::string());

// The reasons an injected failure reports.
constexpr char kInjectedDiskFull[] = "No space left on device";
constexpr char kInjectedRefusal[] = "Permission denied";

}  // namespace platform
