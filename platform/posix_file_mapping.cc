// Read-only mappings on POSIX systems, guarded against a file cut short.
//
// Bytes of a mapped file that another process cuts off stop existing: a
// read of them raises SIGBUS, which would end the process without a word.
// A handler turns that into a message and exit status 1, as for any file
// that cannot be read, after the clean-up a stop from outside would do (a
// program writing files from what it maps leaves no temporary file). Other bus errors go on to the handler that was there
// before.
#include "platform/posix_file_mapping.h"

#include "platform/posix_cleanup.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// The bytes of one mapping and what to say when a read of them fails.
struct GuardedRange {
  std::uintptr_t begin;
  std::uintptr_t end;
  char* message;  // with its line end
  std::size_t messageLength;
};

constexpr int kSlots = 16;
std::atomic<GuardedRange*> guardedRanges[kSlots];
struct sigaction previousAction;

void OnBusError(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (auto& slot : guardedRanges) {
    const GuardedRange* range = slot.load();
    if (range == nullptr || at < range->begin || at >= range->end) continue;
    CleanUpBeforeExit();
    ssize_t written = ::write(STDERR_FILENO, range->message, range->messageLength);
    static_cast<void>(written);  // nothing more can be done at this point
    ::_exit(1);
  }
  // Not a mapped file's: what would have happened without this handler.
  if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
    previousAction.sa_sigaction(sig, info, context);
    return;
  }
  ::sigaction(sig, &previousAction, nullptr);
  // A fault raised by an instruction comes again when it is retried; one
  // sent by another process is sent again.
  if (info->si_code <= 0) ::raise(sig);
}

// Installs the handler unless it is the one in place; the one it replaces is
// kept to pass other bus errors on to.
void InstallBusErrorHandler() {
  struct sigaction current;
  if (::sigaction(SIGBUS, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0 &&
      current.sa_sigaction == OnBusError)
    return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previousAction);
}

// Registers the range; false when every slot is taken.
bool Guard(GuardedRange* range) {
  for (auto& slot : guardedRanges) {
    GuardedRange* expected = nullptr;
    if (slot.compare_exchange_strong(expected, range)) return true;
  }
  return false;
}

void Unguard(GuardedRange* range) {
  for (auto& slot : guardedRanges) {
    GuardedRange* expected = range;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

class PosixMapping : public FileMapping {
 public:
  PosixMapping(void* base, std::size_t size, const std::string& cutMessage) : base_(base), size_(size) {
    bytes_ = std::string_view(static_cast<const char*>(base), size);
    message_ = cutMessage + '\n';
    range_.begin = reinterpret_cast<std::uintptr_t>(base);
    range_.end = range_.begin + size;
    range_.message = &message_[0];
    range_.messageLength = message_.size();
  }
  ~PosixMapping() override {
    Unguard(&range_);
    ::munmap(base_, size_);
  }
  PosixMapping(const PosixMapping&) = delete;
  PosixMapping& operator=(const PosixMapping&) = delete;

  bool Guarded() { return Guard(&range_); }

 private:
  void* base_;
  std::size_t size_;
  std::string message_;
  GuardedRange range_;
};

}  // namespace

Status MapDescriptor(int fd, std::uint64_t size, const std::string& cutMessage, std::unique_ptr<FileMapping>& mapping) {
  mapping.reset();
  InstallBusErrorHandler();
  const std::size_t length = static_cast<std::size_t>(size);
  void* base = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return Status::Failure(std::strerror(errno != 0 ? errno : EIO));
  auto mapped = std::make_unique<PosixMapping>(base, length, cutMessage);
  // Unguarded it would not be safe to read: then the caller reads instead.
  if (!mapped->Guarded()) return Status::Failure("too many files mapped");
  mapping = std::move(mapped);
  return Status();
}

}  // namespace platform
