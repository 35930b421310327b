/*
 * Moves the test process onto a fresh windowless console, starts a program there and drives it
 * through the console's own input and screen buffers. JoinNewConsole does the move for ConsoleRun,
 * OwnConsole and the two WhyNo probes, and LeaveConsole undoes it; since a process has one console
 * at a time, these uses must not overlap. ConsoleRun connects first, then starts the program with
 * handles to that console, and a thread collects piped output until the program's end of the pipe
 * closes. Waiting is done by polling against a deadline.
 */
#include "tests/support/console_run.h"

#include <windows.h>

#include <chrono>

#include "platform/windows_text.h"
#include "tests/support/run_program.h"
#include "tests/support/windows_command_line.h"

namespace testsupport {

namespace {

constexpr int kPatienceMs = 10000;

// Read from the steady clock, so that setting the system time cannot stretch or cut short a
// deadline.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The events sent to the console reach the test process too, which must
// live on; the program started on the console has a handler of its own.
BOOL WINAPI IgnoreControlEvent(DWORD) { return TRUE; }

void IgnoreControlEvents() {
  static const bool installed = ::SetConsoleCtrlHandler(IgnoreControlEvent, TRUE) != 0;
  static_cast<void>(installed);
}

// Whether the test process was on a console when it started, so that it can
// go back to its parent's when done with one of its own.
bool StartedOnAConsole() {
  // The first call fixes the answer for good, so it has to come before the process first leaves
  // its console. A console may have no window, so a standard handle that accepts GetConsoleMode
  // counts as well.
  static const bool onConsole = ::GetConsoleWindow() != nullptr || [] {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 ||
           ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  }();
  return onConsole;
}

void LeaveConsole() {
  ::FreeConsole();
  if (StartedOnAConsole()) ::AttachConsole(ATTACH_PARENT_PROCESS);
}

HANDLE OpenConsoleBuffer(const wchar_t* name) {
  // Inheritable, because StartProgram hands these handles to the program as its standard ones.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
  // Failure becomes null, the one value the callers test before using or closing a handle.
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Puts the test process on a new console without a window: a holder made
// it, the test joins it, the holder ends. Empty on success, else why not.
std::string JoinNewConsole() {
  // Called only to record the answer while the process is still where it started; the loop below
  // frees that console.
  StartedOnAConsole();
  IgnoreControlEvents();
  std::wstring line = WindowsCommandLine(ProgramPath("console_holder"), {std::to_string(::GetCurrentProcessId())});
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION holder{};
  // CreateProcessW may write into the command line, so it is given the string's own buffer rather
  // than a constant.
  if (!::CreateProcessW(platform::SystemPath(ProgramPath("console_holder")).c_str(), &line[0], nullptr, nullptr,
                        FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &holder)) {
    return "cannot start console_holder.exe: " + platform::SystemErrorText(::GetLastError());
  }
  ::CloseHandle(holder.hThread);
  // The holder's console comes up while it starts.
  bool joined = false;
  DWORD lastError = 0;
  const std::int64_t end = NowMs() + kPatienceMs;
  // Gives up after 10 s, or at once when the holder has ended by itself, since there is then
  // nothing to join.
  while (!joined && NowMs() < end && ::WaitForSingleObject(holder.hProcess, 0) == WAIT_TIMEOUT) {
    ::FreeConsole();
    // AttachConsole fails for a process that already has a console, hence the FreeConsole before
    // each try. Once attached, the test process itself keeps the console alive and the holder can
    // be ended.
    joined = ::AttachConsole(holder.dwProcessId) != 0;
    if (!joined) {
      lastError = ::GetLastError();
      ::Sleep(10);
    }
  }
  ::TerminateProcess(holder.hProcess, 0);
  ::WaitForSingleObject(holder.hProcess, INFINITE);
  ::CloseHandle(holder.hProcess);
  if (!joined) {
    LeaveConsole();
    return "a process started with CREATE_NO_WINDOW gets no console this test can join (AttachConsole: " +
           platform::SystemErrorText(lastError) + ")";
  }
  return std::string();
}

}  // namespace

ConsoleKey CharacterKey(char c) {
  ConsoleKey key;
  // The virtual-key code of a letter or digit is its upper-case ASCII code: 'a' gives key 0x41
  // with character 0x61, and '7' gives 0x37 for both.
  const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  key.virtualKey = static_cast<std::uint16_t>(static_cast<unsigned char>(upper));
  key.character = static_cast<char16_t>(static_cast<unsigned char>(c));
  return key;
}

ConsoleRun::ConsoleRun(const std::string& program, const std::vector<std::string>& args,
                       const ConsoleRunOptions& options) {
  // Connect has already left the console when it fails, so nothing is undone here.
  if (!Connect()) return;
  if (options.codePage != 0 && !::SetConsoleOutputCP(options.codePage)) {
    whyNot_ = "the console's code page cannot be set: " + platform::SystemErrorText(::GetLastError());
    LeaveConsole();
    return;
  }
  // The destructor leaves the console only for a started program, so a failed start must leave it
  // here.
  if (!StartProgram(program, args, options)) LeaveConsole();
}

bool ConsoleRun::Connect() {
  whyNot_ = JoinNewConsole();
  if (!whyNot_.empty()) return false;
  // These names mean the console the process is on at this moment, so they are opened only after
  // the join. They reach it even when the test's own standard handles are redirected.
  input_ = OpenConsoleBuffer(L"CONIN$");
  output_ = OpenConsoleBuffer(L"CONOUT$");
  DWORD mode = 0;
  if (input_ == nullptr || output_ == nullptr || !::GetConsoleMode(input_, &mode)) {
    whyNot_ = "the new console's input and output cannot be opened: " + platform::SystemErrorText(::GetLastError());
    LeaveConsole();
    return false;
  }
  initialMode_ = mode;
  return true;
}

bool ConsoleRun::StartProgram(const std::string& program, const std::vector<std::string>& args,
                              const ConsoleRunOptions& options) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE pipeRead = nullptr, pipeWrite = nullptr;
  if (options.outputToPipe) {
    // Both ends are created inheritable; the read end then loses that flag, as only the write end
    // is meant for the program.
    if (!::CreatePipe(&pipeRead, &pipeWrite, &inherit, 0)) {
      whyNot_ = "CreatePipe failed: " + platform::SystemErrorText(::GetLastError());
      return false;
    }
    ::SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_;
  startup.hStdOutput = options.outputToPipe ? pipeWrite : output_;
  startup.hStdError = options.outputToPipe && options.errorWithOutput ? pipeWrite : output_;
  std::wstring line = WindowsCommandLine(program, args);
  std::wstring dir = platform::Widen(options.workingDir);
  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessW(platform::SystemPath(program).c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                       dir.empty() ? nullptr : dir.c_str(), &startup, &process);
  // Saved at once, because the CloseHandle calls below may replace the last error.
  const DWORD error = ::GetLastError();
  // The program has its own copy by now. Were this one left open, ReadFile would never see the end
  // of the pipe and joining the reader would hang.
  if (pipeWrite != nullptr) ::CloseHandle(pipeWrite);
  if (!started) {
    if (pipeRead != nullptr) ::CloseHandle(pipeRead);
    whyNot_ = "cannot start " + program + ": " + platform::SystemErrorText(error);
    return false;
  }
  ::CloseHandle(process.hThread);
  process_ = process.hProcess;
  if (pipeRead != nullptr) {
    // Reads while the program runs, since a full pipe would block the program. This thread alone
    // writes piped_, so the text may be read only after Wait has joined it.
    pipeReader_ = std::thread([this, pipeRead] {
      char buffer[65536];
      DWORD got = 0;
      while (::ReadFile(pipeRead, buffer, sizeof buffer, &got, nullptr) && got > 0) piped_.append(buffer, got);
      ::CloseHandle(pipeRead);
    });
  }
  return true;
}

// A program still running is killed first, so that its end of the pipe closes and the reader can
// finish. The reader must be joined before the members go: destroying a joinable std::thread
// terminates the process.
ConsoleRun::~ConsoleRun() {
  if (process_ != nullptr && !ended_) {
    ::TerminateProcess(process_, 1);
    Wait();
  }
  if (pipeReader_.joinable()) pipeReader_.join();
  if (process_ != nullptr) ::CloseHandle(process_);
  if (input_ != nullptr) ::CloseHandle(input_);
  if (output_ != nullptr) ::CloseHandle(output_);
  // CloseHandle does not reset process_, so Started() still tells a real run from a failed one,
  // which left the console earlier.
  if (Started()) LeaveConsole();
}

bool ConsoleRun::WaitForRawKeyRead() {
  const std::int64_t end = NowMs() + kPatienceMs;
  for (;;) {
    if ((InputMode() & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) == 0) return true;
    // A program that has ended will not change the mode any more, so the wait stops early.
    if (NowMs() > end || !Running()) return false;
    ::Sleep(5);
  }
}

bool ConsoleRun::WaitForScreen(const std::string& text) {
  const std::int64_t end = NowMs() + kPatienceMs;
  for (;;) {
    if (Screen().find(text) != std::string::npos) return true;
    // The end of the program does not cut this wait short, unlike in WaitForRawKeyRead: the screen
    // can still be read afterwards.
    if (NowMs() > end) return false;
    ::Sleep(10);
  }
}

void ConsoleRun::Press(const std::vector<ConsoleKey>& keys) {
  std::vector<INPUT_RECORD> records;
  for (const ConsoleKey& key : keys) {
    // Each key becomes two records, so two keys give down, up, down, up, all written by a single
    // call.
    for (BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      KEY_EVENT_RECORD& event = record.Event.KeyEvent;
      event.bKeyDown = down;
      event.wRepeatCount = 1;
      event.wVirtualKeyCode = key.virtualKey;
      event.wVirtualScanCode = static_cast<WORD>(::MapVirtualKeyW(key.virtualKey, MAPVK_VK_TO_VSC));
      event.uChar.UnicodeChar = static_cast<WCHAR>(key.character);
      event.dwControlKeyState = key.controlState;
      records.push_back(record);
    }
  }
  DWORD written = 0;
  ::WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written);
}

// Group 0 addresses all processes that share the console, the test process among them.
bool ConsoleRun::SendControlC() { return ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0; }

bool ConsoleRun::SendControlBreak() { return ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0) != 0; }

std::uint32_t ConsoleRun::Wait() {
  // Later calls return the stored status; without a started program it is 0. A program killed
  // after the minute reports 1.
  if (ended_ || process_ == nullptr) return status_;
  if (::WaitForSingleObject(process_, 60000) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_, 1);
    ::WaitForSingleObject(process_, INFINITE);
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  status_ = code;
  ended_ = true;
  if (pipeReader_.joinable()) pipeReader_.join();
  return status_;
}

bool ConsoleRun::Running() const {
  return process_ != nullptr && !ended_ && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::uint32_t ConsoleRun::InputMode() const {
  DWORD mode = 0;
  ::GetConsoleMode(input_, &mode);
  return mode;
}

std::string ConsoleRun::Screen() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(output_, &info) || info.dwSize.X <= 0) return std::string();
  const std::size_t width = static_cast<std::size_t>(info.dwSize.X);
  // Rows count from 0: with the cursor on row 2 of a console 80 wide, 3 rows or 240 cells are
  // read.
  const std::size_t rows = static_cast<std::size_t>(info.dwCursorPosition.Y) + 1;
  // One read for all rows: a test that watches the screen of a running
  // program must keep up with it.
  std::wstring cells(width * rows, L' ');
  DWORD got = 0;
  ::ReadConsoleOutputCharacterW(output_, &cells[0], static_cast<DWORD>(cells.size()), COORD{0, 0}, &got);
  cells.resize(got);
  std::wstring text;
  for (std::size_t start = 0; start < cells.size(); start += width) {
    std::wstring row = cells.substr(start, width);
    // A row whose last cell is not blank is taken to run on into the next, so 100 characters
    // written at a width of 80 come back as one line. The last row read gets no line end.
    const bool full = row.size() == width && row.back() != L' ';
    while (!row.empty() && row.back() == L' ') row.pop_back();
    text += row;
    if (!full && start + width < cells.size()) text += L'\n';
  }
  return platform::Narrow(text);
}

bool ConsoleRun::CursorAtRowStart() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  return ::GetConsoleScreenBufferInfo(output_, &info) && info.dwCursorPosition.X == 0;
}

OwnConsole::OwnConsole() : whyNot_(JoinNewConsole()) {}

OwnConsole::~OwnConsole() {
  if (whyNot_.empty()) LeaveConsole();
}

bool OwnConsole::SendControlC() { return whyNot_.empty() && ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0; }

const char* WhyNoConsole() {
  // The probe runs on the first call only, and moves the process to another console while it does,
  // so that call must not fall within the life of a ConsoleRun or OwnConsole. The static string
  // keeps the returned pointer valid.
  static const std::string why = [] {
    std::string reason = JoinNewConsole();
    if (reason.empty()) {
      HANDLE input = OpenConsoleBuffer(L"CONIN$");
      DWORD mode = 0;
      if (input == nullptr || !::GetConsoleMode(input, &mode))
        reason = "the new console's input cannot be opened: " + platform::SystemErrorText(::GetLastError());
      if (input != nullptr) ::CloseHandle(input);
      LeaveConsole();
    }
    return reason;
  }();
  return why.empty() ? nullptr : why.c_str();
}

const char* WhyNoConsoleBreak() {
  static const std::string why = [] {
    // This probe has left its own console again before the next one is joined.
    if (const char* noConsole = WhyNoConsole()) return std::string(noConsole);
    std::string reason = JoinNewConsole();
    if (!reason.empty()) return reason;
    // Only the test, which ignores it, is on this console.
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
      reason = "Ctrl-Break cannot be sent to the processes of a console here (GenerateConsoleCtrlEvent: " +
               platform::SystemErrorText(::GetLastError()) + ")";
    }
    LeaveConsole();
    return reason;
  }();
  return why.empty() ? nullptr : why.c_str();
}

}  // namespace testsupport
