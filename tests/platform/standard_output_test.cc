// Every program checks its standard output: when it cannot be written (a
// full disk), the run ends non-zero with a message on standard error; when it
// can, the bytes and the status are those of a run on a pipe.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/run_program.h"
#include "tests/support/system_facilities.h"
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

// A directory with a small database (made by olbmake) in DB/ and nothing else.
class StandardOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(dir_ / "verses.tsv",
                           "Gen\t1\t1\tIn the beginning God created the heaven and the earth.\n"
                           "John\t11\t35\tJesus wept.\n");
    testsupport::MakeDirectories(dir_ / "DB");
    ProgramResult made = testsupport::RunProgram(ProgramPath("olbmake"), {dir_ / "verses.tsv", dir_ / "DB"});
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
        {"olbmake", {"--version"}, ""},
        {"olbmake", {"--help"}, ""},
        {"olbquery", {"--version"}, ""},
        {"olbquery", {"--help"}, ""},
        {"olbquery", {dir_ / "DB", "export"}, ""},
        {"olbquery", {dir_ / "DB", "check"}, ""},
        {"olbquery", {dir_ / "DB", "text", "1"}, ""},
    };
  }

  ProgramResult Run(const Invocation& call, const std::string& outputFile, bool refused = false) {
    // Each run starts from a database without outputs, so that the build
    // does not stop at the existing-file prompt.
    std::remove((dir_ / "DB/DB.WDS").c_str());
    std::remove((dir_ / "DB/DB.XRF").c_str());
    testsupport::RunSettings settings;
    settings.workingDir = dir_.Path();
    settings.stdinText = call.stdinText;
    settings.outputFile = outputFile;
    settings.refusedOutput = refused;
    return testsupport::RunProgramWith(ProgramPath(call.program), call.args, settings);
  }

  TempDir dir_;
};

// Output that refuses every write: a full disk (/dev/full) on POSIX, a pipe
// nobody reads on Windows.
TEST_F(StandardOutputTest, FullDiskIsReportedAtExit) {
  VP_REQUIRE_FACILITY(testsupport::Facility::kRefusedOutput);
  for (const Invocation& call : Invocations()) {
    SCOPED_TRACE(std::string(call.program) + " with " + std::to_string(call.args.size()) + " argument(s)");
    ProgramResult onPipe = Run(call, "");
    ProgramResult full = Run(call, "", true);
    ASSERT_NE(full.exitCode, testsupport::kCannotSetUp);
    EXPECT_NE(full.exitCode, 0);
    if (onPipe.exitCode != 0) {
      EXPECT_EQ(full.exitCode, onPipe.exitCode) << "a failure keeps its own status";
    }
    EXPECT_EQ(full.errors, std::string(call.program) + ": cannot write standard output: " +
                               testsupport::SystemReason(testsupport::SystemFailure::kOutputRefused) + "\n");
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

}  // namespace
