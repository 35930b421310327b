#include "platform/files.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/paths.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/system_facilities.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::File;
using platform::FileOp;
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
  VP_REQUIRE_FACILITY(testsupport::Facility::kSymbolicLinks);
  ASSERT_TRUE(testsupport::MakeSymbolicLink(dir / "nowhere", dir / "link"));
  EXPECT_FALSE(File::CreateExclusive(dir / "link").IsOpen());
  EXPECT_FALSE(testsupport::FileExists(dir / "nowhere"));
  EXPECT_EQ(ReadFile(dir / "target"), "keep");
}

// The access carried over is the system's: the permission bits on POSIX
// systems, the read-only, hidden and system attributes on Windows. Each
// setting is copied onto the same target, so one left over from the case
// before would show.
TEST(FileTest, CopyModeFromTakesThePermissionBits) {
  TempDir dir;
  File source = File::Create(dir / "source");
  File target = File::Create(dir / "target");
  ASSERT_TRUE(source.IsOpen() && target.IsOpen());
  for (const testsupport::AccessSetting& setting : testsupport::AccessSettings()) {
    SCOPED_TRACE(setting.name);
    ASSERT_TRUE(testsupport::SetFileAccess(dir / "source", setting.access));
    ASSERT_EQ(testsupport::FileAccess(dir / "source"), setting.access);
    ASSERT_TRUE(target.CopyModeFrom(source));
    EXPECT_EQ(testsupport::FileAccess(dir / "target"), setting.access);
  }
  EXPECT_FALSE(target.CopyModeFrom(File())) << "no source file";
}

// The owner and group of a file go to another where the system lets the
// user give files away (root on POSIX systems); the same owner is no change.
TEST(FileTest, CopyOwnerFromTakesTheOwnerAndGroup) {
  TempDir dir;
  File source = File::Create(dir / "source");
  File target = File::Create(dir / "target");
  ASSERT_TRUE(source.IsOpen() && target.IsOpen());
  EXPECT_TRUE(target.CopyOwnerFrom(source)) << "files of the same owner";
  EXPECT_FALSE(target.CopyOwnerFrom(File())) << "no source file";
  std::uint32_t user = 0, group = 0;
  if (!testsupport::OwnerOf(dir / "source", user, group)) GTEST_SKIP() << "files here carry no owner and group";
  if (testsupport::ProtectionTestUser() < 0) GTEST_SKIP() << "giving files away needs root";
  const struct {
    std::uint32_t user, group;
  } owners[] = {{65534, 65534}, {65534, 65533}, {0, 65534}};
  for (const auto& owner : owners) {
    SCOPED_TRACE(std::to_string(owner.user) + ":" + std::to_string(owner.group));
    ASSERT_TRUE(testsupport::SetOwnerOf(dir / "source", owner.user, owner.group));
    ASSERT_TRUE(target.CopyOwnerFrom(source));
    ASSERT_TRUE(testsupport::OwnerOf(dir / "target", user, group));
    EXPECT_EQ(user, owner.user);
    EXPECT_EQ(group, owner.group);
  }
}

// Each failure carries the system's reason for that very call.
TEST(FileTest, FailuresReportTheirOwnReason) {
  TempDir dir;
  testsupport::WriteFile(dir / "there", "1");
  File readOnly = File::Open(dir / "there", OpenMode::ReadOnly);
  ASSERT_TRUE(readOnly.IsOpen());
  std::vector<std::string> names;
  using testsupport::SystemFailure;
  using testsupport::SystemReason;
  const struct {
    const char* what;
    platform::Status status;
    std::string reason;
  } cases[] = {
      {"open of a missing file", File::Open(dir / "missing", OpenMode::ReadOnly).OpenStatus(),
       SystemReason(SystemFailure::kNoSuchFile)},
      {"open of a directory", File::Open(dir.Path(), OpenMode::ReadOnly).OpenStatus(), "Is a directory"},
      {"exclusive creation over a file", File::CreateExclusive(dir / "there").OpenStatus(),
       SystemReason(SystemFailure::kExists)},
      {"creation in a missing directory", File::Create(dir / "none/x").OpenStatus(),
       SystemReason(SystemFailure::kNoSuchPath)},
      {"write to a file opened read-only", readOnly.Write("x", 1), SystemReason(SystemFailure::kWriteNotPermitted)},
      {"write to no file", File().Write("x", 1), "Bad file descriptor"},
      {"rename of a missing file", platform::RenameFile(dir / "missing", dir / "b"),
       SystemReason(SystemFailure::kNoSuchFile)},
      {"delete of a missing file", platform::DeleteFile(dir / "missing"), SystemReason(SystemFailure::kNoSuchFile)},
      {"sync of a missing directory", platform::SyncDirectory(dir / "none"),
       SystemReason(SystemFailure::kNoSuchFile)},
      {"listing of a file", platform::Files().ListDirectory(dir / "there", names),
       SystemReason(SystemFailure::kNotADirectory)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.status.Ok());
    EXPECT_EQ(c.status.Reason(), c.reason);
  }
  EXPECT_TRUE(File::Create(dir / "new").OpenStatus().Ok());
  EXPECT_EQ(File::Create(dir / "new").OpenStatus().Reason(), "");
}

// The hook applies to the files opened in its scope.
TEST(FaultHookTest, FailsTheNthOperationOfAMatchingFileUntilItsScopeEnds) {
  TempDir dir;
  File index;
  {
    auto fault = platform::FailOperationsFrom(FileOp::Write, 3, ".NDX");
    File other = File::Create(dir / "A.DAT");
    index = File::Create(dir / "A.NDX");
    File second = File::Create(dir / "B.NDX");
    EXPECT_TRUE(index.Write("1", 1));
    EXPECT_TRUE(other.Write("x", 1));
    EXPECT_TRUE(second.Write("2", 1));
    platform::Status full = index.Write("3", 1);
    EXPECT_FALSE(full.Ok());
    EXPECT_EQ(full.Reason(), "No space left on device");
    EXPECT_FALSE(index.Write("4", 1)) << "a full disk stays full";
    EXPECT_FALSE(second.Write("4", 1));
    EXPECT_TRUE(other.Write("y", 1));
  }
  EXPECT_TRUE(index.Write("5", 1)) << "a file opened in the scope outlives the hook";
  EXPECT_EQ(ReadFile(dir / "A.NDX"), "15");
  EXPECT_EQ(ReadFile(dir / "B.NDX"), "2");
  EXPECT_EQ(ReadFile(dir / "A.DAT"), "xy");
  EXPECT_EQ(&platform::Files(), &platform::RealFileSystem());
}

// The hook's count of open files is what tells the tests that a failed
// open or a reset left nothing open.
TEST(FaultHookTest, CountsTheFilesStillOpen) {
  TempDir dir;
  testsupport::WriteFile(dir / "a", "1");
  File before = File::Open(dir / "a", OpenMode::ReadOnly);
  platform::ScopedFaultHook files([](FileOp, const std::string&) { return false; });
  EXPECT_EQ(files.OpenFiles(), 0) << "a file opened before the hook is not counted";
  {
    File first = File::Open(dir / "a", OpenMode::ReadOnly);
    File second = File::Create(dir / "b");
    File missing = File::Open(dir / "missing", OpenMode::ReadOnly);
    EXPECT_EQ(files.OpenFiles(), 2);
    EXPECT_TRUE(first.Close());
    EXPECT_EQ(files.OpenFiles(), 1);
  }
  EXPECT_EQ(files.OpenFiles(), 0);
}

// Performs one operation of the kind `op` on dir/a (which holds "1").
platform::Status Attempt(FileOp op, const TempDir& dir) {
  if (op == FileOp::Open) return File::Open(dir / "a", OpenMode::ReadOnly).OpenStatus();
  if (op == FileOp::Create) return File::CreateExclusive(dir / "c").OpenStatus();
  if (op == FileOp::Rename) return platform::RenameFile(dir / "a", dir / "b");
  if (op == FileOp::Delete) return platform::DeleteFile(dir / "a");
  File f = File::Open(dir / "a", OpenMode::ReadWrite);
  char c;
  std::size_t got = 0;
  if (op == FileOp::Read) return f.Read(&c, 1, got);
  if (op == FileOp::Write) return f.Write("2", 1);
  if (op == FileOp::Sync) return f.Sync();
  return f.CopyModeFrom(f);
}

TEST(FaultHookTest, CoversEveryOperationThatCanFailAndNests) {
  TempDir dir;
  testsupport::WriteFile(dir / "a", "1");
  const FileOp ops[] = {FileOp::Open, FileOp::Create, FileOp::Read, FileOp::Write, FileOp::Sync,
                        FileOp::Permissions, FileOp::Rename, FileOp::Delete};
  for (FileOp op : ops) {
    SCOPED_TRACE(static_cast<int>(op));
    auto fault = platform::FailOperationsFrom(op, 1);
    platform::Status failed = Attempt(op, dir);
    EXPECT_FALSE(failed.Ok());
    const bool diskFull = op == FileOp::Write || op == FileOp::Sync;
    EXPECT_EQ(failed.Reason(), diskFull ? "No space left on device" : "Permission denied");
    if (op == FileOp::Sync) {
      EXPECT_FALSE(platform::SyncDirectory(dir.Path())) << "a directory sync is a sync";
    }
  }
  EXPECT_EQ(ReadFile(dir / "a"), "1");

  auto renames = platform::FailOperationsFrom(FileOp::Rename, 1, "/b");
  auto deletes = platform::FailOperationsFrom(FileOp::Delete, 2);
  EXPECT_FALSE(platform::RenameFile(dir / "a", dir / "b"));
  EXPECT_TRUE(platform::RenameFile(dir / "a", dir / "d"));
  EXPECT_TRUE(platform::DeleteFile(dir / "d"));
  testsupport::WriteFile(dir / "e", "1");
  EXPECT_FALSE(platform::DeleteFile(dir / "e")) << "the outer hook is asked too";
}

// An assertion that fails inside a hook's scope returns from the test body;
// the hook must not stay installed for the tests after it.
void FailInsideAFaultScope() {
  auto fault = platform::FailOperationsFrom(FileOp::Write, 1);
  ASSERT_TRUE(false) << "failed inside the scope";
}

TEST(FaultHookTest, AFailedAssertionLeavesNoHookInstalled) {
  EXPECT_FATAL_FAILURE(FailInsideAFaultScope(), "failed inside the scope");
  EXPECT_EQ(&platform::Files(), &platform::RealFileSystem());
  TempDir dir;
  File f = File::Create(dir / "x");
  EXPECT_TRUE(f.Write("x", 1));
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
  auto fault = platform::FailOperationsFrom(FileOp::Write, 1);
  File full = File::Create(dir / "full");
  platform::BufferedWriter w(full, 8);
  EXPECT_TRUE(w.Append("x", 1));
  EXPECT_FALSE(w.Flush());
  EXPECT_FALSE(w.Ok());
  EXPECT_EQ(w.Failure().Reason(), "No space left on device");
  EXPECT_FALSE(w.Append("y", 1));
}

// The write-back starts each time a step of bytes has gone to the file
// since the last start, buffered or written straight through; a start that
// fails is only a hint lost, and the file gets its bytes all the same.
TEST(BufferedWriterTest, StartsTheWriteBackAfterEveryStepOfBytes) {
  TempDir dir;
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "the starts fail" : "the starts succeed");
    const std::string path = dir / (failing ? "failing" : "out");
    std::vector<std::size_t> startedAt;  // the file's size at each start
    std::string all;
    {
      platform::ScopedFaultHook record([&](FileOp op, const std::string&) {
        if (op != FileOp::WriteBack) return false;
        startedAt.push_back(ReadFile(path).size());
        return failing;
      });
      File f = File::Create(path);
      platform::BufferedWriter w(f, 8);
      w.StartWriteBackEvery(12);
      // Each 5-byte piece after the first writes out the one before it.
      for (int i = 0; i < 12; ++i) {
        const std::string piece(5, static_cast<char>('a' + i));
        EXPECT_TRUE(w.Append(piece.data(), piece.size()));
        all += piece;
      }
      const std::string large(20, 'L');  // larger than the buffer: written straight through
      EXPECT_TRUE(w.Append(large.data(), large.size()));
      all += large;
      EXPECT_TRUE(w.Flush());
      EXPECT_TRUE(w.Ok());
    }
    EXPECT_EQ(ReadFile(path), all);
    EXPECT_EQ(startedAt, (std::vector<std::size_t>{15, 30, 45, 60, 80}));
  }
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

// Peek hands out the bytes where they lie: across refills (what is left
// moves to the front), short at the end, capped at the capacity, and after
// a failed read it delivers what came before the failure and says so.
TEST(BufferedReaderTest, PeekAndConsumeAcrossRefillsAndFailures) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 251);
  testsupport::WriteFile(dir / "in", bytes);
  auto view = [](const unsigned char* at, std::size_t n) { return std::string(reinterpret_cast<const char*>(at), n); };
  {
    File f = File::Open(dir / "in", OpenMode::ReadOnly);
    platform::BufferedReader r(f, 64);
    const unsigned char* at = nullptr;
    std::size_t done = 0;
    // Steps that end inside a fill, on its end and beyond it.
    for (std::size_t step : {5u, 59u, 64u, 1u, 63u, 40u, 64u, 30u}) {
      ASSERT_EQ(r.Peek(&at, step), step) << "at " << done;
      EXPECT_EQ(view(at, step), bytes.substr(done, step)) << "at " << done;
      r.Consume(step);
      done += step;
    }
    ASSERT_EQ(r.Peek(&at, 100), 64u) << "capped at the capacity";
    EXPECT_EQ(view(at, 64), bytes.substr(done, 64));
    r.Consume(10);
    char buf[10];
    ASSERT_EQ(r.Read(buf, sizeof buf), sizeof buf) << "Read goes on after Consume";
    EXPECT_EQ(std::string(buf, sizeof buf), bytes.substr(done + 10, 10));
    done += 20;
    EXPECT_EQ(r.Skip(1000 - done - 7), 1000 - done - 7);
    ASSERT_EQ(r.Peek(&at, 20), 7u) << "short at the end";
    EXPECT_EQ(view(at, 7), bytes.substr(993));
    r.Consume(100);
    EXPECT_EQ(r.Peek(&at, 1), 0u);
    EXPECT_FALSE(r.Failed());
  }
  {
    auto fault = platform::FailOperationsFrom(platform::FileOp::Read, 3);
    File f = File::Open(dir / "in", OpenMode::ReadOnly);
    platform::BufferedReader r(f, 64);
    const unsigned char* at = nullptr;
    ASSERT_EQ(r.Peek(&at, 50), 50u);
    r.Consume(50);
    ASSERT_EQ(r.Peek(&at, 60), 60u);
    EXPECT_EQ(view(at, 60), bytes.substr(50, 60));
    r.Consume(60);
    EXPECT_FALSE(r.Failed());
    EXPECT_LT(r.Peek(&at, 60), 60u);
    EXPECT_TRUE(r.Failed());
  }
}

}  // namespace
