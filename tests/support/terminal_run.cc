/*
 * Starts a program on a fresh pseudo-terminal and gathers what it writes into two buffers, one for
 * the terminal and one for an optional pipe. All reading goes through Pump, so the buffers grow
 * only while one of the waiting methods runs; the accessors just return what has been gathered.
 * The parent keeps its own slave descriptor open until destruction, so the terminal's settings can
 * still be read once the program has gone. TerminatingSignal has a value to give only after Wait
 * has reaped a killed child.
 */
#include "tests/support/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

constexpr int kPatienceMs = 10000;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TerminalRun::TerminalRun(const std::string& program, const std::vector<std::string>& args,
                         const TerminalRunOptions& options) {
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    master_ = slave_ = -1;
    return;
  }
  ::tcgetattr(slave_, &initial_);
  int out[2] = {-1, -1};
  // A failed pipe or fork leaves pid_ at -1, so Started() is false and the destructor has just
  // descriptors to close.
  if (options.outputToPipe && ::pipe(out) != 0) return;
  pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, 0);
    ::dup2(options.outputToPipe ? out[1] : slave_, 1);
    ::dup2(options.outputToPipe && options.errorWithOutput ? out[1] : slave_, 2);
    for (int fd : {master_, slave_, out[0], out[1]})
      if (fd > 2) ::close(fd);
    if (!options.workingDir.empty() && ::chdir(options.workingDir.c_str()) != 0) ::_exit(126);
    // putenv keeps the pointer it is given instead of copying the text; the strings in `options`
    // stay alive up to the execv below.
    for (const std::string& setting : options.environment) {
      if (setting.find('=') == std::string::npos) {
        ::unsetenv(setting.c_str());
      } else {
        ::putenv(const_cast<char*>(setting.c_str()));
      }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  pid_ = pid;
  // The parent must drop its copy of the write end, or the pipe would not report its end when the
  // child exits.
  if (options.outputToPipe) {
    ::close(out[1]);
    pipe_ = out[0];
  }
}

TerminalRun::~TerminalRun() {
  // After a completed Wait the process id is reaped and may belong to another process, so it must
  // not be signalled.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  for (int fd : {master_, slave_, pipe_})
    if (fd >= 0) ::close(fd);
}

bool TerminalRun::Pump(int timeoutMs) {
  struct pollfd fds[2];
  nfds_t n = 0;
  fds[n++] = {master_, POLLIN, 0};
  if (pipe_ >= 0) fds[n++] = {pipe_, POLLIN, 0};
  int ready = ::poll(fds, n, timeoutMs);
  if (ready <= 0) return false;
  bool got = false;
  char buffer[65536];
  if (fds[0].revents & POLLIN) {
    ssize_t k = ::read(master_, buffer, sizeof buffer);
    if (k > 0) {
      screen_.append(buffer, static_cast<std::size_t>(k));
      got = true;
    }
  }
  // Any event counts here, not just POLLIN: once the writers are gone poll may report a bare
  // hang-up, and the read that then returns 0 is what retires the pipe.
  if (n > 1 && fds[1].revents) {
    ssize_t k = ::read(pipe_, buffer, sizeof buffer);
    if (k > 0) {
      piped_.append(buffer, static_cast<std::size_t>(k));
      got = true;
    } else {
      ::close(pipe_);
      pipe_ = -1;
      got = true;  // the end of the pipe is news too
    }
  }
  return got;
}

bool TerminalRun::WaitForScreen(const std::string& text) {
  const std::int64_t end = NowMs() + kPatienceMs;
  while (screen_.find(text) == std::string::npos) {
    if (NowMs() > end) return false;
    Pump(20);
  }
  return true;
}

bool TerminalRun::WaitForScreenBeyond(std::size_t size) {
  const std::int64_t end = NowMs() + kPatienceMs;
  while (screen_.size() <= size) {
    if (NowMs() > end) return false;
    Pump(20);
  }
  return true;
}

void TerminalRun::ReadUntilQuiet(int quietMs) {
  // Each arrival starts a new window of `quietMs`; there is no overall limit, so steady output
  // keeps this loop going.
  while (Pump(quietMs)) {
  }
}

bool TerminalRun::WaitForRawKeyRead() {
  const std::int64_t end = NowMs() + kPatienceMs;
  for (;;) {
    struct termios now = Settings();
    if ((now.c_lflag & (ECHO | ICANON)) == 0) return true;
    if (NowMs() > end) return false;
    Pump(5);
  }
}

void TerminalRun::Type(const std::string& keys) {
  ssize_t put = ::write(master_, keys.data(), keys.size());
  static_cast<void>(put);
}

void TerminalRun::Signal(int sig) { ::kill(pid_, sig); }

int TerminalRun::Wait() {
  int status = 0;
  // Keep reading while waiting, so that a program writing a lot never
  // blocks on a full terminal.
  for (;;) {
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) return -1;
    Pump(10);
  }
  ended_ = true;
  // Output written just before the exit can still be waiting in the terminal or the pipe, so read
  // until 50 ms pass without any.
  while (Pump(50)) {
  }
  if (WIFSIGNALED(status)) {
    signal_ = WTERMSIG(status);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct termios TerminalRun::Settings() const {
  struct termios settings;
  std::memset(&settings, 0, sizeof settings);
  ::tcgetattr(slave_, &settings);
  return settings;
}

}  // namespace testsupport
