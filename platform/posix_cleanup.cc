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

constexpr int kSlots = 16;
std::atomic<char*> temporaryFiles[kSlots];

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
  char* copy = new char[path.size() + 1];
  std::memcpy(copy, path.c_str(), path.size() + 1);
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

void RememberTerminal(int fd, const struct termios& settings) {
  terminalFd = fd;
  terminalSettings = settings;
  terminalSaved.store(true);
}

void ForgetTerminal() { terminalSaved.store(false); }

void NoteTerminalLineOpen(bool open) { terminalLineOpen.store(open); }

bool TerminalLineOpen() { return terminalLineOpen.load(); }

}  // namespace platform
