// CXREF/CXREF.DAT and CXREF/CXREFNDX.DAT beside the database, read back
// with the library's decoders in the cross-reference order: from the start
// of the second section round to the end of the first.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/paths.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

using VerseList = std::vector<std::uint16_t>;

// Item `item` of the CXREF beside the current database (database 0).
VerseList CrossReferenceItem(const std::string& cxref, std::uint16_t item) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  // A fatal ASSERT can't be used in a function that returns a value, so a failed open is recorded
  // and the reading still goes on.
  EXPECT_EQ(olb::OpenDatabaseFile(0, olb::kCxrefndxSlot, cxref + "/CXREFNDX.DAT"), 1);
  unsigned char header[4] = {};
  olb::ReadDatabaseFileAt(olb::kCxrefndxSlot, 3, header, 0);
  // A nonzero first byte marks an index in blocks whose size is the second byte; otherwise an
  // entry is 3 bytes. The size is set before LocateItem uses this slot.
  db->entrySize[olb::kCxrefndxSlot] = header[0] != 0 ? header[1] : 3;
  std::uint32_t offset = 0;
  std::uint16_t length = olb::LocateItem(item, olb::kCxrefndxSlot, &offset);
  olb::CloseDatabaseFile(0, olb::kCxrefndxSlot);
  EXPECT_EQ(olb::OpenDatabaseFile(0, olb::kCxrefSlot, cxref + "/CXREF.DAT"), 1);
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  olb::ReadVerseList(olb::kCxrefSlot, length, list.data(), offset);
  olb::CloseDatabaseFile(0, olb::kCxrefSlot);
  // Element 0 holds the count and the verses follow it: 2, 2, 5 gives {2, 5}, and a count of 0
  // gives an empty list.
  return VerseList(list.begin() + 1, list.begin() + 1 + list[0]);
}

// The worked positions: with the second section at 23146 of 31102 verses,
// verse 23146 is item 1, 31102 item 7957, 1 item 7958 and 23145 item 31102.
TEST(CrossReferenceTest, ItemsInCrossReferenceOrder) {
  dbwriter::DatabaseSpec spec;
  spec.verses.assign(31102, dbwriter::Verse{dbwriter::Word("word")});
  spec.secondSectionStart = 23146;
  // The keys are the two ends of each section. From 23146 on, the item is the verse less 23145;
  // before it, the verse plus 7957 (31102 - 23145). The 4 given twice must come back once.
  spec.crossReferences = {{23146, {1}}, {31102, {2}}, {1, {3}}, {23145, {4, 4, 31102}}};
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "MYBIBLE");
  dbwriter::WrittenDatabase written;
  ASSERT_TRUE(olbtest::OpenWritten(dir / "MYBIBLE", spec, dbwriter::Layout(), &written));
  EXPECT_EQ(written.cxrefDirectory, dir / "CXREF");
  // Items 2 and 31101 are verses 23147 and 23144, which were given no references, so their lists
  // must be empty.
  const std::map<std::uint16_t, VerseList> items = {
      {1, {1}}, {7957, {2}}, {7958, {3}}, {31102, {4, 31102}}, {2, {}}, {31101, {}}};
  for (const auto& item : items) EXPECT_EQ(CrossReferenceItem(dir / "CXREF", item.first), item.second) << item.first;
  EXPECT_EQ(written.crossReferences.at(23145), (VerseList{4, 31102}));
  // The library finds them through the directory beside the database.
  olb::VerseBitmap bitmap;
  olb::ClearVerseBitmap(bitmap);
  // This call takes the verse number, not the item number, so the library has to do the reordering
  // itself.
  EXPECT_EQ(olb::CrossReferenceMap(23145, bitmap), 1);
  EXPECT_TRUE(olb::VerseMarked(bitmap, 4));
  EXPECT_TRUE(olb::VerseMarked(bitmap, 31102));
  EXPECT_FALSE(olb::VerseMarked(bitmap, 5));
  // A verse without references is told apart by -1 instead of 1.
  EXPECT_EQ(olb::CrossReferenceMap(2, bitmap), -1);
  olb::ResetDatabases();
}

// Every list form and index width; a database without a second section
// keeps the verse order; CXREF that exists already is reused.
TEST(CrossReferenceTest, LayoutsReadBack) {
  struct Case {
    dbwriter::ListForm lists;
    int entrySize;
  };
  // A block is a 3-byte base and 32 lengths: 16 bits each make 67 bytes, 12 bits 51 and 8 bits 35.
  const Case cases[] = {{dbwriter::ListForm::kPacked, 67}, {dbwriter::ListForm::kPlain, 51},
                        {dbwriter::ListForm::kMixed, 35}};
  // One directory serves all the cases, so from the second pass on CXREF is already there.
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "db");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entrySize);
    dbwriter::DatabaseSpec spec = olbtest::SpecFromText({"a", "b", "c", "d", "e"});
    // Verse 1's list is out of order with a repeat and must read back as {2, 5}; verse 5's empty
    // list must read like those of verses 2 and 3, which are not given at all.
    spec.crossReferences = {{1, {5, 2, 2}}, {4, {1}}, {5, {}}};
    dbwriter::Layout layout;
    layout.lists = c.lists;
    layout.cxrefndxEntrySize = c.entrySize;
    ASSERT_TRUE(olbtest::OpenWritten(dir / "db", spec, layout, nullptr));
    const VerseList expected[] = {{2, 5}, {}, {}, {1}, {}};
    for (std::uint16_t v = 1; v <= 5; ++v) EXPECT_EQ(CrossReferenceItem(dir / "CXREF", v), expected[v - 1]) << v;
    olb::ResetDatabases();
  }
}

TEST(CrossReferenceTest, RefusesVersesOutsideTheText) {
  // With five verses, these are a referring verse past the end, a listed verse past the end and a
  // listed verse 0.
  const std::map<std::uint16_t, VerseList> wrong[] = {{{6, {1}}}, {{1, {6}}}, {{1, {0}}}};
  for (const auto& references : wrong) {
    dbwriter::DatabaseSpec spec = olbtest::SpecFromText({"a", "b", "c", "d", "e"});
    spec.crossReferences = references;
    // A new directory for each case keeps the check for CXREF independent of the passes before it.
    testsupport::TempDir dir;
    testsupport::MakeDirectories(dir / "db");
    std::string error;
    EXPECT_FALSE(dbwriter::WriteDatabase(dir / "db", spec, dbwriter::Layout(), nullptr, &error));
    EXPECT_NE(error.find("is not in the text"), std::string::npos) << error;
    EXPECT_FALSE(testsupport::FileExists(dir / "CXREF")) << "a refused database leaves no CXREF";
  }
}

TEST(CrossReferenceTest, SharedRareWords) {
  dbwriter::DatabaseSpec spec =
      olbtest::SpecFromText({"alpha beta", "beta gamma", "Gamma ALPHA delta", "delta", "epsilon epsilon"});
  // The limit is the number of verses a word may stand in. Alpha joins 1 and 3, beta 1 and 2,
  // gamma 2 and 3, delta 3 and 4, whatever their case; epsilon stands twice in one verse and joins
  // nothing.
  EXPECT_EQ(dbwriter::SharedRareWordReferences(spec, 2),
            (std::map<std::uint16_t, VerseList>{{1, {2, 3}}, {2, {1, 3}}, {3, {1, 2, 4}}, {4, {3}}}));
  // A word in a single verse has no other verse to refer to, so a limit of 1 leaves nothing.
  EXPECT_EQ(dbwriter::SharedRareWordReferences(spec, 1), (std::map<std::uint16_t, VerseList>{}));
}

TEST(CrossReferenceTest, OlbmakeOption) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "v.tsv", "Gen\t1\t1\tIn the beginning\nGen\t1\t2\tthe beginning\nGen\t1\t3\tthe end\n"
                                        "Gen\t1\t4\tthe light\n");
  testsupport::MakeDirectories(dir / "BIBLE");
  testsupport::ProgramResult result = testsupport::RunProgram(
      testsupport::ProgramPath("olbmake"), {"--by-line", "--cross-references", dir / "v.tsv", dir / "BIBLE"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("wrote the cross references to " + dir / "CXREF"), std::string::npos)
      << result.output;
  // The reset comes before the open because SelectDatabase and CrossReferenceItem both work on
  // database 0.
  olb::ResetDatabases();
  ASSERT_EQ(olb::OpenDatabase(dir / "BIBLE"), 1);
  olb::SelectDatabase(0, 1);
  // "beginning" (verses 1, 2) makes verses 1 and 2 refer to each other;
  // "the" is in four verses, too many.
  EXPECT_EQ(CrossReferenceItem(dir / "CXREF", 1), (VerseList{2}));
  EXPECT_EQ(CrossReferenceItem(dir / "CXREF", 2), (VerseList{1}));
  // Apart from "the", the words of verses 3 and 4 stand in no other verse, so both lists are
  // empty.
  EXPECT_EQ(CrossReferenceItem(dir / "CXREF", 3), (VerseList{}));
  EXPECT_EQ(CrossReferenceItem(dir / "CXREF", 4), (VerseList{}));
  olb::ResetDatabases();
}

}  // namespace
