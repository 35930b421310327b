// Console: message output and single key presses.
//
// Programs write through a Console so that tests can capture the output and
// supply the keys. The standard console writes to standard output; a key is
// read raw and without echo when standard input is a terminal (the terminal
// is restored before ReadKey returns, and by the signal cleanup if the
// process is stopped while waiting), or taken as one byte from standard input
// otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kEndOfInput = -1;

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes as they are. False when they could not be written, or
  // when an earlier write to the same output failed (output that is buffered
  // is checked when it is flushed; see FinishStandardOutput).
  virtual bool Write(const std::string& text) = 0;
  // Writes a text that asks for the key press that ReadKey then reads. The
  // standard console also shows it on standard error when the key comes from
  // a terminal but standard output goes elsewhere (`notepack > log`), so
  // that the user sees what is awaited.
  virtual bool WritePrompt(const std::string& text) { return Write(text); }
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

// Writes the bytes to standard error as the standard console writes to
// standard output: on a Windows console as text (valid UTF-8 as it stands,
// other bytes as the console's code page shows them), everywhere else
// exactly, flushed. False when they could not be written.
bool WriteStandardError(const std::string& text);

// The last step of every program, with the exit status it is about to
// return. On a terminal whose cursor was left after text, a line end is
// written so that the shell's prompt starts on a line of its own. Then
// standard output is flushed; when any of it could not be written (a full
// disk, a closed device), "<program>: cannot write standard output: <reason>"
// goes to standard error and the status returned is `status`, or 1 when that
// was 0. Otherwise `status` is returned unchanged. Also covers output written
// to standard output by other means than the standard console (stdio or
// std::cout).
int FinishStandardOutput(const char* program, int status);

// Milliseconds from a fixed but unspecified moment, never going back; for
// pacing output.
std::int64_t MonotonicMilliseconds();

}  // namespace platform
