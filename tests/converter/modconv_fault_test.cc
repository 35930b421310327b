// A full disk in the middle of a run, through the fault-injecting file
// system; and a crash before every change to the disk.
#include "converter/modconv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/crash_harness.h"
#include "tests/support/fake_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/v6_module_writer.h"

namespace {

const std::string kDiskFull =
    "\n\aError! Likely insufficient disk space.\nClosing and deleting incomplete VK files...\nProgram Terminated";

struct FaultCase {
  const char* name;
  // Counted over the writes to files ending in suffix; this one and those after it fail. For .NDX,
  // write 1 fills the new index and write 2 stores the finished one.
  long nthWrite;
  const char* suffix;
  const char* lastProgress;  // the group whose writes fail
};

TEST(ModconvFaultTest, FailedWriteDeletesThePairAndFails) {
  const FaultCase cases[] = {
      {"index initialisation", 1, ".NDX", nullptr},
      {"first group's records", 1, ".DAT", "\b0..."},
      {"a later group's records", 2, ".DAT", "\b1000..."},
      {"index at the end", 2, ".NDX", "\b32750..."},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    testsupport::MakeDirectories(dir / "vk");
    // Two records far enough apart to give two writes to the .DAT: failing write 1 stops the run
    // after "0...", failing write 2 after "1000...".
    testsupport::V6ModuleWriter topics(dir / "bible", "TOPICS", 'T');
    topics.AddRecord(0, {"zero"});
    topics.AddRecord(1000, {"thousand"});
    topics.Write();

    testsupport::FakeConsole console;
    int status;
    {
      // Lives only for the run, so the faults are gone when the checks below look at the disk.
      auto fault = platform::FailOperationsFrom(platform::FileOp::Write, c.nthWrite, c.suffix);
      status = modconv::RunModconv({dir / "bible", dir / "vk", "6"}, console);
    }
    EXPECT_EQ(status, modconv::kExitFailed);
    const std::string& out = console.output;
    // Without this check a shorter output would wrap the unsigned subtraction below, and substr
    // would throw.
    ASSERT_GE(out.size(), kDiskFull.size());
    EXPECT_EQ(out.substr(out.size() - kDiskFull.size()), kDiskFull) << out;
    // The index initialisation fails before any group is announced, so that case has no progress
    // text to compare.
    if (c.lastProgress != nullptr) {
      const std::string before = out.substr(0, out.size() - kDiskFull.size());
      EXPECT_EQ(before.substr(before.size() - std::string(c.lastProgress).size()), c.lastProgress);
    }
    EXPECT_EQ(out.find("Finished!"), std::string::npos);
    EXPECT_FALSE(testsupport::FileExists(dir / "vk/TOPICS.DAT"));
    EXPECT_FALSE(testsupport::FileExists(dir / "vk/TOPICS.NDX"));
  }
}

// A run that dies at any moment leaves no pair whose index points at data
// that is not there: the index is empty, all ones, or complete, and it is
// complete only when the data file is.
TEST(ModconvFaultTest, CrashBeforeEveryChangeToTheDisk) {
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "vk");
  testsupport::V6ModuleWriter topics(dir / "bible", "TOPICS", 'T');
  for (int record = 0; record < 1500; record += 73) topics.AddRecord(record, {"topic " + std::to_string(record)});
  topics.Write();
  const std::string data = dir / "vk/TOPICS.DAT";
  const std::string index = dir / "vk/TOPICS.NDX";
  const auto run = [&] {
    testsupport::FakeConsole console;
    modconv::RunModconv({dir / "bible", dir / "vk", "6"}, console);
  };
  // Runs the conversion once to the end, so the pair read next is the reference for the crashed
  // runs.
  const std::vector<std::string> changes = testsupport::DiskChanges(run);
  const std::string fullData = testsupport::ReadFile(data);
  const std::string fullIndex = testsupport::ReadFile(index);
  ASSERT_GT(changes.size(), 10u);
  ASSERT_FALSE(fullData.empty());
  const std::string allOnes(fullIndex.size(), '\xff');
  // If the two were equal, an index still in its initial state would pass for a complete one in
  // the loop.
  ASSERT_NE(fullIndex, allOnes);

  for (std::size_t k = 1; k <= changes.size(); ++k) {
    SCOPED_TRACE(changes[k - 1]);
    platform::DeleteFile(data);
    platform::DeleteFile(index);
    // k counts from 1: k = 1 stops before changes[0], when nothing has reached the disk yet.
    ASSERT_TRUE(testsupport::CrashBeforeDiskChange(k, run));
    // The data file is created first, so without it there can be no index.
    if (!testsupport::FileExists(data)) {
      EXPECT_FALSE(testsupport::FileExists(index));
      continue;
    }
    const std::string dataNow = testsupport::ReadFile(data);
    const std::string indexNow = testsupport::FileExists(index) ? testsupport::ReadFile(index) : std::string();
    // substr stops at the end of fullData, so a data file that is too long fails here as well; an
    // empty one passes.
    EXPECT_EQ(dataNow, fullData.substr(0, dataNow.size())) << "the data file is a prefix of the whole";
    EXPECT_TRUE(indexNow.empty() || indexNow == allOnes || indexNow == fullIndex) << "a partial index";
    if (indexNow == fullIndex) {
      EXPECT_EQ(dataNow, fullData) << "the index points past the data written";
    }
  }
}

}  // namespace
