// Replacing a set of files together: every target ends all old or all new,
// whatever step fails and wherever the process is stopped.
#include "platform/file_replacement.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/directories.h"
#include "platform/paths.h"
#include "tests/support/crash_harness.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::FileOp;
using platform::FileReplacement;
using platform::ReplaceStep;
using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The names in a directory and their contents.
std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : platform::ListDirectory(dir)) files[name] = ReadFile(dir + "/" + name);
  return files;
}

// Three targets, A and C with old contents, B new; written and committed.
class ReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(tmp_ / "A", "old a");
    WriteFile(tmp_ / "C", "old c");
    before_ = Contents(tmp_.Path());
    after_ = {{"A", "new a"}, {"B", "new b"}, {"C", "new c"}};
  }

  // Adds the three files and writes their new contents; the failure, if
  // any (a run stopped part way goes on failing, and must not assert).
  platform::Status Fill(FileReplacement& set) {
    for (const char* name : {"A", "B", "C"}) {
      platform::File* file = set.Add(tmp_ / name);
      if (file == nullptr) return set.Failure();
      const std::string& bytes = after_[name];
      platform::Status written = file->Write(bytes.data(), bytes.size());
      if (!written) return written;
    }
    return platform::Status();
  }

  platform::Status Replace() {
    FileReplacement set(".tmp", ".old");
    platform::Status filled = Fill(set);
    return filled ? set.Commit() : filled;
  }

  TempDir tmp_;
  std::map<std::string, std::string> before_;
  std::map<std::string, std::string> after_;
};

TEST_F(ReplacementTest, CommitPutsEveryNewFileInPlaceAndLeavesNothingElse) {
  std::vector<std::string> renamed;
  platform::Status status;
  {
    platform::ScopedFaultHook record([&](FileOp op, const std::string& path) {
      if (op == FileOp::Rename) renamed.push_back(platform::FileNamePart(path));
      return false;
    });
    status = Replace();
  }
  ASSERT_TRUE(status) << status.Reason();
  EXPECT_EQ(Contents(tmp_.Path()), after_);
  // Each old file is moved aside just before its new one takes its place,
  // in the order the files were added.
  EXPECT_EQ(renamed, (std::vector<std::string>{"A.old", "A", "B", "C.old", "C"}));
}

TEST_F(ReplacementTest, AbandonedReplacementLeavesTheOldFiles) {
  {
    FileReplacement set(".tmp", ".old");
    ASSERT_TRUE(Fill(set));
    EXPECT_TRUE(FileExists(tmp_ / "B.tmp"));
  }
  EXPECT_EQ(Contents(tmp_.Path()), before_);
}

// A failure at any step leaves the targets exactly as they were: every
// operation of a commit that can fail is failed in turn, alone.
TEST_F(ReplacementTest, EveryFailedStepPutsTheOldFilesBack) {
  struct Step {
    FileOp op;
    const char* path;  // the file (or directory) the step works on
    ReplaceStep reported;
    const char* target;
  };
  const std::string dir = platform::DirectoryPart(tmp_ / "A");
  const Step steps[] = {
      {FileOp::Sync, "A.tmp", ReplaceStep::kWrite, "A"},
      {FileOp::Sync, "C.tmp", ReplaceStep::kWrite, "C"},
      {FileOp::Rename, "A.old", ReplaceStep::kRename, "A"},
      {FileOp::Rename, "A", ReplaceStep::kRename, "A"},
      {FileOp::Rename, "B", ReplaceStep::kRename, "B"},
      {FileOp::Rename, "C.old", ReplaceStep::kRename, "C"},
      {FileOp::Rename, "C", ReplaceStep::kRename, "C"},
      {FileOp::Sync, "", ReplaceStep::kSyncDirectory, "A"},
  };
  for (const Step& step : steps) {
    const std::string failing = std::string(step.path).empty() ? dir : tmp_ / step.path;
    SCOPED_TRACE(failing);
    platform::Status status;
    FileReplacement set(".tmp", ".old");
    {
      // Only the first such operation fails: putting things back is let through.
      bool failed = false;
      platform::ScopedFaultHook fault([&](FileOp op, const std::string& path) {
        if (failed || op != step.op || path != failing) return false;
        failed = true;
        return true;
      });
      ASSERT_TRUE(Fill(set));
      status = set.Commit();
      EXPECT_TRUE(failed) << "the step was never taken";
    }
    EXPECT_FALSE(status);
    EXPECT_EQ(set.FailedStep(), step.reported);
    EXPECT_EQ(set.FailedTarget(), tmp_ / step.target);
    EXPECT_EQ(Contents(tmp_.Path()), before_);
  }
}

// An old file that cannot be put back is kept under its backup name, never
// removed.
TEST_F(ReplacementTest, OldFileThatCannotBePutBackStaysAsItsBackup) {
  FileReplacement set(".tmp", ".old");
  ASSERT_TRUE(Fill(set));
  platform::Status status;
  {
    int renamesToA = 0;
    int renamesToC = 0;
    platform::ScopedFaultHook fault([&](FileOp op, const std::string& path) {
      // Placing C fails (the first rename to C), and so does putting the
      // old A back (the second rename to A).
      if (op == FileOp::Rename && path == tmp_ / "A") return ++renamesToA == 2;
      if (op == FileOp::Rename && path == tmp_ / "C") return ++renamesToC == 1;
      return false;
    });
    status = set.Commit();
  }
  EXPECT_FALSE(status);
  std::map<std::string, std::string> left = Contents(tmp_.Path());
  EXPECT_EQ(left["A.old"], "old a");
  EXPECT_EQ(left["C"], "old c");
  EXPECT_EQ(left.count("C.old"), 0u);
  EXPECT_EQ(left.count("B"), 0u);
  EXPECT_EQ(left.count("C.tmp"), 0u);
}

TEST_F(ReplacementTest, NamesLeftByAKilledRunAreSkippedAndKept) {
  WriteFile(tmp_ / "A.tmp", "left by a killed run");
  WriteFile(tmp_ / "A.old", "a backup left by a killed run");
  WriteFile(tmp_ / "C.old", "someone's file");
  std::map<std::string, std::string> expected = after_;
  expected["A.tmp"] = "left by a killed run";
  expected["A.old"] = "a backup left by a killed run";
  expected["C.old"] = "someone's file";
  FileReplacement set(".tmp", ".old");
  ASSERT_TRUE(Fill(set));
  EXPECT_EQ(set.TemporaryPath(0), tmp_ / "A.1.tmp");
  ASSERT_TRUE(set.Commit());
  EXPECT_EQ(Contents(tmp_.Path()), expected);
}

// A directory in a target's place is refused, never moved aside.
TEST_F(ReplacementTest, DirectoryInATargetsPlaceIsRefused) {
  testsupport::MakeDirectories(tmp_ / "B");
  FileReplacement set(".tmp", ".old");
  ASSERT_TRUE(Fill(set));
  EXPECT_FALSE(set.Commit());
  EXPECT_EQ(set.FailedStep(), ReplaceStep::kRename);
  EXPECT_EQ(set.FailedTarget(), tmp_ / "B");
  EXPECT_TRUE(platform::IsDirectory(tmp_ / "B"));
  platform::RemoveDirectory(tmp_ / "B");
  EXPECT_EQ(Contents(tmp_.Path()), before_);
}

TEST_F(ReplacementTest, FixedTemporaryNameThatExistsIsRefused) {
  WriteFile(tmp_ / "TEMP", "not ours");
  FileReplacement set(".tmp", ".old");
  EXPECT_EQ(set.AddNamed(tmp_ / "A", tmp_ / "TEMP"), nullptr);
  EXPECT_EQ(set.FailedStep(), ReplaceStep::kCreate);
  EXPECT_EQ(ReadFile(tmp_ / "TEMP"), "not ours");
  platform::File* file = set.AddNamed(tmp_ / "A", tmp_ / "FRESH");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Write("x", 1));
  ASSERT_TRUE(set.Commit());
  EXPECT_EQ(ReadFile(tmp_ / "A"), "x");
  EXPECT_FALSE(FileExists(tmp_ / "FRESH"));
}

// A kill that cannot be caught may land between any two changes: the new
// set is never mixed with a missing target unless the old file survives
// under its backup name.
TEST_F(ReplacementTest, CrashAtAnyStepLosesNoOldFile) {
  const auto run = [&] { static_cast<void>(Replace()); };
  const std::vector<std::string> changes = testsupport::DiskChanges(run);
  ASSERT_GE(changes.size(), 5u);
  for (std::size_t k = 1; k <= changes.size(); ++k) {
    SCOPED_TRACE(changes[k - 1]);
    for (const std::string& name : platform::ListDirectory(tmp_.Path())) platform::DeleteFile(tmp_ / name);
    for (const auto& file : before_) WriteFile(tmp_ / file.first, file.second);
    ASSERT_TRUE(testsupport::CrashBeforeDiskChange(k, run));
    std::map<std::string, std::string> left = Contents(tmp_.Path());
    for (const char* name : {"A", "C"}) {
      const std::string old = before_[name];
      const bool kept = left[name] == old || left[std::string(name) + ".old"] == old;
      EXPECT_TRUE(kept || left[name] == after_[name]) << name;
    }
  }
}

// A stop at any step of a commit (SIGTERM, with the clean-up installed)
// leaves the targets as they were, or, once all are in place and on the
// disk, all new; never a temporary file or a backup.
TEST_F(ReplacementTest, StopAtAnyStepLeavesAllOldOrAllNew) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows clean-up is tried through the programs";
#endif
  const auto run = [&] { static_cast<void>(Replace()); };
  const std::vector<std::string> changes = testsupport::DiskChanges(run);
  ASSERT_GE(changes.size(), 5u);
  std::set<std::map<std::string, std::string>> seen;
  for (std::size_t k = 1; k <= changes.size(); ++k) {
    SCOPED_TRACE(changes[k - 1]);
    for (const std::string& name : platform::ListDirectory(tmp_.Path())) platform::DeleteFile(tmp_ / name);
    for (const auto& file : before_) WriteFile(tmp_ / file.first, file.second);
    ASSERT_TRUE(testsupport::SignalBeforeDiskChange(k, run));
    std::map<std::string, std::string> left = Contents(tmp_.Path());
    EXPECT_TRUE(left == before_ || left == after_) << "a mixed set of " << left.size() << " files";
    seen.insert(left);
  }
  EXPECT_EQ(seen.count(before_), 1u) << "no stop left the old files";
}

// Replacing in turn: each file renamed straight over its target and put on
// the disk before the next, so the targets are always the first few new and
// the rest old.
class InTurnTest : public ReplacementTest {
 protected:
  platform::Status ReplaceInTurn() {
    FileReplacement set(".tmp", ".old", platform::ReplaceMode::kInTurn);
    platform::Status filled = Fill(set);
    return filled ? set.Commit() : filled;
  }

  // The targets with the first `placed` of A, B, C new.
  std::map<std::string, std::string> FirstNew(std::size_t placed) {
    std::map<std::string, std::string> files = before_;
    const char* names[] = {"A", "B", "C"};
    for (std::size_t i = 0; i < placed; ++i) files[names[i]] = after_[names[i]];
    return files;
  }

  // How many of A, B, C are new, when they are a run of new then old; -1
  // when they are not.
  int NewPrefix(std::map<std::string, std::string> left) {
    for (const char* name : {"A.tmp", "B.tmp", "C.tmp"}) left.erase(name);
    for (std::size_t placed = 0; placed <= 3; ++placed)
      if (left == FirstNew(placed)) return static_cast<int>(placed);
    return -1;
  }
};

TEST_F(InTurnTest, EachRenameIsOnTheDiskBeforeTheNextAndNothingIsKept) {
  std::vector<std::string> steps;
  platform::Status status;
  {
    platform::ScopedFaultHook record([&](FileOp op, const std::string& path) {
      if (op == FileOp::Rename) steps.push_back("rename " + platform::FileNamePart(path));
      if (op == FileOp::Sync && path == platform::DirectoryPart(tmp_ / "A")) steps.push_back("sync");
      return false;
    });
    status = ReplaceInTurn();
  }
  ASSERT_TRUE(status) << status.Reason();
  EXPECT_EQ(Contents(tmp_.Path()), after_);
  EXPECT_EQ(steps, (std::vector<std::string>{"rename A", "sync", "rename B", "sync", "rename C", "sync"}));
}

// A failure leaves the files renamed before it new, the others old, and no
// temporary file.
TEST_F(InTurnTest, FailedStepLeavesTheFirstFilesNewAndTheRestOld) {
  struct Step {
    FileOp op;
    const char* path;  // "" for the directory
    int occurrence;    // which such operation fails
    ReplaceStep reported;
    const char* target;
    std::size_t placed;
  };
  const std::string dir = platform::DirectoryPart(tmp_ / "A");
  const Step steps[] = {
      {FileOp::Sync, "B.tmp", 1, ReplaceStep::kWrite, "B", 0},
      {FileOp::Rename, "A", 1, ReplaceStep::kRename, "A", 0},
      {FileOp::Sync, "", 1, ReplaceStep::kSyncDirectory, "A", 1},
      {FileOp::Rename, "B", 1, ReplaceStep::kRename, "B", 1},
      {FileOp::Rename, "C", 1, ReplaceStep::kRename, "C", 2},
      {FileOp::Sync, "", 3, ReplaceStep::kSyncDirectory, "C", 3},
  };
  for (const Step& step : steps) {
    const std::string failing = std::string(step.path).empty() ? dir : tmp_ / step.path;
    SCOPED_TRACE(failing + " #" + std::to_string(step.occurrence));
    for (const std::string& name : platform::ListDirectory(tmp_.Path())) platform::DeleteFile(tmp_ / name);
    for (const auto& file : before_) WriteFile(tmp_ / file.first, file.second);
    FileReplacement set(".tmp", ".old", platform::ReplaceMode::kInTurn);
    platform::Status status;
    {
      int seen = 0;
      platform::ScopedFaultHook fault([&](FileOp op, const std::string& path) {
        return op == step.op && path == failing && ++seen == step.occurrence;
      });
      ASSERT_TRUE(Fill(set));
      status = set.Commit();
    }
    EXPECT_FALSE(status);
    EXPECT_EQ(set.FailedStep(), step.reported);
    EXPECT_EQ(set.FailedTarget(), tmp_ / step.target);
    EXPECT_EQ(Contents(tmp_.Path()), FirstNew(step.placed));
  }
}

// A file finished ahead of the commit is not synced again; a temporary file
// that cannot be removed is named.
TEST_F(InTurnTest, FinishedFileAndTemporaryFileLeftBehind) {
  FileReplacement set(".tmp", ".old", platform::ReplaceMode::kInTurn);
  ASSERT_TRUE(Fill(set));
  ASSERT_TRUE(set.Finish(0));
  int syncsOfA = 0;
  {
    platform::ScopedFaultHook fault([&](FileOp op, const std::string& path) {
      if (op == FileOp::Sync && path == tmp_ / "A.tmp") ++syncsOfA;
      if (op == FileOp::Delete && path == tmp_ / "C.tmp") return true;
      return op == FileOp::Rename && path == tmp_ / "B";
    });
    EXPECT_FALSE(set.Commit());
  }
  EXPECT_EQ(syncsOfA, 0);
  ASSERT_EQ(set.NotRemoved().size(), 1u);
  EXPECT_EQ(set.NotRemoved()[0].path, tmp_ / "C.tmp");
  EXPECT_FALSE(set.NotRemoved()[0].reason);
  std::map<std::string, std::string> left = Contents(tmp_.Path());
  EXPECT_EQ(left["C.tmp"], "new c");
  left.erase("C.tmp");
  EXPECT_EQ(left, FirstNew(1));
}

// A kill at any step, and a stop at any step, leave the targets a run of new
// then old files; a stop leaves no temporary file.
TEST_F(InTurnTest, CrashOrStopAtAnyStepLeavesTheFirstFilesNew) {
  const auto run = [&] { static_cast<void>(ReplaceInTurn()); };
  const std::vector<std::string> changes = testsupport::DiskChanges(run);
  ASSERT_GE(changes.size(), 5u);
  std::set<int> crashed;
  for (std::size_t k = 1; k <= changes.size(); ++k) {
    SCOPED_TRACE(changes[k - 1]);
    for (const std::string& name : platform::ListDirectory(tmp_.Path())) platform::DeleteFile(tmp_ / name);
    for (const auto& file : before_) WriteFile(tmp_ / file.first, file.second);
    ASSERT_TRUE(testsupport::CrashBeforeDiskChange(k, run));
    int placed = NewPrefix(Contents(tmp_.Path()));
    EXPECT_GE(placed, 0) << "a later file new before an earlier one";
    crashed.insert(placed);
#ifndef _WIN32
    for (const std::string& name : platform::ListDirectory(tmp_.Path())) platform::DeleteFile(tmp_ / name);
    for (const auto& file : before_) WriteFile(tmp_ / file.first, file.second);
    ASSERT_TRUE(testsupport::SignalBeforeDiskChange(k, run));
    std::map<std::string, std::string> left = Contents(tmp_.Path());
    EXPECT_EQ(NewPrefix(left), placed) << "a stop left other files than a kill";
    // A and C, and B once it is placed: nothing else.
    EXPECT_EQ(left.size(), placed >= 2 ? 3u : 2u) << "a temporary file was left";
#endif
  }
  EXPECT_EQ(crashed, (std::set<int>{0, 1, 2, 3})) << "every run of new files was met";
}

// New files under their own names: an existing one is never overwritten, a
// failure or a stop removes them all, a commit leaves them.
class NewFilesTest : public ::testing::Test {
 protected:
  platform::Status WriteNew(FileReplacement& set) {
    for (const char* name : {"N1", "N2"}) {
      platform::File* file = set.Add(tmp_ / name);
      if (file == nullptr) return set.Failure();
      platform::Status written = file->Write(name, 2);
      if (!written) return written;
    }
    return set.Commit();
  }

  TempDir tmp_;
};

TEST_F(NewFilesTest, ExistingFileIsRefusedAndKept) {
  WriteFile(tmp_ / "N2", "mine");
  {
    FileReplacement set("", "", platform::ReplaceMode::kNew);
    EXPECT_FALSE(WriteNew(set));
    EXPECT_EQ(set.FailedStep(), ReplaceStep::kCreate);
  }
  EXPECT_EQ(Contents(tmp_.Path()), (std::map<std::string, std::string>{{"N2", "mine"}}));
}

TEST_F(NewFilesTest, FailedSyncRemovesThemAllAndCommitKeepsThem) {
  const std::string dir = platform::DirectoryPart(tmp_ / "N1");
  for (const std::string& failing : {tmp_ / "N2", dir}) {
    SCOPED_TRACE(failing);
    FileReplacement set("", "", platform::ReplaceMode::kNew);
    {
      platform::ScopedFaultHook fault(
          [&](FileOp op, const std::string& path) { return op == FileOp::Sync && path == failing; });
      EXPECT_FALSE(WriteNew(set));
    }
    EXPECT_TRUE(Contents(tmp_.Path()).empty());
  }
  FileReplacement set("", "", platform::ReplaceMode::kNew);
  ASSERT_TRUE(WriteNew(set));
  EXPECT_EQ(Contents(tmp_.Path()), (std::map<std::string, std::string>{{"N1", "N1"}, {"N2", "N2"}}));
}

TEST_F(NewFilesTest, StopBeforeTheCommitEndsLeavesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows clean-up is tried through the programs";
#endif
  const auto run = [&] {
    FileReplacement set("", "", platform::ReplaceMode::kNew);
    static_cast<void>(WriteNew(set));
  };
  const std::vector<std::string> changes = testsupport::DiskChanges(run);
  ASSERT_GE(changes.size(), 4u);
  for (std::size_t k = 1; k <= changes.size(); ++k) {
    SCOPED_TRACE(changes[k - 1]);
    for (const std::string& name : platform::ListDirectory(tmp_.Path())) platform::DeleteFile(tmp_ / name);
    ASSERT_TRUE(testsupport::SignalBeforeDiskChange(k, run));
    EXPECT_TRUE(Contents(tmp_.Path()).empty()) << "a stop before the commit ended left a file";
  }
}

}  // namespace
