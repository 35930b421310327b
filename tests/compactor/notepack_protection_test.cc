// Pairs the user protected and pairs reached through symbolic links, run as
// a user without privileges (on POSIX systems a spare user id when the tests
// run as root, the test's own user otherwise; on Windows the test's own
// user, whom the read-only attribute binds): a pair that may not be written
// is never replaced, and a linked pair is compacted where its links point.
#include <gtest/gtest.h>

#include "compactor/notepack.h"
#include "platform/paths.h"
#include "tests/compactor/notepack_fixture.h"
#include "tests/support/system_facilities.h"
#include "tests/support/temp_dir.h"

namespace compactortest {
namespace {

using testsupport::FileExists;
using testsupport::ProgramResult;
using testsupport::ReadFile;
using testsupport::TempDir;

constexpr int kTsk = 3;
constexpr int kLex = 7;

// Makes a file or directory the runner's own, so that it may write it.
void GiveToRunner(const std::string& path) { ASSERT_TRUE(testsupport::GiveToProtectionTestUser(path)); }

// Makes a file one that the runner may not write.
void ProtectFromRunner(const std::string& path) { ASSERT_TRUE(testsupport::ProtectFromWriting(path)); }

std::string NotFound(int from, int to) {
  std::string out;
  for (int p = from; p < to; ++p) out += std::string(kListedPairs[p].data) + " was not found.\n";
  return out;
}

// Where the notepack that the runner runs was built: the build directory,
// or a copy of the build under a directory of mode 0700 that the runner
// cannot enter (a checkout under /root), which the runs must reach all the
// same.
enum class BuildPlace { kBuildDirectory, kPrivateBuild };

const char* PlaceText(BuildPlace place) {
  return place == BuildPlace::kBuildDirectory ? "BuildDirectory" : "PrivateBuild";
}
std::string PlaceName(const ::testing::TestParamInfo<BuildPlace>& info) { return PlaceText(info.param); }
void PrintTo(BuildPlace place, std::ostream* out) { *out << PlaceText(place); }

// The scratch directories lie where the runner can reach them, whatever
// TMPDIR says; "" (the temporary directory) when there is no such place,
// and the runs then skip.
std::string RunnersScratch() {
  std::string whyNot;
  return testsupport::ScratchReachableBy(testsupport::ProtectionTestUser(), &whyNot);
}

class NotepackProtectionTest : public ::testing::TestWithParam<BuildPlace> {
 protected:
  void SetUp() override {
    GiveToRunner(dir_.Path());
    notepack_ = testsupport::ProgramPath("notepack");
    if (GetParam() == BuildPlace::kPrivateBuild) MakePrivateBuild();
  }

  void MakePrivateBuild() {
    if (testsupport::ProtectionTestUser() < 0)
      GTEST_SKIP() << "the runner is the test's own user, who can reach any build it made";
    const std::string bin = private_ / "build/bin";
    testsupport::MakeDirectories(bin);
    ASSERT_TRUE(testsupport::SetModeBits(private_.Path(), 0700));
    notepack_ = bin + "/notepack";
    testsupport::WriteFile(notepack_, ReadFile(testsupport::ProgramPath("notepack")));
    ASSERT_TRUE(testsupport::SetModeBits(notepack_, 0755));
  }

  // Runs notepack in `dir` as the runner; skips the test when the runner
  // cannot be taken on or cannot reach the directory.
  ProgramResult RunAsRunner(const std::string& dir, const std::string& keys = "\n\n") {
    testsupport::RunSettings settings;
    settings.workingDir = dir;
    settings.stdinText = keys;
    settings.uid = testsupport::ProtectionTestUser();
    ProgramResult run = testsupport::RunProgramWith(notepack_, {}, settings);
    const std::string user = std::to_string(settings.uid);
    if (run.exitCode == testsupport::kCannotSetUp) skipped_ = "cannot run as user " + user + ": " + run.cannotSetUp;
    if (run.exitCode == 126) skipped_ = dir + " is not reachable for user " + user;
    return run;
  }

  // Writes a listed pair into `dir`, owned by the runner.
  void WriteRunnersPair(const std::string& dir, int listed, const PairFiles& files) {
    WriteListedPair(dir, listed, files);
    GiveToRunner(dir + "/" + kListedPairs[listed].index);
    GiveToRunner(dir + "/" + kListedPairs[listed].data);
  }

  TempDir dir_{RunnersScratch()};
  TempDir private_;
  std::string notepack_;
  std::string skipped_;
};

#define SKIP_IF_RUNNER_UNAVAILABLE() \
  do {                               \
    if (!skipped_.empty()) GTEST_SKIP() << skipped_; \
  } while (false)

// A read-only index ends the run before anything is written; a read-only
// data file is reported and the run goes on with the next pair.
TEST_P(NotepackProtectionTest, ReadOnlyPairIsNeverReplaced) {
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
    TempDir dir(RunnersScratch());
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
// new file can be put beside them. Windows has no such directory the tests
// can make: the read-only attribute of a directory does not keep new files
// out (it marks a customised folder), only an access list would.
TEST_P(NotepackProtectionTest, ReadOnlyDirectoryEndsTheRunUntouched) {
  if (const char* why = testsupport::WhyMissing(testsupport::Facility::kModeBits))
    GTEST_SKIP() << "a directory that keeps new files out needs permission bits (the read-only attribute of a "
                    "directory does not keep them out): "
                 << why;
  PairFiles tsk = EditedSample(PairKind::VerseKeyed);
  WriteRunnersPair(dir_.Path(), kTsk, tsk);
  ASSERT_TRUE(testsupport::SetModeBits(dir_.Path(), 0555));
  ProgramResult run = RunAsRunner(dir_.Path());
  EXPECT_TRUE(testsupport::SetModeBits(dir_.Path(), 0700));
  SKIP_IF_RUNNER_UNAVAILABLE();
  EXPECT_EQ(run.exitCode, notepack::kExitFailed);
  EXPECT_EQ(WithoutBanner(run.output),
            std::string(kWarningText) + NotFound(0, kTsk) +
                "\nUnable to create \"TEMP.VKI\".  Press <Any Key>.\n\n\aProgram Abnormally Terminated\n");
  PairFiles after = ReadPair(dir_.Path(), kTsk);
  EXPECT_TRUE(SameBytes(after.data, tsk.data));
  EXPECT_TRUE(SameBytes(after.index, tsk.index));
}

// The pair's files in modules/ are relative links into store/.
class LinkedPairTest : public NotepackProtectionTest {
 protected:
  void SetUp() override {
    NotepackProtectionTest::SetUp();
    if (IsSkipped()) return;
    VP_REQUIRE_FACILITY(testsupport::Facility::kSymbolicLinks);
    testsupport::MakeDirectories(modules_);
    testsupport::MakeDirectories(store_);
    GiveToRunner(modules_);
    GiveToRunner(store_);
  }
  void Link(const char* name, const std::string& target) {
    ASSERT_TRUE(testsupport::MakeSymbolicLink(target, modules_ + "/" + name));
    GiveToRunner(modules_ + "/" + name);
  }
  void LinkPair(const PairFiles& pair) {
    WriteRunnersPair(store_, kTsk, pair);
    Link("TSK.DAT", "../store/TSK.DAT");
    Link("TSK.NDX", "../store/TSK.NDX");
  }
  void ExpectLinksKept() {
    EXPECT_TRUE(testsupport::IsSymbolicLink(modules_ + "/TSK.DAT"));
    EXPECT_TRUE(testsupport::IsSymbolicLink(modules_ + "/TSK.NDX"));
    EXPECT_EQ(testsupport::SymbolicLinkText(modules_ + "/TSK.DAT"), "../store/TSK.DAT");
    EXPECT_EQ(testsupport::SymbolicLinkText(modules_ + "/TSK.NDX"), "../store/TSK.NDX");
    EXPECT_FALSE(HasTemporaryFiles(modules_));
    EXPECT_FALSE(HasTemporaryFiles(store_));
  }

  std::string modules_ = dir_ / "modules";
  std::string store_ = dir_ / "store";
};

TEST_P(LinkedPairTest, CompactsTheFilesTheLinksName) {
  PairFiles before = EditedSample(PairKind::VerseKeyed);
  LinkPair(before);
  ModelResult expected = ModelCompaction(PairKind::VerseKeyed, before);

  ProgramResult run = RunAsRunner(modules_, "\n");
  SKIP_IF_RUNNER_UNAVAILABLE();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(WithoutBanner(run.output), FinishedRun(PairLines({{kTsk, CompactedText("TSK.DAT", expected)}})));
  PairFiles after = ReadPair(store_, kTsk);
  EXPECT_TRUE(SameBytes(after.data, expected.files.data));
  EXPECT_TRUE(SameBytes(after.index, expected.files.index));
  ExpectLinksKept();

  ProgramResult again = RunAsRunner(modules_, "\n");
  EXPECT_EQ(WithoutBanner(again.output), FinishedRun(PairLines({{kTsk, "Cleanup of TSK.DAT is not required.\n"}})))
      << "the marker of the file the link names was cleared";
}

// Links that cannot be followed safely leave everything as it was.
TEST_P(LinkedPairTest, LinksThatMayNotBeFollowed) {
  PairFiles before = EditedSample(PairKind::VerseKeyed);
  struct Case {
    const char* what;
    const char* indexTarget;  // TSK.DAT always links to ../store/TSK.DAT
    bool protectData;
    std::string line;
    int status;
  } cases[] = {
      {"data file read-only behind its link", "../store/TSK.NDX", true, "TSK.DAT cannot be opened for writing.\n",
       notepack::kExitOk},
      {"index link that names nothing", "../store/MISSING.NDX", false,
       "\nUnable to create new TSK.NDX.  Press <Any Key>.\n", notepack::kExitFailed},
      {"index link to the data file", "../store/TSK.DAT", false, "\nUnable to create new TSK.NDX.  Press <Any Key>.\n",
       notepack::kExitFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::DeleteFile(modules_ + "/TSK.DAT");
    platform::DeleteFile(modules_ + "/TSK.NDX");
    WriteRunnersPair(store_, kTsk, before);
    Link("TSK.DAT", "../store/TSK.DAT");
    Link("TSK.NDX", c.indexTarget);
    if (c.protectData) ProtectFromRunner(store_ + "/TSK.DAT");

    ProgramResult run = RunAsRunner(modules_);
    SKIP_IF_RUNNER_UNAVAILABLE();
    EXPECT_EQ(run.exitCode, c.status);
    const std::string rest =
        c.status == notepack::kExitOk ? NotFound(kTsk + 1, 9) + "\n\aFinished OK!\n" : "\n\aProgram Abnormally Terminated\n";
    EXPECT_EQ(WithoutBanner(run.output), std::string(kWarningText) + NotFound(0, kTsk) + c.line + rest);
    PairFiles after = ReadPair(store_, kTsk);
    EXPECT_TRUE(SameBytes(after.data, before.data));
    EXPECT_TRUE(SameBytes(after.index, before.index));
    EXPECT_EQ(testsupport::SymbolicLinkText(modules_ + "/TSK.NDX"), c.indexTarget);
    EXPECT_FALSE(FileExists(store_ + "/MISSING.NDX"));
    EXPECT_FALSE(HasTemporaryFiles(modules_));
    EXPECT_FALSE(HasTemporaryFiles(store_));
    EXPECT_TRUE(testsupport::AllowWriting(store_ + "/TSK.DAT"));
  }
}

const BuildPlace kBothPlaces[] = {BuildPlace::kBuildDirectory, BuildPlace::kPrivateBuild};
INSTANTIATE_TEST_SUITE_P(Places, NotepackProtectionTest, ::testing::ValuesIn(kBothPlaces), PlaceName);
INSTANTIATE_TEST_SUITE_P(Places, LinkedPairTest, ::testing::ValuesIn(kBothPlaces), PlaceName);

// Runs as the test's own user, from the build directory alone.
class LinkedPairKillTest : public LinkedPairTest {};
INSTANTIATE_TEST_SUITE_P(Build, LinkedPairKillTest, ::testing::Values(BuildPlace::kBuildDirectory), PlaceName);

// Killed at many points of a large compaction through links: the files the
// links name are always the old pair or the new data file with the old
// index, and a later run finishes the job.
TEST_P(LinkedPairKillTest, KilledAtManyPointsThenRunAgain) {
  const PairFiles before = LargeVersePair(4000, 6, 11);
  const PairFiles expected = ModelCompaction(PairKind::VerseKeyed, before).files;
  LinkPair(before);
  const std::size_t outputSize = RunNotepackIn(modules_).output.size();
  ASSERT_GT(outputSize, 20000u);
  const int points = 12;
  for (int point = 0; point <= points; ++point) {
    std::size_t after = 600 + (outputSize - 600) * static_cast<std::size_t>(point) / points;
    SCOPED_TRACE("killed after " + std::to_string(after) + " bytes of output");
    WriteListedPair(store_, kTsk, before);
    testsupport::RunProgramAndStop(testsupport::ProgramPath("notepack"), {}, modules_, "\n", after,
                                   testsupport::Stop::kKill);
    PairFiles now = ReadPair(store_, kTsk);
    if (now.data == before.data) {
      EXPECT_TRUE(SameBytes(now.index, before.index)) << "old data needs the old index";
    } else {
      EXPECT_TRUE(SameBytes(now.data, expected.data)) << "data file neither old nor new";
    }
    EXPECT_TRUE(testsupport::IsSymbolicLink(modules_ + "/TSK.DAT"));
    EXPECT_TRUE(testsupport::IsSymbolicLink(modules_ + "/TSK.NDX"));
    ASSERT_EQ(RunNotepackIn(modules_).exitCode, 0);
    PairFiles final = ReadPair(store_, kTsk);
    EXPECT_TRUE(SameBytes(final.data, expected.data));
    EXPECT_TRUE(SameBytes(final.index, expected.index));
    ExpectLinksKept();
  }
}

}  // namespace
// A pair compacted by root keeps its owner, group and permission bits:
// the new files are not root's.
TEST(NotepackOwnerTest, PairCompactedByRootKeepsItsOwner) {
  TempDir dir;
  PairFiles tsk = EditedSample(PairKind::VerseKeyed);
  WriteListedPair(dir.Path(), kTsk, tsk);
  std::uint32_t user = 0, group = 0;
  if (!testsupport::OwnerOf(dir / "TSK.DAT", user, group)) GTEST_SKIP() << "files here carry no owner and group";
  if (testsupport::ProtectionTestUser() < 0) GTEST_SKIP() << "giving files away needs root";
  for (const char* name : {"TSK.DAT", "TSK.NDX"}) {
    ASSERT_TRUE(testsupport::SetOwnerOf(dir / name, 65534, 65533));
    ASSERT_TRUE(testsupport::SetModeBits(dir / name, 0640));
  }
  ProgramResult run = RunNotepackIn(dir.Path());
  EXPECT_EQ(run.exitCode, notepack::kExitOk) << run.output;
  EXPECT_NE(run.output.find("OK!"), std::string::npos) << run.output;
  EXPECT_FALSE(SameBytes(ReadPair(dir.Path(), kTsk).data, tsk.data)) << "the pair was not compacted";
  for (const char* name : {"TSK.DAT", "TSK.NDX"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(testsupport::OwnerOf(dir / name, user, group));
    EXPECT_EQ(user, 65534u);
    EXPECT_EQ(group, 65533u);
    EXPECT_EQ(testsupport::ModeBits(dir / name), 0640u);
  }
}

}  // namespace compactortest
