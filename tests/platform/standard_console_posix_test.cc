// The standard console itself, in a child process whose standard output is
// a full disk or an empty device (the child is a copy of the test process,
// made with fork).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>

#include "platform/console.h"

namespace {

// The standard console itself, in a child whose standard output is a full
// disk: once its buffer is handed on, Write says that the bytes are lost,
// and the end of the program turns a status of 0 into 1.
TEST(StandardConsoleTest, WriteReportsALostOutput) {
  struct stat st;
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full on this system";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(10);
    ::close(2);  // the message at the end is not wanted here
    platform::Console& console = platform::StandardConsole();
    if (!console.Write("a first line that fits in the buffer\n")) ::_exit(11);
    bool written = true;
    for (int i = 0; i < 100 && written; ++i) written = console.Write(std::string(1000, 'x'));
    if (written) ::_exit(12);
    if (console.Write("more")) ::_exit(13);  // a lost output stays lost
    ::_exit(platform::FinishStandardOutput("test", 0) == 1 ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " of the child failed";
}

// Output written through std::cout, unsynchronised with stdio as a fast
// program has it, is checked as well.
TEST(StandardConsoleTest, OutputThroughIostreamsIsCheckedToo) {
  struct stat st;
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full on this system";
  for (bool lost : {true, false}) {
    SCOPED_TRACE(lost ? "to /dev/full" : "to /dev/null");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int fd = ::open(lost ? "/dev/full" : "/dev/null", O_WRONLY);
      if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(10);
      ::close(2);
      std::ios::sync_with_stdio(false);
      std::cout << "a few lines\n" << "of output\n";
      ::_exit(platform::FinishStandardOutput("test", 0));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), lost ? 1 : 0);
  }
}

}  // namespace
