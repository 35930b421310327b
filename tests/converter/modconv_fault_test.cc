// A full disk in the middle of a run, through the platform's fault hook.
#include "converter/modconv.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/support/fake_console.h"
#include "tests/support/temp_dir.h"
#include "tests/support/v6_module_writer.h"

namespace {

const std::string kDiskFull =
    "\n\aError! Likely insufficient disk space.\nClosing and deleting incomplete VK files...\nProgram Terminated";

struct FaultCase {
  const char* name;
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
    testsupport::V6ModuleWriter topics(dir / "bible", "TOPICS", 'T');
    topics.AddRecord(0, {"zero"});
    topics.AddRecord(1000, {"thousand"});
    topics.Write();

    testsupport::FakeConsole console;
    platform::FailWritesFrom(c.nthWrite, c.suffix);
    const int status = modconv::RunModconv({dir / "bible", dir / "vk", "6"}, console);
    platform::ClearFaults();
    EXPECT_EQ(status, modconv::kExitFailed);
    const std::string& out = console.output;
    ASSERT_GE(out.size(), kDiskFull.size());
    EXPECT_EQ(out.substr(out.size() - kDiskFull.size()), kDiskFull) << out;
    if (c.lastProgress != nullptr) {
      const std::string before = out.substr(0, out.size() - kDiskFull.size());
      EXPECT_EQ(before.substr(before.size() - std::string(c.lastProgress).size()), c.lastProgress);
    }
    EXPECT_EQ(out.find("Finished!"), std::string::npos);
    EXPECT_FALSE(testsupport::FileExists(dir / "vk/TOPICS.DAT"));
    EXPECT_FALSE(testsupport::FileExists(dir / "vk/TOPICS.NDX"));
  }
}

}  // namespace
