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

}  // namespace
