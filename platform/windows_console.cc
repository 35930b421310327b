// The standard console on Windows.
//
// A console is told from a pipe, a file or NUL by GetConsoleMode (the C
// library's _isatty is also true for NUL). Text for a console goes out with
// WriteConsoleW, UTF-8 turned into UTF-16, so that the shades and any other
// non-ASCII text show as they should whatever the console's code page (a
// byte that is not part of valid UTF-8 shows as that code page shows it);
// everything else gets the bytes exactly (standard output is in binary
// mode: windows_program_start.cc). A key from the console is read raw with ReadConsoleInputW: no line
// editing, no echo, Ctrl-C still a control event for the clean-up.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/cleanup.h"
#include "platform/console.h"
#include "platform/windows_cleanup_gate.h"
#include "platform/windows_console_state.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

bool IsConsoleHandle(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// Both handles name one file the same way (same volume, same file index).
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// Both handles are the one object (2>&1 duplicates the handle), a pipe
// included. CompareObjectHandles comes with Windows 10: looked up, and
// taken as false where it is missing.
bool SameObject(HANDLE a, HANDLE b) {
  using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
  HMODULE module = ::GetModuleHandleW(L"kernelbase.dll");
  if (module == nullptr) return false;
  auto compare = reinterpret_cast<Compare>(reinterpret_cast<void*>(::GetProcAddress(module, "CompareObjectHandles")));
  return compare != nullptr && compare(a, b) != FALSE;
}

// Standard error is the very file or pipe of standard output (2>&1), where
// a copy of a prompt would only repeat it. Asked once: neither changes while
// the program runs.
bool ErrorGoesWithOutput() {
  static const bool same = [] {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || out == nullptr || err == nullptr) return false;
    return out == err || SameObject(out, err) || SameFile(out, err);
  }();
  return same;
}

// The first failure of standard output, kept for the message at exit.
bool outputFailed = false;
std::string outputReason;

void NoteOutputFailure(const std::string& reason) {
  if (outputFailed) return;
  outputFailed = true;
  outputReason = reason;
}

// Called right after a C library write or flush failed. Its errno is the
// library's own mapping of the system's error (a pipe nobody reads gives
// "Invalid argument"): the reason is the system's code, which the failed
// WriteFile left.
void NoteStreamFailure() {
  const DWORD code = ::GetLastError();
  if (code != ERROR_SUCCESS) {
    NoteOutputFailure(SystemErrorText(code));
    return;
  }
  const int error = errno != 0 ? errno : EIO;
  NoteOutputFailure(std::strerror(error));
}

class StandardConsoleImpl : public Console {
 public:
  bool Write(const std::string& text) override {
    if (text.empty()) return !outputFailed;
    if (IsTerminal()) {
      // The control handler may run between any two steps: the line counts
      // as open before text that leaves it open goes out, and as ended only
      // once a line end has gone out. Nothing goes out after its line end.
      CleanupGateStep step;
      const bool endsLine = text.back() == '\n';
      if (!endsLine) NoteTerminalLineOpen(true);
      WriteToConsole(STD_OUTPUT_HANDLE, text, pendingOutput_);
      if (endsLine) NoteTerminalLineOpen(false);
    } else if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
      NoteStreamFailure();
    }
    return !outputFailed;
  }

  bool WritePrompt(const std::string& text) override {
    bool written = Write(text);
    if (!IsTerminal() && IsConsoleHandle(STD_INPUT_HANDLE)) {
      CleanupGateStep step;
      if (IsConsoleHandle(STD_ERROR_HANDLE)) {
        std::string pending;
        WriteToConsole(STD_ERROR_HANDLE, text, pending);
      } else if (!ErrorGoesWithOutput()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
      }
    }
    return written;
  }

  void Flush() override {
    if (!IsTerminal() && std::fflush(stdout) != 0) NoteStreamFailure();
  }

  // Standard output does not change while the program runs: ask once.
  bool IsTerminal() const override {
    static const bool terminal = IsConsoleHandle(STD_OUTPUT_HANDLE);
    return terminal;
  }
  // A console shows UTF-16, into which every UTF-8 text is turned.
  bool IsUtf8Terminal() const override { return IsTerminal(); }

  // Standard error, on a console as text like standard output.
  static bool WriteError(const std::string& text) {
    if (!IsConsoleHandle(STD_ERROR_HANDLE))
      return std::fwrite(text.data(), 1, text.size(), stderr) == text.size() && std::fflush(stderr) == 0;
    static std::string pending;
    return WriteToConsole(STD_ERROR_HANDLE, text, pending);
  }

  int ReadKey() override {
    Flush();
    if (IsConsoleHandle(STD_INPUT_HANDLE)) return ReadConsoleKey();
    int c = std::fgetc(stdin);
    if (c == EOF) return kEndOfInput;
    return (c == '\r' || c == '\n') ? kKeyEnter : c;
  }

 private:
  // Writes UTF-8 text to a console; an incomplete sequence at the end waits
  // in `pending` for the rest. False when the console refused it.
  static bool WriteToConsole(DWORD which, const std::string& text, std::string& pending) {
    std::string bytes = pending + text;
    std::size_t complete = bytes.size();
    // The last sequence starts at the last byte that is not a continuation
    // byte (10xxxxxx); it is complete when its lead byte's length fits.
    std::size_t start = complete;
    while (start > 0 && complete - start < 3 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
      unsigned char lead = static_cast<unsigned char>(bytes[start - 1]);
      std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (complete - (start - 1) < length) complete = start - 1;
    }
    pending = bytes.substr(complete);
    std::wstring wide = ConsoleWiden(bytes.substr(0, complete), ::GetConsoleOutputCP());
    HANDLE out = ::GetStdHandle(which);
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD put = 0;
      if (!::WriteConsoleW(out, wide.data() + done, static_cast<DWORD>(wide.size() - done), &put, nullptr) ||
          put == 0) {
        if (which == STD_OUTPUT_HANDLE) NoteOutputFailure(SystemErrorText(::GetLastError()));
        return false;
      }
      done += put;
    }
    return true;
  }

  static bool IsModifierKey(WORD key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL || key == VK_LWIN ||
           key == VK_RWIN || key == VK_NUMLOCK || key == VK_SCROLL;
  }

  static int ReadConsoleKey() {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (!::GetConsoleMode(in, &saved)) return kEndOfInput;
    // No line editing and no echo; processed input stays on, so that Ctrl-C
    // reaches the control handler and not this read.
    DWORD raw = (saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT;
    RememberConsoleMode(in, saved);
    ::SetConsoleMode(in, raw);
    int key = kEndOfInput;
    for (;;) {
      INPUT_RECORD record;
      DWORD got = 0;
      if (!::ReadConsoleInputW(in, &record, 1, &got) || got == 0) break;
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
      if (IsModifierKey(event.wVirtualKeyCode)) continue;
      // Esc by its key code: some consoles give it no character.
      if (event.wVirtualKeyCode == VK_ESCAPE) {
        key = kKeyEscape;
      } else if (event.wVirtualKeyCode == VK_RETURN) {
        key = kKeyEnter;
      } else {
        wchar_t c = event.uChar.UnicodeChar;
        // A key without a character (an arrow, a function key) still counts
        // as a key press; its value only has to differ from Enter and Esc.
        key = c == 0 ? 0 : c < 256 ? static_cast<int>(c) : '?';
        if (key == '\r' || key == '\n') key = kKeyEnter;
      }
      break;
    }
    // The rest of what the key sent (its release, a repeat) must not answer a
    // later prompt.
    ::FlushConsoleInputBuffer(in);
    ::SetConsoleMode(in, saved);
    ForgetConsoleMode();
    return key;
  }

  std::string pendingOutput_;
};

}  // namespace

Console& StandardConsole() {
  static StandardConsoleImpl console;
  return console;
}

bool WriteStandardError(const std::string& text) { return StandardConsoleImpl::WriteError(text); }

int FinishStandardOutput(const char* program, int status) {
  // From here on a control event finds the run complete.
  NoteRunFinished();
  // A program may write through std::cout, with a buffer of its own.
  std::cout.flush();
  if (std::cout.fail()) NoteStreamFailure();
  if (TerminalLineOpen()) {
    StandardConsole().Write("\n");
    NoteTerminalLineOpen(false);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) NoteStreamFailure();
  if (!outputFailed) return status;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, outputReason.c_str());
  return status != 0 ? status : 1;
}

}  // namespace platform
