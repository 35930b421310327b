// Pairs the user protected, run as a user without privileges (a spare user
// id when the tests run as root, the test's own user otherwise): a pair that
// may not be written is never replaced.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "compactor/notepack.h"
#include "tests/compactor/notepack_fixture.h"
#include "tests/support/temp_dir.h"

namespace compactortest {
namespace {

using testsupport::ProgramResult;
using testsupport::TempDir;

constexpr int kTsk = 3;
constexpr int kLex = 7;
constexpr int kSpareUid = 65534;  // "nobody" on most systems

bool Privileged() { return ::geteuid() == 0; }

// Makes a file or directory the runner's own, so that it may write it.
void GiveToRunner(const std::string& path) {
  if (Privileged()) {
    ASSERT_EQ(::lchown(path.c_str(), kSpareUid, kSpareUid), 0) << path;
  }
}

// Makes a file read-only and, where the tests can, someone else's.
void ProtectFromRunner(const std::string& path) {
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0) << path;
  if (Privileged()) {
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0) << path;
  }
}

std::string NotFound(int from, int to) {
  std::string out;
  for (int p = from; p < to; ++p) out += std::string(kListedPairs[p].data) + " was not found.\n";
  return out;
}

class NotepackProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GiveToRunner(dir_.Path());
  }

  // Runs notepack in `dir` as the runner; skips the test when the runner
  // cannot be taken on or cannot reach the directory.
  ProgramResult RunAsRunner(const std::string& dir, const std::string& keys = "\n\n") {
    testsupport::RunSettings settings;
    settings.workingDir = dir;
    settings.stdinText = keys;
    if (Privileged()) settings.uid = kSpareUid;
    ProgramResult run = testsupport::RunProgramWith(testsupport::ProgramPath("notepack"), {}, settings);
    if (run.exitCode == testsupport::kCannotSetUp) skipped_ = "cannot run as user " + std::to_string(kSpareUid);
    if (run.exitCode == 126) skipped_ = dir + " is not reachable for user " + std::to_string(kSpareUid);
    return run;
  }

  // Writes a listed pair into `dir`, owned by the runner.
  void WriteRunnersPair(const std::string& dir, int listed, const PairFiles& files) {
    WriteListedPair(dir, listed, files);
    GiveToRunner(dir + "/" + kListedPairs[listed].index);
    GiveToRunner(dir + "/" + kListedPairs[listed].data);
  }

  TempDir dir_;
  std::string skipped_;
};

#define SKIP_IF_RUNNER_UNAVAILABLE() \
  do {                               \
    if (!skipped_.empty()) GTEST_SKIP() << skipped_; \
  } while (false)

// A read-only index ends the run before anything is written; a read-only
// data file is reported and the run goes on with the next pair.
TEST_F(NotepackProtectionTest, ReadOnlyPairIsNeverReplaced) {
  struct Case {
    const char* what;
    bool indexProtected;
    bool dataProtected;
    std::string afterWarning;
    int status;
  };
  PairFiles lex = EditedSample(PairKind::Lexicon);
  const std::string lexText = CompactedText("LEX.DAT", ModelCompaction(PairKind::Lexicon, lex));
  const Case cases[] = {
      {"index read-only", true, false,
       NotFound(0, kTsk) + "\nUnable to create new TSK.NDX.  Press <Any Key>.\n\n\aProgram Abnormally Terminated\n",
       notepack::kExitFailed},
      {"data file read-only", false, true,
       NotFound(0, kTsk) + "TSK.DAT cannot be opened for writing.\n" + NotFound(kTsk + 1, kLex) + lexText +
           NotFound(kLex + 1, 9) + "\n\aFinished OK!\n",
       notepack::kExitOk},
      {"both read-only", true, true,
       NotFound(0, kTsk) + "TSK.DAT cannot be opened for writing.\n" + NotFound(kTsk + 1, kLex) + lexText +
           NotFound(kLex + 1, 9) + "\n\aFinished OK!\n",
       notepack::kExitOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    GiveToRunner(dir.Path());
    PairFiles tsk = EditedSample(PairKind::VerseKeyed);
    WriteRunnersPair(dir.Path(), kTsk, tsk);
    WriteRunnersPair(dir.Path(), kLex, lex);
    if (c.indexProtected) ProtectFromRunner(dir / "TSK.NDX");
    if (c.dataProtected) ProtectFromRunner(dir / "TSK.DAT");

    ProgramResult run = RunAsRunner(dir.Path());
    SKIP_IF_RUNNER_UNAVAILABLE();
    EXPECT_EQ(run.exitCode, c.status);
    EXPECT_EQ(WithoutBanner(run.output), std::string(kWarningText) + c.afterWarning);
    PairFiles after = ReadPair(dir.Path(), kTsk);
    EXPECT_TRUE(SameBytes(after.data, tsk.data));
    EXPECT_TRUE(SameBytes(after.index, tsk.index));
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
  }
}

// A directory the user may not write: the pair's files are writable, but no
// new file can be put beside them.
TEST_F(NotepackProtectionTest, ReadOnlyDirectoryEndsTheRunUntouched) {
  PairFiles tsk = EditedSample(PairKind::VerseKeyed);
  WriteRunnersPair(dir_.Path(), kTsk, tsk);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
  ProgramResult run = RunAsRunner(dir_.Path());
  ::chmod(dir_.Path().c_str(), 0700);
  SKIP_IF_RUNNER_UNAVAILABLE();
  EXPECT_EQ(run.exitCode, notepack::kExitFailed);
  EXPECT_EQ(WithoutBanner(run.output),
            std::string(kWarningText) + NotFound(0, kTsk) +
                "\nUnable to create \"TEMP.VKI\".  Press <Any Key>.\n\n\aProgram Abnormally Terminated\n");
  PairFiles after = ReadPair(dir_.Path(), kTsk);
  EXPECT_TRUE(SameBytes(after.data, tsk.data));
  EXPECT_TRUE(SameBytes(after.index, tsk.index));
}

}  // namespace
}  // namespace compactortest
