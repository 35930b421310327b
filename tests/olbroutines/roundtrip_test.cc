// Round trips: databases written in every layout the readers accept, read
// back entry by entry and verse by verse.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

using dbwriter::Layout;
using dbwriter::ListForm;
using dbwriter::WrittenDatabase;

// 80 verses over 60 words: two dictionary blocks and three of verses, words
// in capitals, LORD and GOD, separators, numbers and punctuation.
dbwriter::DatabaseSpec Corpus() {
  static const char* const words[] = {
      "abase",   "abased",  "abasing", "Aaron",  "and",     "Baker",  "beginning", "cain",  "created", "Dan",
      "darkness", "day",    "deep",    "earth",  "evening", "face",   "firmament", "first", "form",    "GOD",
      "God",     "good",    "heaven",  "in",     "it",      "LORD",   "Lord",      "lord",  "light",   "made",
      "midst",   "morning", "moved",   "night",  "of",      "said",   "saw",       "Spirit", "the",    "there",
      "upon",    "void",    "was",     "waters", "were",    "without", "zuz",      "Zion",  "yea",     "xi",
      "wherefore", "unto",  "thee",    "thou",   "shalt",   "rest",   "quiet",     "peace", "over",    "never"};
  const int count = sizeof words / sizeof words[0];
  std::vector<std::string> lines;
  for (int v = 0; v < 80; ++v) {
    std::string line;
    int n = 3 + v % 9;
    for (int i = 0; i < n; ++i) {
      // 7 has no common factor with 60, so the first words of verses v = 0 to 59 alone visit each
      // of the 60 words once. For v = 1 the line starts with index 7, "cain", then index 20,
      // "God".
      line += words[(v * 7 + i * 13) % count];
      line += (i % 4 == 3) ? ", " : " ";
      // The two separator rules meet in v = 16 and v = 51, which gives verses of three parts. With
      // v = 16 there are ten words and the marks follow i = 1 and i = 8. Without such verses, part
      // flag 4 would have nothing to select.
      if (v % 5 == 1 && i == 1) line += "| ";
      if (v % 7 == 2 && i == n - 2) line += "| ";
      // Every line has at least three words, so i == 2 is reached whenever v qualifies: v = 3
      // carries <111> and v = 69 carries <2553>.
      if (v % 11 == 3 && i == 2) line += "<" + std::to_string(v * 37) + "> ";
    }
    line += v % 3 == 0 ? "." : ":";
    lines.push_back(line);
  }
  dbwriter::DatabaseSpec spec = olbtest::SpecFromText(lines);
  // Neither word stands in any of the 80 lines, so both reach the writer without a verse.
  spec.extraWords = {"zzz", "alone"};
  return spec;
}

// Every layout with the given index entry sizes.
std::vector<Layout> LayoutsWithEntrySizes(int textndx, int xrefndx) {
  std::vector<Layout> layouts;
  // The choices multiply to 2 * 2 * 3 * 2 = 24 layouts for each pair of entry sizes.
  for (bool compressed : {true, false})
    for (bool caseSensitive : {false, true})
      for (ListForm lists : {ListForm::kPlain, ListForm::kPacked, ListForm::kMixed})
        for (bool wide : {false, true}) {
          Layout layout;
          layout.textndxEntrySize = textndx;
          layout.xrefndxEntrySize = xrefndx;
          layout.compressedSpellings = compressed;
          layout.caseSensitive = caseSensitive;
          layout.lists = lists;
          layout.wideTokens = wide;
          // The textndx sizes in use are all odd, so the sum is even just for an xrefndx size of
          // 7: 35 + 7 = 42 asks for the file, 35 + 70 = 105 does not. An even textndx size would
          // turn this round.
          layout.withXrefndxs = (textndx + xrefndx) % 2 == 0;
          layout.lowerCaseNames = wide && compressed;
          layouts.push_back(layout);
        }
  return layouts;
}

std::string Describe(const Layout& l) {
  return "textndx " + std::to_string(l.textndxEntrySize) + " xrefndx " + std::to_string(l.xrefndxEntrySize) +
         (l.compressedSpellings ? " compressed" : " whole") + (l.caseSensitive ? " case-sensitive" : " folded") +
         " lists " + std::to_string(static_cast<int>(l.lists)) + (l.wideTokens ? " wide" : " narrow") +
         (l.withXrefndxs ? " xrefndxs" : "") + (l.lowerCaseNames ? " lower-case" : "");
}

// Reads each entry by index, by spelling and by token and holds all three against the writer's
// record. An ASSERT here leaves only this function, so the caller has to ask for fatal failures
// itself.
void CheckDictionary(const WrittenDatabase& w) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  ASSERT_EQ(db->dictionarySize, w.dictionary.size());
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  for (std::size_t e = 0; e < w.dictionary.size(); ++e) {
    const dbwriter::WrittenEntry& entry = w.dictionary[e];
    SCOPED_TRACE("entry " + std::to_string(e) + " '" + entry.presented + "'");
    olb::ReadWord(static_cast<std::uint16_t>(e));
    EXPECT_EQ(std::string(db->wordText), entry.presented);
    EXPECT_EQ(db->spellingLength, entry.spellingLength);
    EXPECT_EQ(db->xrefOffset, entry.xrefOffset);
    EXPECT_EQ(db->xrefLength, entry.xrefLength);
    olb::ReadVerseList(olb::kXrefSlot, db->xrefLength, list.data(), db->xrefOffset);
    // Must be fatal: the next line takes list[0] as the length of a range, and a list that did not
    // fit puts a marker there instead of a count.
    ASSERT_EQ(list[0], entry.verses.size());
    EXPECT_EQ(std::vector<std::uint16_t>(list.begin() + 1, list.begin() + 1 + list[0]), entry.verses);
    auto token = static_cast<std::uint16_t>(e + 257);
    if (!entry.filler) {
      // Starts at a value that is neither 0 nor 1, so the check below passes only if FindWord sets
      // it.
      std::uint8_t found = 9;
      EXPECT_EQ(olb::FindWord(entry.presented.c_str(), &found), token);
      EXPECT_EQ(found, 1);
      EXPECT_EQ(std::string(db->wordText), entry.presented);
    }
    // The text shown for a token is recorded apart from the dictionary spelling, hence entry.text
    // here and entry.presented above. The offset must still be the one of the same entry.
    olb::TokenToText(token);
    EXPECT_EQ(std::string(db->wordText), entry.text);
    EXPECT_EQ(db->xrefOffset, entry.xrefOffset);
  }
}

// Follows a verse through its stages: stored bytes, decoded tokens, filtered list. Verses count
// from 1 and the writer's vectors from 0, hence v - 1.
void CheckVerses(const WrittenDatabase& w) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  std::vector<unsigned char> bytes;
  std::vector<std::uint16_t> tokens;
  std::vector<std::uint16_t> list;
  for (std::size_t v = 1; v <= w.verseTokens.size(); ++v) {
    SCOPED_TRACE("verse " + std::to_string(v));
    auto verse = static_cast<std::uint16_t>(v);
    olb::ReadVerseBytes(verse, bytes);
    ASSERT_EQ(bytes, w.verseBytes[v - 1]);
    olb::DecodeTokens(bytes.data(), bytes.size(), db->wideTokens() != 0, tokens);
    EXPECT_EQ(tokens, w.verseTokens[v - 1]);
    // Bit 0 selects the first part, bit 1 the second and bit 2 the third and later ones, so 5
    // leaves out only the second and 0 expects an empty list. Of keepNumbers, only 1 expects
    // numbers to stay; 0 and 2 expect the same result.
    for (unsigned partFlags : {7u, 1u, 2u, 4u, 5u, 0u})
      for (unsigned keepNumbers : {0u, 1u, 2u}) {
        std::vector<std::uint16_t> expected =
            olbtest::ExpectedKept(w.verseTokens[v - 1], partFlags, keepNumbers, w.firstNumberToken);
        olb::ReadFilteredVerse(verse, list, static_cast<std::uint16_t>(partFlags), 7, 0,
                               static_cast<std::uint8_t>(keepNumbers));
        ASSERT_EQ(list[0], expected.size()) << "part flags " << partFlags << " keep " << keepNumbers;
        EXPECT_EQ(std::vector<std::uint16_t>(list.begin() + 1, list.end()), expected);
        // The in-place filter gives the same list.
        std::vector<std::uint16_t> inPlace(bytes.size() + 1);
        // The raw bytes go to the front of a buffer of 16-bit elements with room for the count and
        // one token per byte: 10 bytes get 11 elements.
        std::memcpy(inPlace.data(), bytes.data(), bytes.size());
        // FilterVerseTokens has no parameters for the 7 and 0 passed to ReadFilteredVerse above,
        // so they are set beforehand.
        olb::SetTextFilter(7, 0);
        olb::FilterVerseTokens(inPlace.data(), bytes.size(), static_cast<std::uint16_t>(partFlags),
                               static_cast<std::uint8_t>(keepNumbers));
        // Cuts off what lies behind the result, so that the whole vectors can be compared: with 3
        // tokens kept, 4 elements remain.
        inPlace.resize(static_cast<std::size_t>(inPlace[0]) + 1);
        EXPECT_EQ(inPlace, list);
      }
  }
}

// One case per pair of index entry sizes, each going through every other
// layout choice, so that ctest runs the sizes side by side.
struct EntrySizes {
  int textndx;
  int xrefndx;
};

// GoogleTest finds this by its name and signature; without it a failing parameter would be printed
// as raw bytes.
void PrintTo(const EntrySizes& sizes, std::ostream* out) {
  *out << "textndx " << sizes.textndx << " xrefndx " << sizes.xrefndx;
}

class RoundTripLayoutTest : public testing::TestWithParam<EntrySizes> {};

TEST_P(RoundTripLayoutTest, EveryLayoutReadsBackWhatWasWritten) {
  dbwriter::DatabaseSpec spec = Corpus();
  for (const Layout& layout : LayoutsWithEntrySizes(GetParam().textndx, GetParam().xrefndx)) {
    SCOPED_TRACE(Describe(layout));
    testsupport::TempDir dir;
    WrittenDatabase w;
    ASSERT_TRUE(olbtest::OpenWritten(dir.Path(), spec, layout, &w));
    EXPECT_EQ(olb::currentDatabase->hasXrefndxs, layout.withXrefndxs ? 1 : 0);
    CheckDictionary(w);
    CheckVerses(w);
    // Holding the caches changes no result.
    olb::LoadIndexCaches(1);
    // The textndx cache is loaded by its own call, with the size kept for database 0, the one
    // OpenWritten selects. The states are checked next, so that the second pass is known to run
    // with all three caches held.
    ASSERT_TRUE(olb::LoadFileCache(olb::kTextndxSlot, olb::textndxSizes[0]));
    EXPECT_EQ(olb::currentDatabase->cacheState[olb::kTokensSlot], 1);
    EXPECT_EQ(olb::currentDatabase->cacheState[olb::kXrefndxSlot], 1);
    EXPECT_EQ(olb::currentDatabase->cacheState[olb::kTextndxSlot], 1);
    CheckDictionary(w);
    CheckVerses(w);
    // Ends the case after a fatal failure in one of the helpers, which would otherwise let the
    // loop go on to the next layout.
    if (HasFatalFailure()) return;
  }
}

std::vector<EntrySizes> AllEntrySizes() {
  std::vector<EntrySizes> sizes;
  for (int textndx : {35, 51, 67})
    for (int xrefndx : {7, 70, 86, 102}) sizes.push_back({textndx, xrefndx});
  return sizes;
}

// GoogleTest wants unique names made of letters, digits and underscores, so the sizes are joined
// as in textndx35_xrefndx7.
std::string EntrySizesName(const testing::TestParamInfo<EntrySizes>& sizes) {
  return "textndx" + std::to_string(sizes.param.textndx) + "_xrefndx" + std::to_string(sizes.param.xrefndx);
}

INSTANTIATE_TEST_SUITE_P(EntrySizes, RoundTripLayoutTest, testing::ValuesIn(AllEntrySizes()), EntrySizesName);

// Lengths at the top of each increment width: 255 bytes in one-byte
// increments, 4095 in 12-bit ones, and past 4095 in 16-bit ones, for both
// the verse index and the verse lists.
TEST(RoundTripTest, LengthsAtTheLimitOfEachIncrementWidth) {
  struct Case {
    int textndx;
    int xrefndx;
    unsigned length;  // of the first verse and of the one long verse list
  };
  // A plain list takes two bytes per verse, so 254 means 127 verses that all hold "same", while
  // the first verse is filled up to 255 bytes. The second case reaches 4095 in the same way, with
  // 2047 verses.
  for (Case c : {Case{35, 70, 254}, Case{51, 86, 4094}, Case{67, 102, 6000}}) {
    SCOPED_TRACE(c.textndx);
    dbwriter::DatabaseSpec spec;
    for (unsigned v = 0; v < c.length / 2; ++v) {
      dbwriter::Verse verse = {dbwriter::Word("same"), dbwriter::Word(v % 2 ? "odd" : "even")};
      spec.verses.push_back(verse);
    }
    // Verse 1: two words of two bytes each, then one-byte tokens: length + 1 bytes.
    while (spec.verses[0].size() < c.length - 1) spec.verses[0].push_back(dbwriter::Special(20));
    Layout layout;
    layout.textndxEntrySize = c.textndx;
    layout.xrefndxEntrySize = c.xrefndx;
    layout.lists = ListForm::kPlain;
    testsupport::TempDir dir;
    WrittenDatabase w;
    ASSERT_TRUE(olbtest::OpenWritten(dir.Path(), spec, layout, &w));
    // These two checks hold the premise of the test: if the writer's encoding changed, the lengths
    // could move away from the limits while the round trip still passed.
    ASSERT_EQ(w.verseBytes[0].size(), c.length + 1);
    ASSERT_EQ(w.dictionary[static_cast<std::size_t>(w.TokenOf("Same") - 257)].xrefLength, c.length);
    CheckDictionary(w);
    CheckVerses(w);
  }
}

TEST(RoundTripTest, NumbersIndexedInXrefndxs) {
  testsupport::TempDir dir;
  WrittenDatabase w;
  dbwriter::DatabaseSpec spec = olbtest::SpecFromText({"a <2> b", "c <5>", "<2> d <2>"});
  ASSERT_TRUE(olbtest::OpenWritten(dir.Path(), spec, Layout(), &w));
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  // Items are the numbers themselves, not tokens. 1, 3 and 4 stand in no verse and must give an
  // empty list.
  for (std::uint16_t item : std::initializer_list<std::uint16_t>{1, 2, 3, 4, 5}) {
    std::uint32_t offset = 0;
    std::uint16_t length = olb::LocateItem(item, olb::kXrefndxsSlot, &offset);
    olb::ReadVerseList(olb::kXrefSlot, length, list.data(), offset);
    std::vector<std::uint16_t> got(list.begin() + 1, list.begin() + 1 + list[0]);
    auto found = w.numberVerses.find(item);
    EXPECT_EQ(got, found == w.numberVerses.end() ? std::vector<std::uint16_t>() : found->second) << item;
  }
  // Number 2 stands twice in the third verse, but that verse is listed once.
  EXPECT_EQ(w.numberVerses.at(2), (std::vector<std::uint16_t>{1, 3}));
  olb::TokenToText(static_cast<std::uint16_t>(23905));
  EXPECT_STREQ(olb::currentDatabase->wordText, "<5>");
}

TEST(RoundTripTest, WriterRefusesWhatTheLayoutCannotHold) {
  testsupport::TempDir dir;
  std::string error;
  // A verse list over 255 bytes does not fit one-byte increments.
  dbwriter::DatabaseSpec spec;
  // In plain form the list for "same" takes 300 * 2 = 600 bytes.
  for (int v = 0; v < 300; ++v) spec.verses.push_back({dbwriter::Word("same")});
  Layout layout;
  layout.xrefndxEntrySize = 70;
  layout.lists = ListForm::kPlain;
  EXPECT_FALSE(dbwriter::WriteDatabase(dir.Path(), spec, layout, nullptr, &error));
  EXPECT_NE(error.find("Same"), std::string::npos) << error;
  // A word over 31 characters.
  spec.verses = {{dbwriter::Word(std::string(32, 'a'))}};
  // With the default layout and a single verse, the 32-letter word is what is left to refuse, and
  // the message must name the limit of 31.
  EXPECT_FALSE(dbwriter::WriteDatabase(dir.Path(), spec, Layout(), nullptr, &error));
  EXPECT_NE(error.find("31"), std::string::npos) << error;
}

}  // namespace
