/*
 * Checks the path functions at two levels: pure text work (separators, parts, roots, absolute
 * forms) and questions put to the disk (lookup ignoring case, existence, size, time, listing). The
 * tests share no state; those that need real files build them in their own temporary directory.
 * What differs between systems is settled at run time, by asking whether paths have drive roots
 * and whether file names ignore case.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/system_facilities.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;
using testsupport::TempDir;

TEST(PathsTest, SeparatorsAndParts) {
  EXPECT_EQ(NativeSeparators("C:\\BIBLE/KJV\\"), "C:/BIBLE/KJV/");
  EXPECT_EQ(StripTrailingSeparators("a/b//"), "a/b");
  // A lone separator is the root itself, so it stays.
  EXPECT_EQ(StripTrailingSeparators("/"), "/");
  EXPECT_EQ(JoinPath("a/", "\\B.DAT"), "a/B.DAT");
  EXPECT_EQ(JoinPath("a", "B.DAT"), "a/B.DAT");
  EXPECT_EQ(JoinPath("", "B.DAT"), "B.DAT");
  // The cut is at the last separator of either kind, and the backslash before it is left as given.
  EXPECT_EQ(DirectoryPart("a\\b/c.x"), "a\\b");
  EXPECT_EQ(DirectoryPart("/c.x"), "/");
  EXPECT_EQ(DirectoryPart("c.x"), "");
  EXPECT_EQ(FileNamePart("a\\b/c.x"), "c.x");
  // "/" is the root of the file system, or of the current drive where paths
  // have drives.
  const std::string top = AbsolutePath("/");
  // The whole of the result is root, whether it is "/" or has a drive in front. It ends in a
  // separator, so "a/c" can be appended to it directly below.
  EXPECT_EQ(RootLength(top), top.size()) << top;
  if (testsupport::WhyMissing(testsupport::Facility::kDriveRoots) != nullptr) {
    EXPECT_EQ(top, "/");
  }
  EXPECT_EQ(AbsolutePath("/a/./b/../c/"), top + "a/c");
  EXPECT_EQ(AbsolutePath("/.."), top);
}

TEST(PathsTest, RootsOfDrivesAndSharesAreKept) {
  VP_REQUIRE_FACILITY(testsupport::Facility::kDriveRoots);
  EXPECT_EQ(RootLength("C:/BIBLE"), 3u);
  EXPECT_EQ(RootLength("c:"), 2u);
  // The separator after the share counts as root: 2 + 6 + 1 + 5 + 1 = 15, and 14 without it.
  EXPECT_EQ(RootLength("//server/share/KJV"), 15u);
  EXPECT_EQ(RootLength("//server/share"), 14u);
  EXPECT_EQ(RootLength("//?/C:/BIBLE"), 7u);
  EXPECT_EQ(RootLength("//?/UNC/server/share/KJV"), 21u);
  EXPECT_EQ(RootLength("/BIBLE"), 1u);
  EXPECT_EQ(RootLength("BIBLE/C:"), 0u);
  // The first ".." removes BIBLE; the second has nothing left above the root to remove and is
  // dropped.
  EXPECT_EQ(AbsolutePath("C:\\BIBLE\\..\\..\\KJV\\"), "C:/KJV");
  EXPECT_EQ(AbsolutePath("C:/"), "C:/");
  EXPECT_EQ(AbsolutePath("\\\\server\\share\\a\\..\\..\\b"), "//server/share/b");
  EXPECT_EQ(AbsolutePath("//?/C:/x/./y"), "//?/C:/x/y");
  EXPECT_EQ(DirectoryPart("C:/TEXT.DAT"), "C:/");
  EXPECT_EQ(DirectoryPart("//server/share/TEXT.DAT"), "//server/share/");
  EXPECT_EQ(DirectoryPart("C:/BIBLE/TEXT.DAT"), "C:/BIBLE");
  // A path relative to the current drive's root, and one relative to the
  // current directory of a drive: both on the current drive here.
  const std::string current = AbsolutePath(".");
  ASSERT_GE(RootLength(current), 3u) << current;
  // The first two characters of the current directory serve as its drive, such as "C:".
  EXPECT_EQ(AbsolutePath("/KJV"), current.substr(0, 2) + "/KJV");
  EXPECT_EQ(AbsolutePath(current.substr(0, 2) + "KJV"), JoinPath(current, "KJV"));
}

TEST(PathsTest, FindsComponentsIgnoringCaseExactFirst) {
  TempDir dir;
  testsupport::MakeDirectories(dir / "hebrew.000");
  testsupport::WriteFile(dir / "hebrew.000/h00000", "x");
  testsupport::MakeDirectories(dir / "Both");
  // Where names ignore case this finds Both already there, so only one directory exists.
  testsupport::MakeDirectories(dir / "BOTH");
  EXPECT_EQ(FindPath(dir / "HEBREW.000/H00000"), dir / "hebrew.000/h00000");
  EXPECT_EQ(FindPath(dir.Path() + "\\HEBREW.000\\H00000"), dir / "hebrew.000/h00000");
  if (FileNamesIgnoreCase()) {
    // BOTH is the directory Both: the lookup gives the name on the disk.
    EXPECT_EQ(FindPath(dir / "BOTH"), dir / "Both");
    EXPECT_EQ(FindPath(dir / "both/"), dir / "Both/");
  } else {
    EXPECT_EQ(FindPath(dir / "BOTH"), dir / "BOTH") << "an exact match wins";
    EXPECT_EQ(FindPath(dir / "Both"), dir / "Both");
  }
  // HEBREW.000 keeps its given case too, although that directory was found.
  EXPECT_EQ(FindPath(dir / "HEBREW.000/H00050"), dir / "HEBREW.000/H00050") << "a miss keeps the given name";
  EXPECT_EQ(FindParentOf(dir / "HEBREW.000/NEW.DAT"), dir / "hebrew.000/NEW.DAT");
}

TEST(PathsTest, FileTestsAndFreeSpace) {
  TempDir dir;
  testsupport::WriteFile(dir / "f", "abc");
  EXPECT_TRUE(PathExists(dir / "f"));
  EXPECT_TRUE(IsRegularFile(dir / "f"));
  EXPECT_FALSE(IsDirectory(dir / "f"));
  EXPECT_TRUE(IsDirectory(dir.Path()));
  EXPECT_TRUE(IsReadable(dir / "f"));
  EXPECT_TRUE(IsReadWrite(dir / "f"));
  EXPECT_EQ(FileSize(dir / "f"), 3);
  EXPECT_EQ(FileSize(dir / "none"), -1);
  // Size and time from one look: what the two calls give one by one.
  platform::FileStamp stamp = StampOf(dir / "f");
  EXPECT_TRUE(stamp.known);
  EXPECT_EQ(stamp.size, 3);
  EXPECT_EQ(stamp.modified, ModificationTime(dir / "f").value_or(-1));
  // Without this, two failed lookups would agree on -1 and the comparison above would pass.
  EXPECT_GT(stamp.modified, 0);
  platform::FileStamp none = StampOf(dir / "none");
  EXPECT_FALSE(none.known);
  EXPECT_EQ(none.size, -1);
  EXPECT_EQ(none.modified, -1);
  EXPECT_FALSE(PathExists(dir / "none"));
  auto free = FreeSpace(dir.Path());
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);
  EXPECT_FALSE(FreeSpace(dir / "none").has_value());
}

TEST(PathsTest, ListsADirectory) {
  TempDir dir;
  testsupport::WriteFile(dir / "B", "");
  testsupport::MakeDirectories(dir / "a.000");
  std::vector<std::string> names = platform::ListDirectory(dir.Path());
  // The listing promises no order; sorted by byte value, "B" (66) comes before "a" (97).
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a.000"}));
  EXPECT_TRUE(platform::ListDirectory(dir / "a.000").empty());
  // A missing directory gives the same empty list as an empty one.
  EXPECT_TRUE(platform::ListDirectory(dir / "none").empty());
}

}  // namespace
