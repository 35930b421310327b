// Runs a built program on a pseudo-terminal, as a user at a terminal would:
// the terminal is its controlling terminal and its standard input, error
// and (unless it is sent to a pipe) output. The test types keys, reads what
// the terminal shows and looks at the terminal's settings at any moment,
// also after the program has ended.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace testsupport {

struct TerminalRunOptions {
  std::string workingDir;
  bool outputToPipe = false;          // standard output to a pipe, not the terminal
  bool errorWithOutput = false;       // with outputToPipe: standard error to that pipe too (2>&1)
  // Changes to the program's environment: NAME=value sets, NAME alone unsets.
  std::vector<std::string> environment;
};

class TerminalRun {
 public:
  TerminalRun(const std::string& program, const std::vector<std::string>& args,
              const TerminalRunOptions& options = TerminalRunOptions());
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // False when no pseudo-terminal could be had (the test should skip).
  bool Started() const { return pid_ > 0; }

  // Reads until the terminal has shown `text` (true) or 10 s have passed.
  bool WaitForScreen(const std::string& text);
  // Reads until the terminal has shown more than `size` bytes (true) or 10 s
  // have passed.
  bool WaitForScreenBeyond(std::size_t size);
  // Reads until nothing has come for `quietMs`.
  void ReadUntilQuiet(int quietMs);
  // Reads until the terminal is set to read a key raw and without echo
  // (true) or 10 s have passed.
  bool WaitForRawKeyRead();
  void Type(const std::string& keys);
  void Signal(int sig);
  // Waits for the program to end and reads what is left; returns the exit
  // status, or -1 after a signal (see TerminatingSignal()).
  int Wait();
  int TerminatingSignal() const { return signal_; }

  // The terminal's settings now, and as they were before the program started.
  struct termios Settings() const;
  const struct termios& Initial() const { return initial_; }

  const std::string& Screen() const { return screen_; }  // as the terminal got it (LF shown as CR LF)
  const std::string& Piped() const { return piped_; }    // standard output, when sent to a pipe

 private:
  // Reads what is there within `timeoutMs`; false when nothing came.
  bool Pump(int timeoutMs);

  int master_ = -1;
  int slave_ = -1;
  int pipe_ = -1;
  pid_t pid_ = -1;
  struct termios initial_ {};
  int signal_ = 0;
  bool ended_ = false;
  std::string screen_;
  std::string piped_;
};

}  // namespace testsupport
