// The standard console on POSIX systems.
#include "platform/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "platform/ascii.h"
#include "platform/cleanup.h"
#include "platform/posix_terminal_state.h"

namespace platform {

namespace {

// The character set of the locale as the C library would take it: the
// first of LC_ALL, LC_CTYPE and LANG that is set decides.
bool LocaleIsUtf8() {
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : vars) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string lower(value);
    for (char& c : lower) c = AsciiSmall(c);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

// Standard error is the very file or pipe of standard output (2>&1), where
// a copy of a prompt would only repeat it. Asked once: neither changes while
// the program runs.
bool ErrorGoesWithOutput() {
  static const bool same = [] {
    struct stat out, err;
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 && out.st_dev == err.st_dev &&
           out.st_ino == err.st_ino;
  }();
  return same;
}

// The first failure of standard output, kept for the message at exit.
bool outputFailed = false;
int outputError = 0;

// Taken right after the failed call, before anything can change errno.
void NoteOutputFailure() {
  if (outputFailed) return;
  outputFailed = true;
  outputError = errno != 0 ? errno : EIO;
}

class StandardConsoleImpl : public Console {
 public:
  bool Write(const std::string& text) override {
    if (text.empty()) return !outputFailed;
    // A signal may end the program between any two steps here: the line
    // counts as open before text that leaves it open goes out, and as ended
    // only once a line end has gone out.
    const bool endsLine = text.back() == '\n';
    if (IsTerminal() && !endsLine) NoteTerminalLineOpen(true);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) NoteOutputFailure();
    if (IsTerminal()) {
      if (std::fflush(stdout) != 0) NoteOutputFailure();
      if (endsLine) NoteTerminalLineOpen(false);
    }
    return !outputFailed;
  }
  bool WritePrompt(const std::string& text) override {
    bool written = Write(text);
    if (!IsTerminal() && ::isatty(STDIN_FILENO) == 1 && !ErrorGoesWithOutput()) {
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fflush(stderr);
    }
    return written;
  }
  void Flush() override {
    if (std::fflush(stdout) != 0) NoteOutputFailure();
  }
  // Standard output does not change while the program runs: ask once.
  bool IsTerminal() const override {
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
  }
  bool IsUtf8Terminal() const override { return IsTerminal() && LocaleIsUtf8(); }

  int ReadKey() override {
    Flush();
    if (::isatty(STDIN_FILENO) == 1) return ReadTerminalKey();
    unsigned char c;
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, &c, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return kEndOfInput;
    return (c == '\r' || c == '\n') ? kKeyEnter : c;
  }

 private:
  static int ReadTerminalKey() {
    struct termios saved;
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return kEndOfInput;
    struct termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_iflag &= static_cast<tcflag_t>(~ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    RememberTerminal(STDIN_FILENO, saved);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char c = 0;
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, &c, 1);
    } while (got < 0 && errno == EINTR);
    // A key that sends a sequence (arrows, function keys) counts as its first
    // byte; the rest is dropped so that it does not answer a later prompt.
    if (got == 1) {
      raw.c_cc[VMIN] = 0;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      unsigned char rest[16];
      while (::read(STDIN_FILENO, rest, sizeof rest) > 0) {
      }
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    ForgetTerminal();
    if (got != 1) return kEndOfInput;
    return (c == '\r' || c == '\n') ? kKeyEnter : c;
  }
};

}  // namespace

Console& StandardConsole() {
  static StandardConsoleImpl console;
  return console;
}

bool WriteStandardError(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stderr) == text.size() && std::fflush(stderr) == 0;
}

int FinishStandardOutput(const char* program, int status) {
  // A program may write through std::cout, with a buffer of its own.
  std::cout.flush();
  if (std::cout.fail()) NoteOutputFailure();
  if (TerminalLineOpen()) {
    if (std::fputc('\n', stdout) == EOF) NoteOutputFailure();
    NoteTerminalLineOpen(false);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) NoteOutputFailure();
  if (!outputFailed) return status;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(outputError));
  return status != 0 ? status : 1;
}


}  // namespace platform
