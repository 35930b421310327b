#include "platform/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::File;
using platform::OpenMode;
using testsupport::ReadFile;
using testsupport::TempDir;

TEST(FileTest, WritesReadsSeeksAndReportsSize) {
  TempDir dir;
  File f = File::Create(dir / "a.bin");
  ASSERT_TRUE(f.IsOpen());
  ASSERT_TRUE(f.Write("hello world", 11));
  std::uint64_t size = 0;
  ASSERT_TRUE(f.Size(size));
  EXPECT_EQ(size, 11u);
  ASSERT_TRUE(f.Seek(6));
  char buf[16] = {};
  std::size_t got = 0;
  ASSERT_TRUE(f.Read(buf, sizeof buf, got));
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(std::string(buf, 5), "world");
  ASSERT_TRUE(f.Read(buf, 1, got));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(f.Close());
  EXPECT_FALSE(File::Open(dir / "missing", OpenMode::ReadOnly).IsOpen());
  EXPECT_FALSE(File::Open(dir.Path(), OpenMode::ReadOnly).IsOpen()) << "a directory is not a file";
}

TEST(FileTest, CreateExclusiveRefusesExistingNamesAndLinks) {
  TempDir dir;
  testsupport::WriteFile(dir / "target", "keep");
  EXPECT_FALSE(File::CreateExclusive(dir / "target").IsOpen());
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "link").c_str()), 0);
  EXPECT_FALSE(File::CreateExclusive(dir / "link").IsOpen());
  EXPECT_FALSE(testsupport::FileExists(dir / "nowhere"));
  EXPECT_EQ(ReadFile(dir / "target"), "keep");
}

TEST(FileTest, CopyModeFromTakesThePermissionBits) {
  TempDir dir;
  File source = File::Create(dir / "source");
  File target = File::Create(dir / "target");
  ASSERT_TRUE(source.IsOpen() && target.IsOpen());
  for (mode_t mode : {0600, 0640, 0444, 0755}) {
    ASSERT_EQ(::chmod((dir / "source").c_str(), mode), 0);
    ASSERT_TRUE(target.CopyModeFrom(source));
    struct stat st;
    ASSERT_EQ(::stat((dir / "target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  EXPECT_FALSE(target.CopyModeFrom(File())) << "no source file";
}

TEST(FileTest, FaultHookFailsTheNthWriteOfAMatchingFile) {
  TempDir dir;
  platform::FailWritesFrom(3, ".NDX");
  File other = File::Create(dir / "A.DAT");
  File index = File::Create(dir / "A.NDX");
  EXPECT_TRUE(index.Write("1", 1));
  EXPECT_TRUE(other.Write("x", 1));
  EXPECT_TRUE(index.Write("2", 1));
  EXPECT_FALSE(index.Write("3", 1));
  EXPECT_FALSE(index.Write("4", 1)) << "a full disk stays full";
  EXPECT_TRUE(other.Write("y", 1));
  platform::ClearFaults();
  EXPECT_TRUE(index.Write("5", 1));
  EXPECT_EQ(ReadFile(dir / "A.NDX"), "125");
}

TEST(FileTest, FaultHookCoversRenameDeleteAndSync) {
  TempDir dir;
  testsupport::WriteFile(dir / "a", "1");
  platform::SetFaultHook([](platform::FileOp op, const std::string&) {
    return op == platform::FileOp::Rename || op == platform::FileOp::Delete || op == platform::FileOp::Sync;
  });
  EXPECT_FALSE(platform::RenameFile(dir / "a", dir / "b"));
  EXPECT_FALSE(platform::DeleteFile(dir / "a"));
  File f = File::Open(dir / "a", OpenMode::ReadWrite);
  EXPECT_FALSE(f.Sync());
  platform::ClearFaults();
  EXPECT_TRUE(testsupport::FileExists(dir / "a"));
  EXPECT_TRUE(platform::RenameFile(dir / "a", dir / "b"));
  EXPECT_TRUE(platform::DeleteFile(dir / "b"));
}

TEST(BufferedWriterTest, CollectsAppendsAndRemembersAFailure) {
  TempDir dir;
  File f = File::Create(dir / "out");
  {
    platform::BufferedWriter w(f, 8);
    EXPECT_TRUE(w.AppendU16(0x0102));
    EXPECT_TRUE(w.AppendU32(0x03040506));
    EXPECT_TRUE(w.Append("abcdefghij", 10));  // larger than the buffer
    EXPECT_EQ(w.Appended(), 16u);
    EXPECT_TRUE(w.Flush());
  }
  EXPECT_EQ(ReadFile(dir / "out"), std::string("\x02\x01\x06\x05\x04\x03" "abcdefghij", 16));
  platform::FailWritesFrom(1);
  platform::BufferedWriter w(f, 8);
  EXPECT_TRUE(w.Append("x", 1));
  EXPECT_FALSE(w.Flush());
  EXPECT_FALSE(w.Ok());
  EXPECT_FALSE(w.Append("y", 1));
  platform::ClearFaults();
}

TEST(BufferedReaderTest, ReadsAndSkipsAcrossBufferRefills) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 251);
  testsupport::WriteFile(dir / "in", bytes);
  File f = File::Open(dir / "in", OpenMode::ReadOnly);
  platform::BufferedReader r(f, 64);
  char buf[100];
  ASSERT_EQ(r.Read(buf, 100), 100u);
  EXPECT_EQ(std::string(buf, 100), bytes.substr(0, 100));
  EXPECT_EQ(r.Skip(850), 850u);
  EXPECT_EQ(r.Read(buf, 100), 50u);
  EXPECT_EQ(std::string(buf, 50), bytes.substr(950));
  EXPECT_EQ(r.Skip(10), 0u);
  EXPECT_FALSE(r.Failed());
}

}  // namespace
