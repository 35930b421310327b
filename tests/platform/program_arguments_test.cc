// Every program as run from a shell: /? asks for the usage on Windows as
// --help does, and an argument spoilt by a backslash before its closing
// quote is named with the hint, before anything else happens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ProgramPath;
using testsupport::ProgramResult;
using testsupport::RunProgram;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

const char* const kPrograms[] = {"tallygen", "modconv", "notepack", "olbmake", "olbquery"};

TEST(ProgramArguments, SlashQuestionMarkIsHelpOnWindows) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const ProgramResult help = RunProgram(ProgramPath(program), {"--help"}, "", "");
    const ProgramResult asked = RunProgram(ProgramPath(program), {"/?"}, "", "");
    ASSERT_EQ(help.exitCode, 0) << help.errors;
    if (kWindows) {
      EXPECT_EQ(asked.exitCode, 0) << asked.errors;
      EXPECT_EQ(asked.output, help.output);
      EXPECT_EQ(asked.errors, "");
    } else {
      // Elsewhere "/?" is a file name like any other.
      EXPECT_NE(asked.exitCode, 0);
      EXPECT_NE(asked.output, help.output);
    }
  }
}

TEST(ProgramArguments, QuoteAfterATrailingBackslashIsNamed) {
  testsupport::TempDir dir;
  // What "DIR\DB\" D:\out 1 gives a program on Windows: one argument.
  const std::string spoilt = dir / "DB\" D:\\out 1";
  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"tallygen", {spoilt}},
      {"modconv", {dir.Path(), spoilt}},
      {"notepack", {spoilt}},
      {"olbmake", {"verses.tsv", spoilt}},
      {"olbquery", {spoilt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const ProgramResult result = RunProgram(ProgramPath(c.program), c.args, dir.Path(), "");
    const std::string shown = result.output + result.errors;
    const std::string named = std::string(c.program) + ": the argument " + spoilt + " holds a quote";
    if (kWindows) {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_NE(shown.find(named), std::string::npos) << shown;
      EXPECT_NE(shown.find("Drop the trailing backslash"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown.find("Drop the trailing backslash"), std::string::npos) << shown;
    }
  }
}

}  // namespace
