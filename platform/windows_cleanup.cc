// Clean-up on Windows: a console control handler stands in for the signals.
//
// Ctrl-C, Ctrl-Break, closing the console window, logoff and shutdown all
// reach the handler, which runs on a thread of its own: it closes the gate
// of windows_cleanup_gate.h, removes the registered temporary files, undoes
// a replacement of files under way, puts back a console mode left changed by
// a key read, and ends the process with a non-zero status (that of a process
// stopped by Ctrl-C).
#include "platform/cleanup.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/windows_cleanup_gate.h"
#include "platform/windows_console_state.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

constexpr int kSlots = 32;
std::atomic<wchar_t*> temporaryFiles[kSlots];

// A target of a replacement under way and its backup (nullptr: the target
// did not exist before).
struct ReplacedFile {
  wchar_t* target;
  wchar_t* backup;
};
std::atomic<ReplacedFile*> replacedFiles[kSlots];
// Set once every new file is in place and on the disk.
std::atomic<bool> keepReplaced{false};

wchar_t* WideCopyOf(const std::string& path) {
  std::wstring wide = SystemPath(path);
  wchar_t* copy = new wchar_t[wide.size() + 1];
  std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  return copy;
}

void Free(ReplacedFile* file) {
  delete[] file->target;
  delete[] file->backup;
  delete file;
}

// Puts the old files back, or, past the point of keeping the new ones,
// removes the backups. A backup that is not there yet (its target not yet
// moved aside) makes the move fail, which leaves the target as it was.
void UndoReplacement() {
  const bool keep = keepReplaced.load();
  for (auto& slot : replacedFiles) {
    ReplacedFile* file = slot.load();
    if (file == nullptr) continue;
    if (keep) {
      if (file->backup != nullptr) ::DeleteFileW(file->backup);
    } else if (file->backup != nullptr) {
      ::MoveFileExW(file->backup, file->target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    } else {
      ::DeleteFileW(file->target);
    }
  }
}

std::atomic<bool> consoleSaved{false};
std::atomic<bool> terminalLineOpen{false};
HANDLE consoleInput = INVALID_HANDLE_VALUE;
DWORD consoleMode = 0;

// The status of a process ended by Ctrl-C.
constexpr UINT kInterruptedStatus = 0xC000013A;

// Shared by the steps of the program's thread, taken for good by the
// handler. Every change to the registry is such a step, so the handler
// never reads a slot while it changes or a path while it is freed.
SRWLOCK gate = SRWLOCK_INIT;
bool runFinished = false;  // under the gate

BOOL WINAPI OnControl(DWORD) {
  ::AcquireSRWLockExclusive(&gate);
  if (runFinished) {
    // Too late to stop anything: the program ends with its own status.
    ::ReleaseSRWLockExclusive(&gate);
    return TRUE;
  }
  for (auto& slot : temporaryFiles) {
    wchar_t* path = slot.load();
    if (path != nullptr) ::DeleteFileW(path);
  }
  UndoReplacement();
  if (consoleSaved.load()) ::SetConsoleMode(consoleInput, consoleMode);
  if (terminalLineOpen.load()) {
    DWORD put = 0;
    ::WriteConsoleW(::GetStdHandle(STD_OUTPUT_HANDLE), L"\n", 1, &put, nullptr);
  }
  ::ExitProcess(kInterruptedStatus);
  return TRUE;
}

}  // namespace

void InstallSignalCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

CleanupGateStep::CleanupGateStep() { ::AcquireSRWLockShared(&gate); }
CleanupGateStep::~CleanupGateStep() { ::ReleaseSRWLockShared(&gate); }

void NoteRunFinished() {
  CleanupGateStep step;
  runFinished = true;
}

bool RegisterTemporaryFile(const std::string& path) {
  CleanupGateStep step;
  wchar_t* copy = WideCopyOf(path);
  for (auto& slot : temporaryFiles) {
    wchar_t* expected = nullptr;
    if (slot.compare_exchange_strong(expected, copy)) return true;
  }
  delete[] copy;
  return false;
}

void ForgetTemporaryFile(const std::string& path) {
  CleanupGateStep step;
  std::wstring wide = SystemPath(path);
  for (auto& slot : temporaryFiles) {
    wchar_t* current = slot.load();
    if (current != nullptr && wide == current) {
      slot.store(nullptr);
      delete[] current;
      return;
    }
  }
}

bool RegisterReplacedFile(const std::string& target, const std::string& backup) {
  CleanupGateStep step;
  ReplacedFile* file = new ReplacedFile{WideCopyOf(target), backup.empty() ? nullptr : WideCopyOf(backup)};
  for (auto& slot : replacedFiles) {
    ReplacedFile* expected = nullptr;
    if (slot.compare_exchange_strong(expected, file)) return true;
  }
  Free(file);
  return false;
}

void KeepReplacedFiles() {
  CleanupGateStep step;
  keepReplaced.store(true);
}

void ForgetReplacedFiles() {
  CleanupGateStep step;
  for (auto& slot : replacedFiles) {
    ReplacedFile* file = slot.exchange(nullptr);
    if (file != nullptr) Free(file);
  }
  keepReplaced.store(false);
}

void RememberConsoleMode(void* input, unsigned long mode) {
  consoleInput = static_cast<HANDLE>(input);
  consoleMode = mode;
  consoleSaved.store(true);
}

void ForgetConsoleMode() { consoleSaved.store(false); }

void NoteTerminalLineOpen(bool open) { terminalLineOpen.store(open); }
bool TerminalLineOpen() { return terminalLineOpen.load(); }

}  // namespace platform
