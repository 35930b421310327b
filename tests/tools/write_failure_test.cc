// A database that cannot be written whole leaves what was there: every file
// goes through a temporary beside it, renamed only when all are complete.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names = platform::ListDirectory(dir);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFailureTest, FailedWriteLeavesTheOldDatabase) {
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "db");
  dbwriter::DatabaseSpec old = olbtest::SpecFromText({"old text"});
  std::string error;
  ASSERT_TRUE(dbwriter::WriteDatabase(dir / "db", old, dbwriter::Layout(), nullptr, &error)) << error;
  std::vector<std::string> before = Names(dir / "db");
  std::string oldText = testsupport::ReadFile(dir / "db/TEXT.DAT");

  dbwriter::DatabaseSpec spec = olbtest::SpecFromText({"new text, longer", "and more"});
  spec.crossReferences = {{1, {2}}};
  // The n-th write fails, for every n up to the last of the ten files.
  for (long n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    bool written;
    {
      auto fault = platform::FailOperationsFrom(platform::FileOp::Write, n);
      written = dbwriter::WriteDatabase(dir / "db", spec, dbwriter::Layout(), nullptr, &error);
    }
    ASSERT_FALSE(written);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(Names(dir / "db"), before);
    EXPECT_EQ(testsupport::ReadFile(dir / "db/TEXT.DAT"), oldText);
    EXPECT_FALSE(platform::PathExists(dir / "CXREF")) << "the CXREF made for the run is removed";
  }
  ASSERT_TRUE(dbwriter::WriteDatabase(dir / "db", spec, dbwriter::Layout(), nullptr, &error)) << error;
  EXPECT_EQ(Names(dir / "db"), before);
  EXPECT_EQ(Names(dir / "CXREF"), (std::vector<std::string>{"CXREF.DAT", "CXREFNDX.DAT"}));
  EXPECT_NE(testsupport::ReadFile(dir / "db/TEXT.DAT"), oldText);
}

// A rename that fails before any file is replaced leaves the old database
// and no temporary file.
TEST(WriteFailureTest, FailedFirstRenameLeavesTheOldDatabase) {
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "db");
  std::string error;
  ASSERT_TRUE(dbwriter::WriteDatabase(dir / "db", olbtest::SpecFromText({"old text"}), dbwriter::Layout(), nullptr,
                                      &error))
      << error;
  std::vector<std::string> before = Names(dir / "db");
  std::string oldText = testsupport::ReadFile(dir / "db/TEXT.DAT");
  bool written;
  {
    auto fault = platform::FailOperationsFrom(platform::FileOp::Rename, 1);
    written = dbwriter::WriteDatabase(dir / "db", olbtest::SpecFromText({"new text"}), dbwriter::Layout(), nullptr,
                                      &error);
  }
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("cannot rename " + dir / "db/TEXT.DAT.olbmake-tmp to " + dir / "db/TEXT.DAT: Permission denied"),
            std::string::npos)
      << error;
  EXPECT_EQ(Names(dir / "db"), before);
  EXPECT_EQ(testsupport::ReadFile(dir / "db/TEXT.DAT"), oldText);
}

// Every file contents in a directory, by name.
std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : platform::ListDirectory(dir)) files[name] = testsupport::ReadFile(dir + "/" + name);
  return files;
}

// A failure at any rename or sync, after some files were already
// replaced, puts every old file back: never a database of old and new
// files.
TEST(WriteFailureTest, FailureAfterTheFirstRenamePutsTheOldDatabaseBack) {
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "db");
  std::string error;
  ASSERT_TRUE(dbwriter::WriteDatabase(dir / "db", olbtest::SpecFromText({"old text"}), dbwriter::Layout(), nullptr,
                                      &error))
      << error;
  const std::map<std::string, std::string> before = Contents(dir / "db");
  dbwriter::DatabaseSpec spec = olbtest::SpecFromText({"new text, longer", "and more"});
  spec.crossReferences = {{1, {2}}};
  for (platform::FileOp failing : {platform::FileOp::Rename, platform::FileOp::Sync}) {
    // The operations of that kind in a whole run.
    long total = 0;
    {
      platform::ScopedFaultHook count([&](platform::FileOp op, const std::string&) {
        total += op == failing;
        return false;
      });
      testsupport::TempDir scratch;
      testsupport::MakeDirectories(scratch / "db");
      ASSERT_TRUE(dbwriter::WriteDatabase(scratch / "db", spec, dbwriter::Layout(), nullptr, &error)) << error;
    }
    ASSERT_GT(total, 8);
    for (long n = 1; n <= total; ++n) {
      SCOPED_TRACE((failing == platform::FileOp::Rename ? "rename " : "sync ") + std::to_string(n));
      bool written;
      {
        long seen = 0;
        platform::ScopedFaultHook fault([&](platform::FileOp op, const std::string&) {
          return op == failing && ++seen == n;
        });
        written = dbwriter::WriteDatabase(dir / "db", spec, dbwriter::Layout(), nullptr, &error);
      }
      ASSERT_FALSE(written);
      EXPECT_EQ(Contents(dir / "db"), before);
      EXPECT_FALSE(platform::PathExists(dir / "CXREF")) << "the CXREF made for the run is removed";
    }
  }
}

}  // namespace
