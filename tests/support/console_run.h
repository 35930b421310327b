// Runs a built program on a Windows console of its own, as a user at a
// console would: the console is its standard input and error and (unless it
// is sent to a pipe) output. The test presses keys, reads what the console
// shows and looks at the console's input mode at any moment, also after the
// program has ended. Windows builds only.
//
// The console is made without a window (so that it works with no display,
// as under wine in CI) by a holder process, console_holder.exe, which the
// test process then joins; the holder is ended and the program started on
// the console. A test process can be on one console at a time: one
// ConsoleRun at a time.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct ConsoleRunOptions {
  std::string workingDir;
  bool outputToPipe = false;  // standard output to a pipe, not the console
  unsigned codePage = 0;      // when not 0, the console's output code page (437: the classic one)
  bool errorWithOutput = false;  // with outputToPipe: standard error to that pipe too (2>&1)
};

// One key as the console reports it: its virtual-key code, the character it
// gives (0 for none) and the state of the modifier keys.
struct ConsoleKey {
  std::uint16_t virtualKey = 0;
  char16_t character = 0;
  std::uint32_t controlState = 0;
};

// A letter or digit key, its character as given.
ConsoleKey CharacterKey(char c);

// The status a process is given when a console control event ends it.
constexpr std::uint32_t kControlEventStatus = 0xC000013A;

class ConsoleRun {
 public:
  ConsoleRun(const std::string& program, const std::vector<std::string>& args,
             const ConsoleRunOptions& options = ConsoleRunOptions());
  ~ConsoleRun();
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  // False when the console or the program could not be had; WhyNotStarted
  // then says why.
  bool Started() const { return process_ != nullptr; }
  const std::string& WhyNotStarted() const { return whyNot_; }

  // Waits until the console is set to read a key raw: no line input, no
  // echo (true), or 10 s have passed.
  bool WaitForRawKeyRead();
  // Waits until the console shows `text` (true) or 10 s have passed.
  bool WaitForScreen(const std::string& text);
  // Each key is pressed and released, all in one go, as fast typing does.
  void Press(const std::vector<ConsoleKey>& keys);
  // A control event to every process on the console (the test ignores it).
  // False when the system refuses to send it.
  bool SendControlC();
  bool SendControlBreak();

  // Waits for the program to end (at most a minute, then it is killed);
  // returns its exit status.
  std::uint32_t Wait();
  bool Running() const;

  // The console's input mode now, and as it was before the program started.
  std::uint32_t InputMode() const;
  std::uint32_t InitialInputMode() const { return initialMode_; }

  // What the console shows, in UTF-8: its rows up to the cursor's, each
  // without trailing blanks and followed by a line end, except a row that
  // is full, which the next one continues.
  std::string Screen() const;
  // True when the cursor stands at the start of a row.
  bool CursorAtRowStart() const;
  // Standard output, when sent to a pipe (complete after Wait).
  const std::string& Piped() const { return piped_; }

 private:
  bool Connect();
  bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                    const ConsoleRunOptions& options);

  void* input_ = nullptr;    // CONIN$
  void* output_ = nullptr;   // CONOUT$
  void* process_ = nullptr;
  std::uint32_t initialMode_ = 0;
  bool ended_ = false;
  std::uint32_t status_ = 0;
  std::string whyNot_;
  std::string piped_;
  std::thread pipeReader_;
};

// The test process on a console of its own, without a window, for the
// object's lifetime: the programs it starts meanwhile are on that console
// too (whatever their standard handles are), so that a console control
// event can be sent to them. One at a time, and not with a ConsoleRun.
class OwnConsole {
 public:
  OwnConsole();
  ~OwnConsole();
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;

  // Empty when the test is on the console, else why not.
  const std::string& WhyNot() const { return whyNot_; }
  // Ctrl-C to every process on the console (the test ignores it).
  bool SendControlC();

 private:
  std::string whyNot_;
};

// Why the test cannot have a console of its own here (nullptr when it can);
// tried once.
const char* WhyNoConsole();
// Why Ctrl-Break cannot be sent to the processes of a console here (nullptr
// when it can); tried once.
const char* WhyNoConsoleBreak();

}  // namespace testsupport
