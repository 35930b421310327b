/*
 * Puts a layer over the file system in use that asks a test's hook before an operation and, on a
 * yes, returns an injected failure without calling the layer below. The scope object, its file
 * system and the handles it opens share one State, so a handle stays usable after the scope is
 * gone. Handles from successful opens and creations are wrapped, which carries the hook on to the
 * reads, writes and syncs of an open file. Construction installs the layer and destruction puts
 * the previous one back, so nested scopes have to end in reverse order.
 */
#include "tests/support/faulty_file_system.h"

#include <atomic>
#include <utility>

namespace platform {

// Owned jointly through shared_ptr. The file system and the handles see it as const, which is why
// the counter is mutable.
struct ScopedFaultHook::State {
  FaultHook hook;
  bool active = true;
  // Handles opened under the hook and not yet closed.
  mutable std::atomic<long> openFiles{0};

  // The failure to report when the hook wants `op` to fail, else success.
  Status Ask(FileOp op, const std::string& path) const {
    // The order matters: calling an empty std::function would throw, and a hook that counts its
    // calls must not be asked once the scope is over. Status() is a success and tests as true.
    if (!active || !hook || !hook(op, path)) return Status();
    return Status::Failure(op == FileOp::Write || op == FileOp::Sync ? kInjectedDiskFull : kInjectedRefusal);
  }
};

namespace {

using State = ScopedFaultHook::State;

class FaultyFile : public FileHandle {
 public:
  FaultyFile(std::shared_ptr<const State> state, std::unique_ptr<FileHandle> inner, std::string path)
      : state_(std::move(state)), inner_(std::move(inner)), path_(std::move(path)) {
    // Runs only for handles that were really opened, since Wrap builds this object after a
    // success.
    ++state_->openFiles;
  }
  // Covers handles that are dropped without a call to Close.
  ~FaultyFile() override { NoteClosed(); }

  Status Read(void* buffer, std::size_t n, std::size_t& got) override {
    // Set before the hook is asked, so that a refused read reports no bytes.
    got = 0;
    // In spite of its name, `fault` tests true when the hook lets the operation go on; the same
    // pattern is used throughout.
    Status fault = state_->Ask(FileOp::Read, path_);
    return fault ? inner_->Read(buffer, n, got) : fault;
  }
  Status Write(const void* buffer, std::size_t n) override {
    // A refused write passes nothing on, so the file below keeps its contents; partial writes are
    // not simulated.
    Status fault = state_->Ask(FileOp::Write, path_);
    return fault ? inner_->Write(buffer, n) : fault;
  }
  Status Seek(std::uint64_t position) override { return inner_->Seek(position); }
  Status Size(std::uint64_t& size) override { return inner_->Size(size); }
  Status Sync() override {
    Status fault = state_->Ask(FileOp::Sync, path_);
    return fault ? inner_->Sync() : fault;
  }
  Status StartWriteBack() override {
    Status fault = state_->Ask(FileOp::WriteBack, path_);
    return fault ? inner_->StartWriteBack() : fault;
  }
  Status Permissions(std::uint32_t& bits) override { return inner_->Permissions(bits); }
  Status SetPermissions(std::uint32_t bits) override {
    Status fault = state_->Ask(FileOp::Permissions, path_);
    return fault ? inner_->SetPermissions(bits) : fault;
  }
  Status Owner(std::uint32_t& user, std::uint32_t& group) override { return inner_->Owner(user, group); }
  Status SetOwner(std::uint32_t user, std::uint32_t group) override {
    Status fault = state_->Ask(FileOp::Permissions, path_);
    return fault ? inner_->SetOwner(user, group) : fault;
  }
  Status Close() override {
    // Counted as closed even if the close below reports a failure.
    NoteClosed();
    return inner_->Close();
  }

 private:
  // Close is normally followed by the destructor, so the flag keeps one handle from being
  // subtracted twice.
  void NoteClosed() {
    if (!closed_) --state_->openFiles;
    closed_ = true;
  }

  bool closed_ = false;
  std::shared_ptr<const State> state_;
  std::unique_ptr<FileHandle> inner_;
  std::string path_;
};

class FaultyFileSystem : public FileSystem {
 public:
  FaultyFileSystem(std::shared_ptr<const State> state, FileSystem& inner) : state_(std::move(state)), inner_(inner) {}

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<FileHandle>& file) override {
    Status fault = state_->Ask(FileOp::Open, path);
    // The inner open is an argument of Wrap, so it has finished and filled `file` before the body
    // of Wrap looks at it.
    return fault ? Wrap(inner_.Open(path, mode, file), path, file) : fault;
  }
  Status Create(const std::string& path, std::unique_ptr<FileHandle>& file) override {
    Status fault = state_->Ask(FileOp::Create, path);
    return fault ? Wrap(inner_.Create(path, file), path, file) : fault;
  }
  Status CreateExclusive(const std::string& path, std::unique_ptr<FileHandle>& file) override {
    Status fault = state_->Ask(FileOp::Create, path);
    return fault ? Wrap(inner_.CreateExclusive(path, file), path, file) : fault;
  }
  Status Rename(const std::string& from, const std::string& to) override {
    Status fault = state_->Ask(FileOp::Rename, to);
    return fault ? inner_.Rename(from, to) : fault;
  }
  Status Delete(const std::string& path) override {
    Status fault = state_->Ask(FileOp::Delete, path);
    return fault ? inner_.Delete(path) : fault;
  }
  Status MakeDirectory(const std::string& path) override {
    Status fault = state_->Ask(FileOp::Create, path);
    return fault ? inner_.MakeDirectory(path) : fault;
  }
  Status RemoveDirectory(const std::string& path) override {
    Status fault = state_->Ask(FileOp::Delete, path);
    return fault ? inner_.RemoveDirectory(path) : fault;
  }
  Status SyncDirectory(const std::string& dir) override {
    Status fault = state_->Ask(FileOp::Sync, dir);
    return fault ? inner_.SyncDirectory(dir) : fault;
  }
  Status FreeSpace(const std::string& dir, std::uint64_t& bytes) override { return inner_.FreeSpace(dir, bytes); }
  Status ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    return inner_.ListDirectory(dir, names);
  }
  Status Stat(const std::string& path, FileInfo& info) override { return inner_.Stat(path, info); }
  Status CheckAccess(const std::string& path, OpenMode mode) override { return inner_.CheckAccess(path, mode); }
  Status CurrentDirectory(std::string& dir) override { return inner_.CurrentDirectory(dir); }
  Status ResolvedPath(const std::string& path, std::string& resolved) override {
    return inner_.ResolvedPath(path, resolved);
  }

 private:
  // Puts the handle of a successful open under the hook.
  Status Wrap(Status status, const std::string& path, std::unique_ptr<FileHandle>& file) {
    // The old handle moves into the wrapper first, then the wrapper takes its place in `file`.
    // After a failure `file` is left as the inner call left it.
    if (status) file = std::make_unique<FaultyFile>(state_, std::move(file), path);
    return status;
  }

  std::shared_ptr<const State> state_;
  FileSystem& inner_;
};

// The size test comes first because the subtraction would wrap around for a tail longer than the
// text. For "A.NDX" and ".NDX" the comparison starts at 5 - 4 = 1.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

ScopedFaultHook::ScopedFaultHook(FaultHook hook) : state_(std::make_shared<State>()) {
  state_->hook = std::move(hook);
  // Files() has to be read before the install below; afterwards it would name this layer itself.
  files_ = std::make_unique<FaultyFileSystem>(state_, Files());
  previous_ = InstallFileSystem(files_.get());
}

ScopedFaultHook::~ScopedFaultHook() {
  // Files opened in the scope may outlive it: they keep the state, which
  // no longer fails anything.
  state_->active = false;
  // files_ is destroyed only after this body, so the installed pointer does not outlive its
  // object.
  InstallFileSystem(previous_);
}

long ScopedFaultHook::OpenFiles() const { return state_->openFiles; }

FaultHook FailingFrom(FileOp op, long n, const std::string& suffix) {
  // std::function may copy the lambda; the shared counter makes all copies count together.
  auto count = std::make_shared<long>(0);
  return [op, n, suffix, count](FileOp actual, const std::string& path) {
    // The count is raised last, so only matching operations advance it. With Write, 2 and ".NDX",
    // the first write to A.NDX gives 1 and passes, a write to B.DBF is not counted, and the second
    // write to A.NDX gives 2 and fails, as do later ones.
    return actual == op && EndsWith(path, suffix) && ++*count >= n;
  };
}

ScopedFaultHook FailOperationsFrom(FileOp op, long n, const std::string& suffix) {
  // The scope can be neither copied nor moved; returning it as a temporary builds it directly in
  // the caller's variable, so the hook is installed once.
  return ScopedFaultHook(FailingFrom(op, n, suffix));
}

}  // namespace platform
