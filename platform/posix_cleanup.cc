// Clean-up on POSIX systems: signal handlers.
#include "platform/cleanup.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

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

std::vector<ReplacedFile*>& RetiredReplacements() {
  static std::vector<ReplacedFile*>* retired = new std::vector<ReplacedFile*>();
  return *retired;
}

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

// Paths that were forgotten; see ForgetTemporaryFile.
std::vector<char*>& RetiredPaths() {
  static std::vector<char*>* retired = new std::vector<char*>();
  return *retired;
}

std::atomic<bool> terminalSaved{false};
int terminalFd = -1;
struct termios terminalSettings;
std::atomic<bool> terminalLineOpen{false};

void OnSignal(int sig) {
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
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void InstallSignalCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &action, nullptr);
}

bool RegisterTemporaryFile(const std::string& path) {
  char* copy = CopyOf(path);
  for (auto& slot : temporaryFiles) {
    char* expected = nullptr;
    if (slot.compare_exchange_strong(expected, copy)) return true;
  }
  delete[] copy;
  return false;
}

void ForgetTemporaryFile(const std::string& path) {
  for (auto& slot : temporaryFiles) {
    char* current = slot.load();
    if (current != nullptr && path == current) {
      slot.store(nullptr);
      // Left allocated: a signal handler may be reading it right now. Kept
      // reachable so that leak checkers do not report it.
      RetiredPaths().push_back(current);
      return;
    }
  }
}

bool RegisterReplacedFile(const std::string& target, const std::string& backup) {
  ReplacedFile* file = new ReplacedFile{CopyOf(target), backup.empty() ? nullptr : CopyOf(backup)};
  for (auto& slot : replacedFiles) {
    ReplacedFile* expected = nullptr;
    if (slot.compare_exchange_strong(expected, file)) return true;
  }
  delete[] file->target;
  delete[] file->backup;
  delete file;
  return false;
}

void KeepReplacedFiles() { keepReplaced.store(true); }

void ForgetReplacedFiles() {
  for (auto& slot : replacedFiles) {
    ReplacedFile* file = slot.exchange(nullptr);
    // Left allocated, as the forgotten temporary files are.
    if (file != nullptr) RetiredReplacements().push_back(file);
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
