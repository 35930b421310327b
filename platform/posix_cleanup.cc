// Clean-up on POSIX systems: signal handlers.
#include "platform/cleanup.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/posix_cleanup.h"
#include "platform/posix_terminal_state.h"

namespace platform {

namespace {

constexpr int kSlots = 32;
std::atomic<char*> temporaryFiles[kSlots];

// A target of a replacement under way and its backup (nullptr: the target
// did not exist before).
struct ReplacedFile {
  char* target;
  char* backup;
};
std::atomic<ReplacedFile*> replacedFiles[kSlots];
// Set once every new file is in place and on the disk.
std::atomic<bool> keepReplaced{false};

char* CopyOf(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void Free(ReplacedFile* file) {
  delete[] file->target;
  delete[] file->backup;
  delete file;
}

// SIGPIPE too: a reader of standard output that goes away (`tallygen DB |
// head`) stops the program as surely as an interruption.
constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

sigset_t CaughtSignals() {
  sigset_t caught;
  sigemptyset(&caught);
  for (int sig : kCaughtSignals) sigaddset(&caught, sig);
  return caught;
}

// Holds the caught signals back while the registry changes: a signal that
// comes meanwhile waits, and its handler then finds every slot either empty
// or holding a whole path, never one being freed. The programs run on one
// thread, so the mask of this thread is the one that matters.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t caught = CaughtSignals();
    ::sigprocmask(SIG_BLOCK, &caught, &before_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Puts the old files back, or, past the point of keeping the new ones,
// removes the backups. A backup that is not there yet (its target not yet
// moved aside) makes the rename fail, which leaves the target as it was.
void UndoReplacement() {
  const bool keep = keepReplaced.load();
  for (auto& slot : replacedFiles) {
    ReplacedFile* file = slot.load();
    if (file == nullptr) continue;
    if (keep) {
      if (file->backup != nullptr) ::unlink(file->backup);
    } else if (file->backup != nullptr) {
      ::rename(file->backup, file->target);
    } else {
      ::unlink(file->target);
    }
  }
}

std::atomic<bool> terminalSaved{false};
int terminalFd = -1;
struct termios terminalSettings;
std::atomic<bool> terminalLineOpen{false};

void CleanUp() {
  for (auto& slot : temporaryFiles) {
    char* path = slot.load();
    if (path != nullptr) ::unlink(path);
  }
  UndoReplacement();
  if (terminalSaved.load()) ::tcsetattr(terminalFd, TCSANOW, &terminalSettings);
  if (terminalLineOpen.load()) {
    ssize_t written = ::write(STDOUT_FILENO, "\n", 1);
    static_cast<void>(written);  // nothing more can be done at this point
  }
}

void OnSignal(int sig) {
  CleanUp();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void CleanUpBeforeExit() { CleanUp(); }

void InstallSignalCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kCaughtSignals) {
    // A signal the program was started with ignored (nohup, a background
    // job, a parent that wants EPIPE instead of SIGPIPE) stays ignored.
    struct sigaction before;
    if (::sigaction(sig, nullptr, &before) == 0 && (before.sa_flags & SA_SIGINFO) == 0 &&
        before.sa_handler == SIG_IGN)
      continue;
    ::sigaction(sig, &action, nullptr);
  }
}

bool RegisterTemporaryFile(const std::string& path) {
  char* copy = CopyOf(path);
  SignalsHeld held;
  for (auto& slot : temporaryFiles) {
    char* expected = nullptr;
    if (slot.compare_exchange_strong(expected, copy)) return true;
  }
  delete[] copy;
  return false;
}

void ForgetTemporaryFile(const std::string& path) {
  SignalsHeld held;
  for (auto& slot : temporaryFiles) {
    char* current = slot.load();
    if (current != nullptr && path == current) {
      slot.store(nullptr);
      delete[] current;
      return;
    }
  }
}

bool RegisterReplacedFile(const std::string& target, const std::string& backup) {
  ReplacedFile* file = new ReplacedFile{CopyOf(target), backup.empty() ? nullptr : CopyOf(backup)};
  SignalsHeld held;
  for (auto& slot : replacedFiles) {
    ReplacedFile* expected = nullptr;
    if (slot.compare_exchange_strong(expected, file)) return true;
  }
  Free(file);
  return false;
}

void KeepReplacedFiles() { keepReplaced.store(true); }

void ForgetReplacedFiles() {
  SignalsHeld held;
  for (auto& slot : replacedFiles) {
    ReplacedFile* file = slot.exchange(nullptr);
    if (file != nullptr) Free(file);
  }
  keepReplaced.store(false);
}

void RememberTerminal(int fd, const struct termios& settings) {
  terminalFd = fd;
  terminalSettings = settings;
  terminalSaved.store(true);
}

void ForgetTerminal() { terminalSaved.store(false); }

void NoteTerminalLineOpen(bool open) { terminalLineOpen.store(open); }

bool TerminalLineOpen() { return terminalLineOpen.load(); }

}  // namespace platform
