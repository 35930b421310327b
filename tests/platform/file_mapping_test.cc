// Read-only mappings of files: the bytes mapped are the file's, a mapping
// outlives its handle, and what cannot be mapped is refused so that the
// caller reads instead.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/files.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::File;
using platform::FileMapping;
using platform::OpenMode;
using testsupport::TempDir;

std::string SomeBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
  return bytes;
}

TEST(FileMappingTest, MapsTheBytesOfTheFileAndOutlivesItsHandle) {
  TempDir dir;
  // Sizes inside one page, at a page's end and past it.
  for (std::size_t size : {std::size_t{1}, std::size_t{4095}, std::size_t{4096}, std::size_t{70001}}) {
    const std::string path = dir / ("f" + std::to_string(size));
    const std::string bytes = SomeBytes(size);
    testsupport::WriteFile(path, bytes);
    File file = File::Open(path, OpenMode::ReadOnly);
    ASSERT_TRUE(file.IsOpen());
    std::unique_ptr<FileMapping> mapping;
    ASSERT_TRUE(file.MapReadOnly(size, "cut", mapping)) << size;
    ASSERT_NE(mapping, nullptr);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(mapping->Bytes(), bytes) << size;
  }
}

TEST(FileMappingTest, MapsTheFirstBytesOnly) {
  TempDir dir;
  const std::string bytes = SomeBytes(10000);
  testsupport::WriteFile(dir / "f", bytes);
  File file = File::Open(dir / "f", OpenMode::ReadOnly);
  std::unique_ptr<FileMapping> mapping;
  ASSERT_TRUE(file.MapReadOnly(5000, "cut", mapping));
  EXPECT_EQ(mapping->Bytes(), bytes.substr(0, 5000));
}

TEST(FileMappingTest, RefusesWhatCannotBeMapped) {
  TempDir dir;
  testsupport::WriteFile(dir / "empty", "");
  File empty = File::Open(dir / "empty", OpenMode::ReadOnly);
  std::unique_ptr<FileMapping> mapping;
  EXPECT_FALSE(empty.MapReadOnly(0, "cut", mapping)) << "nothing to map";
  EXPECT_EQ(mapping, nullptr);
  File closed;
  EXPECT_FALSE(closed.MapReadOnly(1, "cut", mapping));
  EXPECT_EQ(mapping, nullptr);
  // A file system that maps nothing (a test's) refuses: the caller reads.
  testsupport::WriteFile(dir / "f", "abc");
  auto hook = platform::ScopedFaultHook([](platform::FileOp, const std::string&) { return false; });
  File viaHook = File::Open(dir / "f", OpenMode::ReadOnly);
  ASSERT_TRUE(viaHook.IsOpen());
  EXPECT_FALSE(viaHook.MapReadOnly(3, "cut", mapping));
  EXPECT_EQ(mapping, nullptr);
}

}  // namespace
