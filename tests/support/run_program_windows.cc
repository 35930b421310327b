// Running the built programs on Windows: CreateProcessW with three pipes,
// one thread for each pipe so that none of them can fill up and block the
// program.
#include "tests/support/run_program.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/windows_text.h"
#include "tests/support/console_run.h"
#include "tests/support/windows_command_line.h"

namespace testsupport {

std::string ProgramPath(const std::string& name) { return std::string(VP_BIN_DIR) + "/" + name + ".exe"; }

namespace {

// One argument as the C library's command-line parser reads it back:
// quoted when it holds a space, a tab or a quote (or is empty); backslashes
// doubled before a quote and before the closing quote.
std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

}  // namespace

std::wstring WindowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = QuotedArgument(platform::Widen(program));
  for (const std::string& arg : args) line += L" " + QuotedArgument(platform::Widen(arg));
  return line;
}

namespace {

// The exit status a killed program is given; no program of the project
// exits with it by itself.
constexpr UINT kKilledStatus = 137;
// The status the programs' clean-up ends with after a console control event.
constexpr DWORD kInterruptedStatus = 0xC000013A;

// A pipe whose `child` end is inherited by the program.
struct Pipe {
  HANDLE parent = nullptr;
  HANDLE child = nullptr;
};

Pipe MakePipe(bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  Pipe pipe;
  pipe.child = childReads ? read : write;
  pipe.parent = childReads ? write : read;
  ::SetHandleInformation(pipe.parent, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

// Collects what the program writes to one pipe.
class Collector {
 public:
  explicit Collector(HANDLE pipe) : pipe_(pipe), thread_([this] { Collect(); }) {}
  ~Collector() {
    if (thread_.joinable()) thread_.join();
  }
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  std::size_t Size() const { return size_.load(); }
  // Waits for the end of the pipe and returns everything read.
  std::string Finish() {
    if (thread_.joinable()) thread_.join();
    return text_;
  }

 private:
  void Collect() {
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(pipe_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      text_.append(buffer, got);
      size_.store(text_.size());
    }
    ::CloseHandle(pipe_);
  }

  HANDLE pipe_;
  std::string text_;
  std::atomic<std::size_t> size_{0};
  std::thread thread_;
};

ProgramResult Run(const std::string& program, const std::vector<std::string>& args, const RunSettings& settings,
                  std::size_t afterBytes, const Stop* how) {
  const std::string& workingDir = settings.workingDir;
  const std::string& stdinText = settings.stdinText;
  ProgramResult result;
  // Another user's identity, and a limit on file sizes, cannot be taken on
  // here.
  if (settings.uid >= 0 || settings.fileSizeLimit >= 0) {
    result.exitCode = kCannotSetUp;
    return result;
  }
  HANDLE outputFile = INVALID_HANDLE_VALUE;
  if (!settings.outputFile.empty()) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    outputFile = ::CreateFileW(platform::SystemPath(settings.outputFile).c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (outputFile == INVALID_HANDLE_VALUE) {
      result.exitCode = kCannotSetUp;
      return result;
    }
  }
  Pipe in = MakePipe(true), out = MakePipe(false), err = MakePipe(false);
  if (settings.refusedOutput) {
    // Nobody reads: every write fails (ERROR_NO_DATA).
    ::CloseHandle(out.parent);
    out.parent = nullptr;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.child;
  startup.hStdOutput = outputFile != INVALID_HANDLE_VALUE ? outputFile : out.child;
  startup.hStdError = err.child;
  std::wstring line = WindowsCommandLine(program, args);
  std::wstring dir = platform::Widen(workingDir);
  // A program to be asked to stop gets a process group of its own, so that
  // Ctrl-Break reaches it and not the test. Where Ctrl-Break cannot be sent
  // (wine refuses it) the program is started on a console of the test's
  // own instead, its standard handles still the pipes, and is asked with
  // Ctrl-C to that console (which a new process group would not get).
  const bool asked = how != nullptr && *how != Stop::kKill;
  std::unique_ptr<OwnConsole> console;
  if (asked && WhyNoConsoleBreak() != nullptr && WhyNoConsole() == nullptr) {
    console = std::make_unique<OwnConsole>();
    if (!console->WhyNot().empty()) console.reset();
  }
  DWORD flags = asked && console == nullptr ? CREATE_NEW_PROCESS_GROUP : 0;
  PROCESS_INFORMATION process{};
  BOOL started = ::CreateProcessW(platform::SystemPath(program).c_str(), &line[0], nullptr, nullptr, TRUE, flags,
                                  nullptr, dir.empty() ? nullptr : dir.c_str(), &startup, &process);
  ::CloseHandle(in.child);
  ::CloseHandle(out.child);
  ::CloseHandle(err.child);
  if (outputFile != INVALID_HANDLE_VALUE) ::CloseHandle(outputFile);
  if (!started) {
    ::CloseHandle(in.parent);
    ::CloseHandle(out.parent);
    ::CloseHandle(err.parent);
    throw std::runtime_error("cannot start " + program + ": " + platform::SystemErrorText(::GetLastError()));
  }
  ::CloseHandle(process.hThread);

  Collector output(out.parent), errors(err.parent);
  std::thread feeder([&in, &stdinText] {
    std::size_t fed = 0;
    while (fed < stdinText.size()) {
      DWORD put = 0;
      DWORD ask = static_cast<DWORD>(std::min<std::size_t>(stdinText.size() - fed, 1u << 20));
      // A program that stops reading early closes its end: the write fails.
      if (!::WriteFile(in.parent, stdinText.data() + fed, ask, &put, nullptr) || put == 0) break;
      fed += put;
    }
    ::CloseHandle(in.parent);
  });

  bool stopSent = false;
  if (how != nullptr) {
    while (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
      if (output.Size() >= afterBytes) {
        if (*how == Stop::kKill) {
          stopSent = ::TerminateProcess(process.hProcess, kKilledStatus) != 0;
        } else if (console != nullptr) {
          stopSent = console->SendControlC();
          if (!stopSent) {
            result.stopUnavailable =
                "Ctrl-C cannot be sent to the program's console: " + platform::SystemErrorText(::GetLastError());
            ::TerminateProcess(process.hProcess, kKilledStatus);
          }
        } else if (::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId)) {
          stopSent = true;
        } else {
          result.stopUnavailable =
              "Ctrl-Break cannot be sent to the program here: " + platform::SystemErrorText(::GetLastError());
          ::TerminateProcess(process.hProcess, kKilledStatus);
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  feeder.join();
  result.output = output.Finish();
  result.errors = errors.Finish();
  result.exitCode = static_cast<int>(code);
  if (stopSent) result.stopped = code == (*how == Stop::kKill ? kKilledStatus : kInterruptedStatus);
  return result;
}

}  // namespace

// Windows has no other user whose identity a test takes on: the program
// runs where it was built, and scratch directories lie where they always do.
std::string ProgramReachableBy(const std::string& program, int, std::string* whyNot) {
  if (whyNot != nullptr) whyNot->clear();
  return program;
}

std::string ScratchReachableBy(int, std::string* whyNot) {
  if (whyNot != nullptr) whyNot->clear();
  return std::string();
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::string& stdinText) {
  RunSettings settings;
  settings.workingDir = workingDir;
  settings.stdinText = stdinText;
  return Run(program, args, settings, 0, nullptr);
}

ProgramResult RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                             const RunSettings& settings) {
  return Run(program, args, settings, 0, nullptr);
}

ProgramResult RunProgramAndStop(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workingDir, const std::string& stdinText, std::size_t afterBytes,
                                Stop how) {
  RunSettings settings;
  settings.workingDir = workingDir;
  settings.stdinText = stdinText;
  return Run(program, args, settings, afterBytes, &how);
}

// Windows has no FIFOs in the file system (Facility::kFifos): nothing is
// made and nothing is run.
FifoStop RunProgramStoppedInFifo(const std::string&, const std::vector<std::string>&, const std::string&,
                                 const std::function<void()>&) {
  return FifoStop();
}

}  // namespace testsupport
