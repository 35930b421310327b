// Console: message output and single key presses.
//
// Programs write through a Console so that tests can capture the output and
// supply the keys. The standard console writes to standard output; a key is
// read raw and without echo when standard input is a terminal (the terminal
// is restored before ReadKey returns, and by the signal cleanup if the
// process is stopped while waiting), or taken as one byte from standard input
// otherwise.
#pragma once

#include <string>

namespace platform {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kEndOfInput = -1;

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes as they are.
  virtual void Write(const std::string& text) = 0;
  virtual void Flush() = 0;
  // One key: its byte value, kKeyEnter for CR or LF, kEndOfInput when
  // nothing more can be read. Pending output is flushed first.
  virtual int ReadKey() = 0;
  // True when the output goes to a terminal.
  virtual bool IsTerminal() const = 0;
  // True when the output is a terminal whose locale uses UTF-8.
  virtual bool IsUtf8Terminal() const { return false; }
};

// The compiler checks Format's arguments against its format. MinGW's
// formatting is its own C99 one (which knows %zu and %lld), not the system
// library's that `printf` stands for there.
#if defined(__MINGW32__)
#define VP_PRINTF_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#else
#define VP_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#endif

// printf-style formatting into a string.
std::string Format(const char* format, ...) VP_PRINTF_FORMAT;

// The process's console on standard output and standard input.
Console& StandardConsole();

}  // namespace platform
