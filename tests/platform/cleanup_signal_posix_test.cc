// A termination signal that comes while the program registers and forgets
// temporary files, in a child process (a copy of the test process, made
// with fork), still removes every file that was registered.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <thread>

#include "platform/cleanup.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kHeld = 8;

// Makes files in `dir` without end, each registered before it exists and
// forgotten once removed, at most kHeld at a time; between them it registers
// and forgets a path far longer than any the system takes. Writes a byte to
// `ready` once the first file is there. Ends only by a signal.
[[noreturn]] void ChurnFiles(const std::string& dir, int ready) {
  ::alarm(30);  // a child the test lost track of ends by itself
  platform::InstallSignalCleanup();
  const std::string farTooLong = dir + "/" + std::string(100000, 'q');
  std::deque<std::string> held;
  for (unsigned long n = 0;; ++n) {
    std::string path = dir + "/" + std::to_string(n) + "-" + std::string(200, 'p');
    if (!platform::RegisterTemporaryFile(path)) ::_exit(10);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) ::_exit(11);
    ::close(fd);
    held.push_back(path);
    if (n == 0 && ::write(ready, "r", 1) != 1) ::_exit(12);
    if (!platform::RegisterTemporaryFile(farTooLong)) ::_exit(13);
    platform::ForgetTemporaryFile(farTooLong);
    if (held.size() == kHeld) {
      if (::unlink(held.front().c_str()) != 0) ::_exit(14);
      platform::ForgetTemporaryFile(held.front());
      held.pop_front();
    }
  }
}

TEST(CleanupSignalTest, SignalWhileRegisteringRemovesEveryRegisteredFile) {
  // The signal comes after a different wait each round, so that it falls on
  // different steps of the loop.
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testsupport::TempDir tmp;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeEnds[0]);
      ChurnFiles(tmp.Path(), pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    char byte = 0;
    const bool started = ::read(pipeEnds[0], &byte, 1) == 1;
    ::close(pipeEnds[0]);
    if (started) std::this_thread::sleep_for(std::chrono::microseconds(250 * round));
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "the child ended before its first file, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(platform::ListDirectory(tmp.Path()).empty())
        << platform::ListDirectory(tmp.Path()).size() << " files left";
  }
}

// A reader of the program's output that goes away stops it as an
// interruption does: the registered file is removed and the process ends
// with SIGPIPE. Started with SIGPIPE ignored, the program keeps ignoring it
// (and its write then fails with EPIPE, which it reports).
TEST(CleanupSignalTest, ABrokenPipeRemovesTheFilesUnlessItWasIgnored) {
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "started with SIGPIPE ignored" : "SIGPIPE as the system leaves it");
    testsupport::TempDir tmp;
    const std::string path = tmp / "partial.tmp";
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(30);
      ::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
      platform::InstallSignalCleanup();
      if (!platform::RegisterTemporaryFile(path)) ::_exit(10);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) ::_exit(11);
      ::close(fd);
      ::close(pipeEnds[0]);  // nobody reads any more
      const ssize_t written = ::write(pipeEnds[1], "x", 1);
      ::_exit(written < 0 && errno == EPIPE ? 20 : 21);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (ignored) {
      ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 20) << "the write did not fail with EPIPE";
      EXPECT_TRUE(platform::PathExists(path)) << "no stop, so the program's own end removes its files";
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), SIGPIPE);
      EXPECT_FALSE(platform::PathExists(path));
    }
  }
}

}  // namespace
