/*
 * Checks the steps that lead from a module and a group offset to a source file: choosing the
 * layout found on disk, undoing the verse renumbering and spelling the path. FindSourceStyle and
 * CheckDirectory run against real directories that the tests create, while the path and number
 * functions are compared with fixed values.
 */
#include "converter/source_paths.h"

#include <gtest/gtest.h>

#include "converter/modconv.h"
#include "tests/support/fake_console.h"
#include "tests/support/temp_dir.h"

namespace {

using modconv::BuildSourcePath;
using modconv::kNewStyle;
using modconv::kOldStyle;

struct PathCase {
  int module;
  long offset;
  const char* oldPath;
  const char* newPath;
};

TEST(BuildSourcePathTest, FormsBothLayouts) {
  // The directory number is the file offset rounded down to a multiple of 3000, written in
  // thousands or, in the new layout, in hundreds: 5850 gives 3000, so 03 and 030. Verse modules
  // map the offset back first: 26045 - 23146 = 2899, whose group of 50 starts at V02850.
  const PathCase cases[] = {
      {0, 0, "/BIBLE/HEBREW00/H00000", "/BIBLE/HEBREW.000/H00000"},
      {0, 3000, "/BIBLE/HEBREW03/H03000", "/BIBLE/HEBREW.030/H03000"},
      {2, 5850, "/BIBLE/GREEK03/G05850", "/BIBLE/GREEK.030/G05850"},
      {4, 0, "/BIBLE/TSK06/V07950", "/BIBLE/TSK.060/V07950"},
      {4, 23150, "/BIBLE/TSK00/V00000", "/BIBLE/TSK.000/V00000"},
      {9, 26045, "/BIBLE/MARGIN00/V02850", "/BIBLE/MARGINOT.000/V02850"},
      {7, 12000, "/BIBLE/2TOPIC12/T12000", "/BIBLE/2TOPICS.120/T12000"},
      // The group offset that reaches the file of the last three verses.
      {5, 23144, "/BIBLE/NOTES30/V31100", "/BIBLE/NOTES.300/V31100"},
      {6, 32750, "/BIBLE/TOPICS30/T32750", "/BIBLE/TOPICS.300/T32750"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.newPath);
    EXPECT_EQ(BuildSourcePath("/BIBLE", c.module, kOldStyle, c.offset), c.oldPath);
    EXPECT_EQ(BuildSourcePath("/BIBLE", c.module, kNewStyle, c.offset), c.newPath);
  }
  // A base that ends in a separator gets no second one.
  EXPECT_EQ(BuildSourcePath("/", 0, kNewStyle, 0), "/HEBREW.000/H00000");
  EXPECT_EQ(BuildSourcePath("bible\\", 0, kNewStyle, 0), "bible\\HEBREW.000/H00000");
}

// The Old Testament has 31102 - 7957 = 23145 verses. New Testament numbers go up by that much and
// Old Testament numbers go down by 7957; the - 1 turns the result into a position counted from 0.
TEST(RenumberTest, MovesTheOldTestamentFirst) {
  // Source numbers: 1..7957 New Testament, 7958..31102 Old Testament.
  EXPECT_EQ(modconv::RenumberVerse(1) - 1, 23145);
  EXPECT_EQ(modconv::RenumberVerse(7957) - 1, 31101);
  EXPECT_EQ(modconv::RenumberVerse(7958) - 1, 0);
  EXPECT_EQ(modconv::RenumberVerse(31102) - 1, 23144);
  // Group offsets in output numbering back to source file numbers.
  EXPECT_EQ(modconv::SourceOffset(0), 7956);
  EXPECT_EQ(modconv::SourceOffset(23100), 31056);
  EXPECT_EQ(modconv::SourceOffset(23146), 0);
  EXPECT_EQ(modconv::SourceOffset(31100), 7954);
}

TEST(FindSourceStyleTest, PrefersOldLayoutAndIgnoresCase) {
  testsupport::TempDir dir;
  testsupport::FakeConsole console;
  EXPECT_EQ(modconv::FindSourceStyle(dir.Path(), 0, console), -1);
  EXPECT_EQ(console.output, "\n\aError! Missing requested Online Bible directory (old and new types)");

  testsupport::MakeDirectories(dir / "hebrew.000");
  EXPECT_EQ(modconv::FindSourceStyle(dir.Path(), 0, console), kNewStyle);
  // Both layouts now exist, and the old one wins.
  testsupport::MakeDirectories(dir / "Hebrew00");
  EXPECT_EQ(modconv::FindSourceStyle(dir.Path(), 0, console), kOldStyle);
  // Only the directory of offset 0 counts: TSK keeps it in TSK06 / TSK.060.
  testsupport::MakeDirectories(dir / "TSK00");
  EXPECT_EQ(modconv::FindSourceStyle(dir.Path(), 4, console), -1);
}

TEST(CheckDirectoryTest, DropsOneTrailingSeparator) {
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "Vk");
  testsupport::FakeConsole console;
  EXPECT_EQ(modconv::CheckDirectory(dir / "Vk", console), dir / "Vk");
  EXPECT_EQ(modconv::CheckDirectory(dir / "Vk/", console), dir / "Vk");
  EXPECT_EQ(modconv::CheckDirectory(dir / "Vk\\", console), dir / "Vk");
  // The answer carries the spelling found on disk, not the one passed in.
  EXPECT_EQ(modconv::CheckDirectory(dir / "vk", console), dir / "Vk");
  EXPECT_EQ(modconv::CheckDirectory("/", console), "/");
  EXPECT_EQ(console.output, "");
  EXPECT_EQ(modconv::CheckDirectory(dir.Path() + "\\none\\", console), "");
  // rfind at position 0 asks whether the output starts with this text, so what follows the syntax
  // heading is left open. The path is shown with its inner backslash turned into a slash and the
  // last one dropped.
  EXPECT_EQ(console.output.rfind("\n\aError! " + dir.Path() + "/none can't be accessed.\nCorrect Syntax:", 0), 0u);
}

}  // namespace
