// The standard console on POSIX systems.
#include "platform/console.h"

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix_terminal_state.h"

namespace platform {

namespace {

bool LocaleIsUtf8() {
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : vars) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return std::strstr(value, "UTF-8") != nullptr || std::strstr(value, "utf8") != nullptr ||
             std::strstr(value, "utf-8") != nullptr || std::strstr(value, "UTF8") != nullptr;
    }
  }
  return false;
}

class StandardConsoleImpl : public Console {
 public:
  void Write(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (IsTerminal()) std::fflush(stdout);
  }
  void Flush() override { std::fflush(stdout); }
  // Standard output does not change while the program runs: ask once.
  bool IsTerminal() const override {
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
  }
  bool IsUtf8Terminal() const override { return IsTerminal() && LocaleIsUtf8(); }

  int ReadKey() override {
    std::fflush(stdout);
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

}  // namespace platform
