// XREFNDXS.DAT's numbered verse lists: given outright through the writer's
// API, from number tokens, and from Strong's tags in a TSV, read back with
// the library's decoders.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/shared_data.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

using VerseList = std::vector<std::uint16_t>;

// Item n of the current database's XREFNDXS.DAT, expanded from XREF.DAT.
VerseList NumberedList(std::uint16_t n) {
  std::uint32_t offset = 0;
  std::uint16_t length = olb::LocateItem(n, olb::kXrefndxsSlot, &offset);
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  olb::ReadVerseList(olb::kXrefSlot, length, list.data(), offset);
  return VerseList(list.begin() + 1, list.begin() + 1 + list[0]);
}

TEST(NumberedListTest, GivenListsJoinTheNumberTokens) {
  dbwriter::DatabaseSpec spec = olbtest::SpecFromText({"a <2> b", "c", "d <2>"});
  spec.numberedVerses = {{1, {3, 1, 3}}, {2, {2}}, {5, {1}}};
  testsupport::TempDir dir;
  dbwriter::WrittenDatabase written;
  ASSERT_TRUE(olbtest::OpenWritten(dir.Path(), spec, dbwriter::Layout(), &written));
  ASSERT_EQ(olb::currentDatabase->hasXrefndxs, 1);
  const std::map<std::uint16_t, VerseList> expected = {{1, {1, 3}}, {2, {1, 2, 3}}, {3, {}}, {4, {}}, {5, {1}}};
  for (const auto& item : expected) {
    EXPECT_EQ(NumberedList(item.first), item.second) << item.first;
    if (!item.second.empty()) {
      EXPECT_EQ(written.numberVerses.at(item.first), item.second) << item.first;
    }
  }
  olb::ResetDatabases();
}

TEST(NumberedListTest, RefusesItemsOutsideTheText) {
  struct Case {
    std::map<std::uint16_t, VerseList> lists;
    const char* message;
  };
  const Case cases[] = {
      {{{0, {1}}}, "items 1 and up"},
      {{{7, {4}}}, "lists verse 4, which is not in the text"},
      {{{7, {0}}}, "lists verse 0"},
  };
  for (const Case& c : cases) {
    dbwriter::DatabaseSpec spec = olbtest::SpecFromText({"a", "b", "c"});
    spec.numberedVerses = c.lists;
    testsupport::TempDir dir;
    std::string error;
    EXPECT_FALSE(dbwriter::WriteDatabase(dir.Path(), spec, dbwriter::Layout(), nullptr, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Tags leave the text with the blanks before them; Hebrew numbers belong
// before the first verse of Matthew, Greek ones from it on.
TEST(NumberedListTest, StrongsTagsInATsv) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "tagged.tsv",
                         "Genesis\t1\t1\tIn {H430} the beginning {H7225}, God {H430}.\n"
                         "Genesis\t1\t2\tGod {H430}  {H1961} said\n"
                         "Matthew\t1\t1\tThe book {G976} of {G1078}.\n");
  testsupport::WriteFile(dir / "plain.tsv",
                         "Genesis\t1\t1\tIn the beginning, God.\n"
                         "Genesis\t1\t2\tGod said\n"
                         "Matthew\t1\t1\tThe book of.\n");
  dbwriter::TsvOptions numbers;
  numbers.numbers = true;
  dbwriter::DatabaseSpec tagged;
  dbwriter::DatabaseSpec plain;
  std::string error;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(dir / "tagged.tsv", tagged, &error, numbers)) << error;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(dir / "plain.tsv", plain, &error)) << error;
  EXPECT_EQ(tagged.secondSectionStart, 3);
  EXPECT_EQ(tagged.numberedVerses,
            (std::map<std::uint16_t, VerseList>{{430, {1, 2}}, {1961, {2}}, {7225, {1}}, {976, {3}}, {1078, {3}}}));
  dbwriter::WrittenDatabase a;
  dbwriter::WrittenDatabase b;
  ASSERT_TRUE(dbwriter::WriteDatabase(dir.Path(), tagged, dbwriter::Layout(), &a, &error)) << error;
  ASSERT_TRUE(olbtest::OpenWritten(dir.Path(), plain, dbwriter::Layout(), &b));
  EXPECT_EQ(a.verseTokens, b.verseTokens);

  const struct {
    const char* line;
    const char* message;
  } wrong[] = {
      {"Genesis\t1\t1\tword {G5}\n", "a Greek number in the first section"},
      {"Matthew\t1\t1\tword {H5}\n", "a Hebrew number in the second section"},
      {"Genesis\t1\t1\tword {H0}\n", "outside 1 to 65535"},
      {"Genesis\t1\t1\tword {H99999}\n", "outside 1 to 65535"},
  };
  for (const auto& c : wrong) {
    testsupport::WriteFile(dir / "wrong.tsv", c.line);
    dbwriter::DatabaseSpec spec;
    EXPECT_FALSE(dbwriter::ReadVerseTsv(dir / "wrong.tsv", spec, &error, numbers));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  olb::ResetDatabases();
}

// Tags kept as number tokens (olbmake --numbers): the same numbered lists,
// and with the number tokens left out the same verse tokens, spacing
// included, as with the tags taken out; by line and by reference.
// Each numbering is a case of its own: the two take as long as each other,
// and side by side they take half the time.
class NumberTokensTest : public testing::TestWithParam<dbwriter::TsvNumbering> {};

TEST_P(NumberTokensTest, ChangeNeitherTheListsNorTheText) {
  VP_REQUIRE_SHARED_DATA(data);
  dbwriter::TsvNumbering numbering = GetParam();
  dbwriter::TsvOptions taken;
  taken.numbers = true;
  taken.numbering = numbering;
  dbwriter::TsvOptions kept = taken;
  kept.numberTokens = true;
  dbwriter::DatabaseSpec takenSpec;
  dbwriter::DatabaseSpec keptSpec;
  std::string error;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(data + "/web-strongs.tsv", takenSpec, &error, taken)) << error;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(data + "/web-strongs.tsv", keptSpec, &error, kept)) << error;
  testsupport::TempDir takenDir;
  testsupport::TempDir keptDir;
  dbwriter::WrittenDatabase takenWritten;
  dbwriter::WrittenDatabase keptWritten;
  ASSERT_TRUE(dbwriter::WriteDatabase(takenDir.Path(), takenSpec, dbwriter::Layout(), &takenWritten, &error))
      << error;
  ASSERT_TRUE(dbwriter::WriteDatabase(keptDir.Path(), keptSpec, dbwriter::Layout(), &keptWritten, &error)) << error;
  EXPECT_EQ(keptWritten.numberVerses, takenWritten.numberVerses);
  ASSERT_EQ(keptWritten.verseTokens.size(), takenWritten.verseTokens.size());
  std::size_t numberTokens = 0;
  std::size_t wrong = 0;
  for (std::size_t v = 0; v < keptWritten.verseTokens.size(); ++v) {
    std::vector<std::uint16_t> text;
    for (std::uint16_t token : keptWritten.verseTokens[v]) {
      if (token >= keptWritten.firstNumberToken) {
        ++numberTokens;
      } else {
        text.push_back(token);
      }
    }
    if (text != takenWritten.verseTokens[v] && ++wrong <= 3) ADD_FAILURE() << "verse " << v + 1;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(numberTokens, 300000u);  // about one a word
}

INSTANTIATE_TEST_SUITE_P(Numberings, NumberTokensTest,
                         testing::Values(dbwriter::TsvNumbering::kByLine, dbwriter::TsvNumbering::kByReference),
                         [](const testing::TestParamInfo<dbwriter::TsvNumbering>& numbering) {
                           bool byLine = numbering.param == dbwriter::TsvNumbering::kByLine;
                           return std::string(byLine ? "ByLine" : "ByReference");
                         });

// web-strongs.tsv with its tags read: the text of web.tsv, and every item
// n lists exactly the verses whose line has the tag of n.
TEST(NumberedListTest, WebStrongs) {
  VP_REQUIRE_SHARED_DATA(data);
  dbwriter::TsvOptions numbers;
  numbers.numbers = true;
  dbwriter::DatabaseSpec tagged;
  dbwriter::DatabaseSpec plain;
  std::string error;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(data + "/web-strongs.tsv", tagged, &error, numbers)) << error;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(data + "/web.tsv", plain, &error)) << error;

  // The tags as the lines hold them, found independently of the reader.
  std::map<std::uint16_t, VerseList> expected;
  std::string tsv = testsupport::ReadFile(data + "/web-strongs.tsv");
  std::uint16_t verse = 0;
  for (std::size_t at = 0; at < tsv.size(); ++at) {
    if (at == 0 || tsv[at - 1] == '\n') ++verse;
    if (tsv[at] != '{') continue;
    std::size_t close = tsv.find('}', at);
    auto n = static_cast<std::uint16_t>(std::stoul(tsv.substr(at + 2, close - at - 2)));
    VerseList& list = expected[n];
    if (list.empty() || list.back() != verse) list.push_back(verse);
  }
  EXPECT_EQ(tagged.numberedVerses, expected);

  testsupport::TempDir dir;
  dbwriter::WrittenDatabase written;
  ASSERT_TRUE(olbtest::OpenWritten(dir.Path(), tagged, dbwriter::Layout(), &written));
  dbwriter::WrittenDatabase plainWritten;
  testsupport::TempDir plainDir;
  ASSERT_TRUE(dbwriter::WriteDatabase(plainDir.Path(), plain, dbwriter::Layout(), &plainWritten, &error)) << error;
  EXPECT_EQ(written.verseTokens, plainWritten.verseTokens);
  std::uint16_t last = expected.rbegin()->first;
  std::size_t wrong = 0;
  for (std::uint16_t n = 1; n <= last; ++n) {
    auto found = expected.find(n);
    VerseList want = found == expected.end() ? VerseList() : found->second;
    if (NumberedList(n) != want && ++wrong <= 3) ADD_FAILURE() << "item " << n;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(NumberedList(430).front(), 1);  // In the beginning, God ...
  // The library's map of a number by section: item n holds H n in the
  // first section's verses and G n in the second's.
  for (std::uint16_t n : {std::uint16_t{430}, std::uint16_t{2316}}) {
    for (std::uint8_t first : {std::uint8_t{1}, std::uint8_t{0}}) {
      olb::VerseBitmap bitmap;
      olb::NumberVerseMap(n, bitmap, first);
      VerseList marked;
      for (std::uint16_t v = 1; v <= 31104; ++v)
        if (olb::VerseMarked(bitmap, v)) marked.push_back(v);
      VerseList want;
      for (std::uint16_t v : expected.at(n))
        if ((v < 23146) == (first != 0)) want.push_back(v);
      EXPECT_EQ(marked, want) << n << " section " << (first ? 1 : 2);
      if ((n == 430) == (first != 0)) {
        EXPECT_FALSE(marked.empty()) << n;  // H430 "God", G2316 "God"
      }
    }
  }
  olb::ResetDatabases();
}

}  // namespace
