// The real program killed at many points of a large compaction: a later run
// always ends with the right pair. A termination signal removes the
// temporary files.
#include <gtest/gtest.h>

#include "tests/compactor/notepack_fixture.h"
#include "tests/support/temp_dir.h"

namespace compactortest {
namespace {

using testsupport::TempDir;

// Builds one large pair and its modelled result once, then gives each run of the program a fresh
// copy and stops it after a chosen number of bytes of output. One test kills the run outright and
// lets a second run finish the work; the other sends a signal the program can act on and expects
// the old pair back untouched. Both tests only read the shared pair.
constexpr int kTsk = 3;

class NotepackInterruptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    before_ = new PairFiles(LargeVersePair(8000, 8, 7));
    expected_ = new PairFiles(ModelCompaction(PairKind::VerseKeyed, *before_).files);
  }
  static void TearDownTestSuite() {
    delete before_;
    delete expected_;
  }
  static PairFiles* before_;
  static PairFiles* expected_;
};

PairFiles* NotepackInterruptTest::before_ = nullptr;
PairFiles* NotepackInterruptTest::expected_ = nullptr;

TEST_F(NotepackInterruptTest, KilledAtManyPointsThenRunAgain) {
  ASSERT_GT(before_->data.size(), 8000000u);
  TempDir whole;
  WriteListedPair(whole.Path(), kTsk, *before_);
  const std::size_t outputSize = RunNotepackIn(whole.Path()).output.size();
  ASSERT_GT(outputSize, 40000u);

  int killed = 0;
  const int points = 24;
  for (int point = 0; point <= points; ++point) {
    // Spreads the points evenly from 600 bytes to the whole output: with 40200 bytes, point 0
    // stops after 600, point 12 after 20400 and point 24 after 40200.
    std::size_t after = 600 + (outputSize - 600) * static_cast<std::size_t>(point) / points;
    SCOPED_TRACE("killed after " + std::to_string(after) + " bytes of output");
    TempDir dir;
    WriteListedPair(dir.Path(), kTsk, *before_);
    testsupport::ProgramResult run = testsupport::RunProgramAndStop(testsupport::ProgramPath("notepack"), {},
                                                                    dir.Path(), "\n", after, testsupport::Stop::kKill);
    if (run.stopped) ++killed;
    PairFiles now = ReadPair(dir.Path(), kTsk);
    // New data may still lie beside the old index, so the index is not checked in that case and
    // the rerun has to rebuild it. Old data under a new index would send readers to wrong offsets.
    if (now.data == before_->data) {
      EXPECT_TRUE(SameBytes(now.index, before_->index)) << "old data needs the old index";
    } else {
      EXPECT_TRUE(SameBytes(now.data, expected_->data)) << "data file neither old nor new";
    }
    testsupport::ProgramResult rerun = RunNotepackIn(dir.Path());
    EXPECT_EQ(rerun.exitCode, 0);
    PairFiles final = ReadPair(dir.Path(), kTsk);
    EXPECT_TRUE(SameBytes(final.data, expected_->data));
    EXPECT_TRUE(SameBytes(final.index, expected_->index));
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
  }
  // The last point waits for the whole output, so that run may end by itself; at least 13 of the
  // 25 runs must really have been cut short.
  EXPECT_GT(killed, points / 2) << "most runs were killed before they ended";
}

TEST_F(NotepackInterruptTest, TerminationSignalRemovesTemporaryFiles) {
  for (testsupport::Stop how : {testsupport::Stop::kTerminate, testsupport::Stop::kInterrupt}) {
    SCOPED_TRACE(how == testsupport::Stop::kTerminate ? "terminate" : "interrupt");
    TempDir dir;
    WriteListedPair(dir.Path(), kTsk, *before_);
    testsupport::ProgramResult run =
        testsupport::RunProgramAndStop(testsupport::ProgramPath("notepack"), {}, dir.Path(), "\n", 4000, how);
    if (!run.stopUnavailable.empty()) GTEST_SKIP() << run.stopUnavailable;
    ASSERT_TRUE(run.stopped) << "the run ended before the signal; exit " << run.exitCode;
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
    PairFiles now = ReadPair(dir.Path(), kTsk);
    EXPECT_TRUE(SameBytes(now.data, before_->data));
    EXPECT_TRUE(SameBytes(now.index, before_->index));
  }
}

}  // namespace
}  // namespace compactortest
