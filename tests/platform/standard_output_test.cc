// Every program checks its standard output: when it cannot be written (a
// full disk), the run ends non-zero with a message on standard error; when it
// can, the bytes and the status are those of a run on a pipe.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>

#include "platform/console.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ProgramPath;
using testsupport::ProgramResult;
using testsupport::TempDir;

struct Invocation {
  const char* program;
  std::vector<std::string> args;
  const char* stdinText;
};

// A directory with a small database (made by makedb) in DB/ and nothing else.
class StandardOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(dir_ / "verses.tsv",
                           "Gen\t1\t1\tIn the beginning God created the heaven and the earth.\n"
                           "John\t11\t35\tJesus wept.\n");
    testsupport::MakeDirectories(dir_ / "DB");
    ProgramResult made = testsupport::RunProgram(ProgramPath("makedb"), {dir_ / "verses.tsv", dir_ / "DB"});
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
  }

  std::vector<Invocation> Invocations() const {
    return {
        {"tallygen", {"--version"}, ""},
        {"tallygen", {"--help"}, ""},
        {"tallygen", {}, ""},                      // usage, status 2
        {"tallygen", {dir_ / "DB"}, ""},           // a whole build with its counter
        {"modconv", {"--version"}, ""},
        {"modconv", {}, ""},                       // usage, status 2
        {"notepack", {"--version"}, ""},
        {"notepack", {}, "\n"},                    // nine pairs not found
        {"notepack", {}, "x"},                     // declined, status 3
        {"makedb", {"--version"}, ""},
        {"makedb", {"--help"}, ""},
    };
  }

  ProgramResult Run(const Invocation& call, const std::string& outputFile) {
    // Each run starts from a database without outputs, so that the build
    // does not stop at the existing-file prompt.
    ::unlink((dir_ / "DB/DB.WDS").c_str());
    ::unlink((dir_ / "DB/DB.XRF").c_str());
    testsupport::RunSettings settings;
    settings.workingDir = dir_.Path();
    settings.stdinText = call.stdinText;
    settings.outputFile = outputFile;
    return testsupport::RunProgramWith(ProgramPath(call.program), call.args, settings);
  }

  TempDir dir_;
};

TEST_F(StandardOutputTest, FullDiskIsReportedAtExit) {
  struct stat st;
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full on this system";
  for (const Invocation& call : Invocations()) {
    SCOPED_TRACE(std::string(call.program) + " with " + std::to_string(call.args.size()) + " argument(s)");
    ProgramResult onPipe = Run(call, "");
    ProgramResult full = Run(call, "/dev/full");
    ASSERT_NE(full.exitCode, testsupport::kCannotSetUp);
    EXPECT_NE(full.exitCode, 0);
    if (onPipe.exitCode != 0) {
      EXPECT_EQ(full.exitCode, onPipe.exitCode) << "a failure keeps its own status";
    }
    EXPECT_EQ(full.errors, std::string(call.program) + ": cannot write standard output: No space left on device\n");
  }
}

TEST_F(StandardOutputTest, WritableOutputGetsTheBytesOfAPipe) {
  for (const Invocation& call : Invocations()) {
    SCOPED_TRACE(std::string(call.program) + " with " + std::to_string(call.args.size()) + " argument(s)");
    ProgramResult onPipe = Run(call, "");
    ProgramResult toFile = Run(call, dir_ / "out.txt");
    EXPECT_EQ(toFile.exitCode, onPipe.exitCode);
    EXPECT_EQ(toFile.errors, "");
    EXPECT_FALSE(onPipe.output.empty());
    EXPECT_EQ(testsupport::ReadFile(dir_ / "out.txt"), onPipe.output);
  }
}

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
