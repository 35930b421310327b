// Failures of writes, flushes, renames and the free-space test, made with the
// fault-injecting file system; and a crash before every change to the disk.
// Whatever happens, no live record is lost and a later run ends with the
// right pair.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "compactor/notepack.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/compactor/notepack_fixture.h"
#include "tests/support/crash_harness.h"
#include "tests/support/fake_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace compactortest {
namespace {

using platform::FileOp;
using testsupport::TempDir;

constexpr int kTsk = 3;

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test must come first: without it the subtraction would wrap for a short output and
  // compare would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test starts from the same heavily edited pair in a directory of its own. The starting bytes
// stay in before_ and the right result in expected_, so a test can tell old files from new ones
// after a failure and can put the pair back as often as it needs.
class NotepackFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = LargeVersePair(3000, 3);
    // The copy takes several buffer loads, so a write can fail part-way.
    ASSERT_GT(before_.data.size(), 1500000u);
    // Worked out once from the starting bytes. It also holds for a rerun that finds the data file
    // already compacted, because compacting it again changes nothing and gives the same index.
    expected_ = ModelCompaction(PairKind::VerseKeyed, before_).files;
    WriteListedPair(dir_.Path(), kTsk, before_);
  }
  // A clean run after the failure must finish the job.
  void ExpectRerunFinishes() {
    // Call this only after the fault hook is gone, or the rerun meets the same failure. It checks
    // for temporary files as well, so whatever the failed run left must be replaced or removed.
    InProcessRun rerun = RunInProcess(dir_.Path());
    EXPECT_EQ(rerun.status, 0) << rerun.output;
    PairFiles after = ReadPair(dir_.Path(), kTsk);
    EXPECT_TRUE(SameBytes(after.data, expected_.data));
    EXPECT_TRUE(SameBytes(after.index, expected_.index));
    EXPECT_FALSE(HasTemporaryFiles(dir_.Path()));
  }

  TempDir dir_;
  PairFiles before_;
  PairFiles expected_;
};

// What is on the disk after the failure. The data file is renamed before the index, so a stop
// between the two leaves new data with the old index; that index still has its marker set, which
// makes the next run compact again and rebuild it. The reverse, old data with a new index, must
// not occur, since its offsets would point to the wrong places.
enum class Left { OldPair, NewDataOldIndex, NewPair };

TEST_F(NotepackFaultTest, FailedOperationsLoseNothing) {
  const std::string dir = dir_.Path();
  struct Case {
    const char* what;
    platform::FaultHook hook;
    // Only the part that differs from case to case; the closing lines common to all failures are
    // added at the comparison.
    std::string message;
    Left left;
  } cases[] = {
      {"read of the data file", platform::FailingFrom(FileOp::Read, 1, "/TSK.DAT"),
       "\nUnable to read TSK.DAT: Permission denied.  Press <Any Key>.\n", Left::OldPair},
      {"a read part-way through the data file", platform::FailingFrom(FileOp::Read, 3, "/TSK.DAT"),
       "\nUnable to read TSK.DAT: Permission denied.  Press <Any Key>.\n", Left::OldPair},
      {"first write of the new data file", platform::FailingFrom(FileOp::Write, 1, "/TEMP.VKI"),
       "\nUnable to write \"TEMP.VKI\": No space left on device.  Press <Any Key>.\n", Left::OldPair},
      {"a write part-way through the data file", platform::FailingFrom(FileOp::Write, 2, "/TEMP.VKI"),
       "\nUnable to write \"TEMP.VKI\": No space left on device.  Press <Any Key>.\n", Left::OldPair},
      {"write of the new index", platform::FailingFrom(FileOp::Write, 1, "/TEMP.VKX"),
       "\nUnable to write \"TEMP.VKX\": No space left on device.  Press <Any Key>.\n", Left::OldPair},
      {"flush of the new data file", platform::FailingFrom(FileOp::Sync, 1, "/TEMP.VKI"),
       "\nUnable to write \"TEMP.VKI\": No space left on device.  Press <Any Key>.\n", Left::OldPair},
      {"flush of the new index", platform::FailingFrom(FileOp::Sync, 1, "/TEMP.VKX"),
       "\nUnable to write \"TEMP.VKX\": No space left on device.  Press <Any Key>.\n", Left::OldPair},
      {"creation of the new data file", platform::FailingFrom(FileOp::Create, 1, "/TEMP.VKI"),
       "\nUnable to create \"TEMP.VKI\".  Press <Any Key>.\n", Left::OldPair},
      {"creation of the new index", platform::FailingFrom(FileOp::Create, 1, "/TEMP.VKX"),
       "\nUnable to create new TSK.NDX.  Press <Any Key>.\n", Left::OldPair},
      {"rename of the data file", platform::FailingFrom(FileOp::Rename, 1, "/TSK.DAT"),
       "\nUnable to rename \"TEMP.VKI\" to TSK.DAT: Permission denied. TSK.DAT and TSK.NDX are unchanged.  Press "
       "<Any Key>.\n",
       Left::OldPair},
      {"directory flush after the data file", platform::FailingFrom(FileOp::Sync, 1, dir),
       "\nUnable to flush the directory after renaming \"TEMP.VKI\" to TSK.DAT: No space left on device. TSK.DAT is "
       "compacted but TSK.NDX is not rebuilt; run NOTEPACK again.  Press <Any Key>.\n",
       Left::NewDataOldIndex},
      {"rename of the index", platform::FailingFrom(FileOp::Rename, 1, "/TSK.NDX"),
       "\nUnable to rename \"TEMP.VKX\" to TSK.NDX: Permission denied. TSK.DAT is compacted but TSK.NDX is not "
       "rebuilt; run NOTEPACK again.  Press <Any Key>.\n",
       Left::NewDataOldIndex},
      {"directory flush after the index", platform::FailingFrom(FileOp::Sync, 2, dir),
       "\nUnable to flush the directory after renaming \"TEMP.VKX\" to TSK.NDX: No space left on device.  Press <Any "
       "Key>.\n",
       Left::NewPair},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rerun at the end of the previous case left a compacted pair, so the edited one has to be
    // put back first.
    WriteListedPair(dir, kTsk, before_);
    InProcessRun run;
    {
      // The hook lives only in this block, so the reads, checks and rerun below work on an
      // undisturbed file system.
      platform::ScopedFaultHook fault(c.hook);
      run = RunInProcess(dir);
    }
    EXPECT_EQ(run.status, notepack::kExitFailed);
    EXPECT_TRUE(EndsWith(run.output, c.message + "\n\aProgram Abnormally Terminated\n")) << run.output;
    // One key confirms the run at the start and the other answers the error message.
    EXPECT_EQ(run.keysRead, 2) << "the message waits for a key";
    EXPECT_FALSE(HasTemporaryFiles(dir));
    PairFiles now = ReadPair(dir, kTsk);
    // The data file is old only when the failure came before or at its own rename; the index is
    // new only when both renames succeeded.
    EXPECT_TRUE(SameBytes(now.data, c.left == Left::OldPair ? before_.data : expected_.data));
    EXPECT_TRUE(SameBytes(now.index, c.left == Left::NewPair ? expected_.index : before_.index));
    ExpectRerunFinishes();
  }
}

TEST_F(NotepackFaultTest, TemporaryFileThatCannotBeDeletedIsNamed) {
  InProcessRun run;
  {
    // Both faults are held in variables until the block ends, so they act together: the failed
    // write makes the run give up, and the clean-up of the file it had begun then fails too.
    auto writes = platform::FailOperationsFrom(FileOp::Write, 1, "/TEMP.VKI");
    auto deletes = platform::FailOperationsFrom(FileOp::Delete, 1, "/TEMP.VKI");
    run = RunInProcess(dir_.Path());
  }
  EXPECT_EQ(run.status, notepack::kExitFailed);
  EXPECT_NE(run.output.find("Unable to delete \"TEMP.VKI\": Permission denied.\n"), std::string::npos) << run.output;
  EXPECT_TRUE(SameBytes(ReadPair(dir_.Path(), kTsk).data, before_.data));
  ExpectRerunFinishes();  // the stale file is replaced
}

TEST_F(NotepackFaultTest, FreeSpaceTest) {
  const std::uint64_t size = before_.data.size();
  struct Case {
    const char* what;
    // No value means that the free space could not be found out; the run must then go ahead
    // instead of refusing.
    std::optional<std::uint64_t> free;
    bool enough;
  } cases[] = {
      {"exactly the data file's size", size, true},
      {"one byte less", size - 1, false},
      {"beyond 4 GiB, where 32 bits would wrap to a few bytes", (std::uint64_t{1} << 32) + 10, true},
      {"unknown", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteListedPair(dir_.Path(), kTsk, before_);
    // The second key is needed only when the run stops with a message. It is not Enter, which
    // shows that another key will do.
    testsupport::FakeConsole console({platform::kKeyEnter, 'x'});
    notepack::NotepackOptions options;
    options.directory = dir_.Path();
    std::string askedFor;
    // RunNotepack is called directly here because RunInProcess has no way to replace the
    // free-space query. The directory asked about is noted, so a query for some other place is
    // caught as well.
    options.freeSpace = [&](const std::string& where) {
      askedFor = where;
      return c.free;
    };
    int status = notepack::RunNotepack(console, {}, options);
    EXPECT_EQ(askedFor, dir_.Path());
    PairFiles now = ReadPair(dir_.Path(), kTsk);
    if (c.enough) {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(SameBytes(now.data, expected_.data));
    } else {
      EXPECT_EQ(status, notepack::kExitFailed);
      // The text begins with the line of the pair before this one, so the earlier pairs are dealt
      // with first and the run ends at the pair that does not fit.
      EXPECT_TRUE(EndsWith(console.output,
                           "PNT.DAT was not found.\n\nUnsufficient disk space to clean up Commentary. Press <Any Key>.\n"
                           "\n\aProgram Abnormally Terminated\n"))
          << console.output;
      EXPECT_EQ(console.keysRead, 2);
      EXPECT_TRUE(SameBytes(now.data, before_.data));
      EXPECT_TRUE(SameBytes(now.index, before_.index));
      // The refusal must leave no trace: both files unchanged and no temporary file begun and
      // forgotten.
      EXPECT_FALSE(HasTemporaryFiles(dir_.Path()));
    }
  }
}

// The process dies just before each change to the disk in turn; the next
// run must end with the right pair whatever state the crash left.
TEST_F(NotepackFaultTest, CrashBeforeEveryChangeToTheDisk) {
  const auto run = [&] { RunInProcess(dir_.Path()); };
  // The names of the changes in the order a full run makes them. They set the number of crash
  // points and label each one in a failure report.
  const std::vector<std::string> changes = testsupport::DiskChanges(run);
  ASSERT_GT(changes.size(), 10u);
  int oldPairs = 0, newDataOldIndex = 0;
  for (std::size_t k = 1; k <= changes.size(); ++k) {
    SCOPED_TRACE(changes[k - 1]);
    // Every round needs the edited pair again, since the rerun of the previous round compacted it.
    WriteListedPair(dir_.Path(), kTsk, before_);
    ASSERT_TRUE(testsupport::CrashBeforeDiskChange(k, run));
    PairFiles now = ReadPair(dir_.Path(), kTsk);
    bool oldData = now.data == before_.data;
    EXPECT_TRUE(oldData || now.data == expected_.data) << "data file neither old nor new";
    if (oldData) {
      // This is the order rule at work: the new index must not reach its place before the new data
      // file has.
      EXPECT_TRUE(SameBytes(now.index, before_.index)) << "old data needs the old index";
      ++oldPairs;
    } else if (now.index == before_.index) {
      // If both files are new already, neither counter moves; the rerun check below still covers
      // that state.
      ++newDataOldIndex;
    }
    ExpectRerunFinishes();
  }
  // Both states that a crash may leave have been met.
  EXPECT_GT(oldPairs, 5);
  // At least one crash has to fall between the two renames, or the loop would not have tried the
  // state that depends on the marker for its repair.
  EXPECT_GT(newDataOldIndex, 0);
}

// Every file of a directory, by name.
std::map<std::string, std::string> DirectoryFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : platform::ListDirectory(dir)) files[name] = testsupport::ReadFile(dir + "/" + name);
  return files;
}

void RemoveDirectoryFiles(const std::string& dir) {
  // Writing the pair replaces only its own two files. A TEMP file left by one round would
  // otherwise stay and be counted in the snapshots of the next.
  for (const std::string& name : platform::ListDirectory(dir)) platform::DeleteFile(dir + "/" + name);
}

// Where no process can be copied (Windows) the harness stops every change
// from the k-th on instead of crashing; the disk must then hold exactly what
// the crash leaves, temporary files included. (On Windows both are the same
// run; the comparison is made where the crash is a real one.)
TEST_F(NotepackFaultTest, StoppingTheChangesLeavesWhatACrashLeaves) {
  const auto run = [&] { RunInProcess(dir_.Path()); };
  const std::vector<std::string> changes = testsupport::DiskChanges(run);
  ASSERT_GT(changes.size(), 10u);
  for (std::size_t k = 1; k <= changes.size(); ++k) {
    SCOPED_TRACE(changes[k - 1]);
    RemoveDirectoryFiles(dir_.Path());
    WriteListedPair(dir_.Path(), kTsk, before_);
    ASSERT_TRUE(testsupport::CrashBeforeDiskChange(k, run));
    // The snapshot is taken before any rerun, because a rerun would clear away the very leftovers
    // that are to be compared.
    const std::map<std::string, std::string> crashed = DirectoryFiles(dir_.Path());
    RemoveDirectoryFiles(dir_.Path());
    WriteListedPair(dir_.Path(), kTsk, before_);
    ASSERT_TRUE(testsupport::StopBeforeDiskChange(k, run));
    const std::map<std::string, std::string> stopped = DirectoryFiles(dir_.Path());
    // Equal counts, together with every crashed name being found among the stopped ones, mean that
    // both directories hold the same set of files.
    ASSERT_EQ(crashed.size(), stopped.size());
    for (const auto& file : crashed) {
      auto same = stopped.find(file.first);
      ASSERT_NE(same, stopped.end()) << file.first;
      // Compared as a plain condition, so that a difference does not print files of more than a
      // megabyte.
      EXPECT_TRUE(same->second == file.second) << file.first << " differs";
    }
  }
  EXPECT_FALSE(testsupport::StopBeforeDiskChange(changes.size() + 1, run)) << "the run has no further change";
}

}  // namespace
}  // namespace compactortest
