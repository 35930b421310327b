// A mapped file cut short by another process: reading the lost bytes ends
// the process with the caller's message and status 1, not with a bus error.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/cleanup.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::File;
using platform::FileMapping;
using platform::OpenMode;

// Maps the file, cuts it to one byte and reads its last mapped byte.
void ReadPastTheCut(const std::string& path, std::size_t size) {
  File file = File::Open(path, OpenMode::ReadOnly);
  std::unique_ptr<FileMapping> mapping;
  if (!file.MapReadOnly(size, "cannot read the file: it was cut short", mapping)) ::_exit(3);
  if (::truncate(path.c_str(), 1) != 0) ::_exit(4);
  const volatile char* bytes = mapping->Bytes().data();
  const char last = bytes[size - 1];
  ::_exit(last == 'x' ? 5 : 6);
}

TEST(FileMappingCutTest, ReadingBytesCutOffEndsWithTheMessage) {
  testsupport::TempDir dir;
  const std::size_t size = 3 * 65536;
  testsupport::WriteFile(dir / "f", std::string(size, 'x'));
  EXPECT_EXIT(ReadPastTheCut(dir / "f", size), ::testing::ExitedWithCode(1),
              "^cannot read the file: it was cut short\n$");
}

// The same read on a thread of RunInParallel while a temporary file is
// registered for the clean-up: the same message and status, and the file is
// removed first, as a stop from outside would remove it.
void ReadPastTheCutOnAThread(const std::string& path, std::size_t size, const std::string& temporary) {
  testsupport::WriteFile(temporary, "partial output");
  if (!platform::RegisterTemporaryFile(temporary)) ::_exit(2);
  File file = File::Open(path, OpenMode::ReadOnly);
  std::unique_ptr<FileMapping> mapping;
  if (!file.MapReadOnly(size, "cannot read the file: it was cut short", mapping)) ::_exit(3);
  if (::truncate(path.c_str(), 1) != 0) ::_exit(4);
  const volatile char* bytes = mapping->Bytes().data();
  platform::RunInParallel(2, [&](unsigned part) {
    if (part == 1 && bytes[size - 1] == 'x') ::_exit(5);
  });
  ::_exit(6);
}

TEST(FileMappingCutTest, ReadingBytesCutOffOnAThreadCleansUpAndEndsWithTheMessage) {
  testsupport::TempDir dir;
  const std::size_t size = 3 * 65536;
  testsupport::WriteFile(dir / "f", std::string(size, 'x'));
  EXPECT_EXIT(ReadPastTheCutOnAThread(dir / "f", size, dir / "out.tmp"), ::testing::ExitedWithCode(1),
              "^cannot read the file: it was cut short\n$");
  EXPECT_FALSE(platform::PathExists(dir / "out.tmp"));
}

// A bus error that no mapping caused goes to the handler that was in
// place before the first mapping: here one that ends with status 7.
[[noreturn]] void OtherBusError(const std::string& path) {
  struct sigaction action {};
  action.sa_handler = [](int) { ::_exit(7); };
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, nullptr) != 0) ::_exit(3);
  File file = File::Open(path, OpenMode::ReadOnly);
  std::unique_ptr<FileMapping> mapping;
  if (!file.MapReadOnly(3, "the mapping's message", mapping)) ::_exit(4);
  ::raise(SIGBUS);
  ::_exit(5);
}

TEST(FileMappingCutTest, OtherBusErrorsGoToTheHandlerBefore) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "f", "abc");
  EXPECT_EXIT(OtherBusError(dir / "f"), ::testing::ExitedWithCode(7), "^$");
}

}  // namespace
