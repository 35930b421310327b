// Verse text assembly: pieces of a token list (control tokens, words,
// attachments, separators), joined verse text without a length limit, runs
// of raw verses, and the small database accessors.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/literal_search.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tools/olbmake/database_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using dbwriter::Special;
using dbwriter::Word;
using Pieces = std::vector<std::pair<std::uint16_t, std::string>>;

// Special tokens of the fixtures, by the code after their leading blank.
constexpr std::uint16_t kPlainComma = 10;  // " x," : code x, no special effect
constexpr std::uint16_t kColon = 11;       // "  :" : a blank code ends the piece
constexpr std::uint16_t kHyphen = 12;      // " +-" : another word may follow
constexpr std::uint16_t kParen = 13;       // " -(" : starts a piece after a word
constexpr std::uint16_t kLoneBlank = 14;   // " "   : no code at all
constexpr std::uint16_t kJoin = 15;        // " +bcdefgh"
constexpr std::uint16_t kEmpty = 16;       // ""    : an empty text
constexpr std::uint16_t kCapital = 1, kAllCapitals = 2, kSeparator = 3;

// Gives the tokens from kPlainComma to kEmpty their texts. The codes 1 to 3 have no entry here,
// because the cases below expect an effect from them and not a text of their own.
dbwriter::DatabaseSpec Specials() {
  dbwriter::DatabaseSpec spec;
  spec.specials[kPlainComma] = {" x,", false};
  spec.specials[kColon] = {"  :", false};
  spec.specials[kHyphen] = {" +-", false};
  spec.specials[kParen] = {" -(", false};
  spec.specials[kLoneBlank] = {" ", false};
  spec.specials[kJoin] = {" +bcdefgh", false};
  spec.specials[kEmpty] = {"", false};
  return spec;
}

// Fixture that writes a database into its own directory and keeps the writer's record of it.
// PiecesOf and Joined run the shipped and the literal form side by side, so a test that only calls
// them is already checking something.
class VerseTextTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the database is let go while its directory still
  // exists.
  void TearDown() override { olb::ResetDatabases(); }

  // Opens a case-sensitive database of the verses (words shown as stored).
  void Open(const std::vector<dbwriter::Verse>& verses, dbwriter::Layout layout = dbwriter::Layout()) {
    dbwriter::DatabaseSpec spec = Specials();
    spec.verses = verses;
    // Set on the by-value copy, so it overrides what the caller asked for and leaves the caller's
    // layout alone. The capital and hash cases need it, as they tell "grace" from "Grace" and
    // "GRACE".
    layout.caseSensitive = true;
    ASSERT_TRUE(olbtest::OpenWritten(dir_.Path(), spec, layout, &written_));
  }

  // Element 0 of the list is the number of tokens and the tokens follow from element 1. All parts
  // and the numbers are kept.
  std::vector<std::uint16_t> List(std::uint16_t verse) {
    std::vector<std::uint16_t> list;
    olb::ReadFilteredVerse(verse, list, 7, 0, 0, 1);
    return list;
  }

  // Every piece with the position after it, shipped and reference alike.
  Pieces PiecesOf(const std::vector<std::uint16_t>& list) {
    Pieces pieces;
    // Reading begins at 1 because element 0 holds the count. Each form moves its own position, so
    // a difference in how many tokens a piece takes shows up as well as a difference in its text.
    std::uint16_t position = 1, reference = 1;
    std::size_t n = list.empty() ? 0 : list[0];
    // The guard ends the loop if a call fails to move the position forward, which would otherwise
    // hang the test.
    for (int guard = 0; position <= n && guard < 10000; ++guard) {
      std::string piece = olb::NextTextPiece(position, list);
      std::string expected = literal::NextTextPiece(reference, list);
      EXPECT_EQ(piece, expected);
      EXPECT_EQ(position, reference);
      pieces.emplace_back(position, piece);
    }
    return pieces;
  }

  std::string Joined(const std::vector<std::uint16_t>& list) {
    // The old content must be gone afterwards; if JoinVerseText appended, "junk" would stand in
    // front and the comparison would fail.
    std::string text = "junk", reference;
    olb::JoinVerseText(list, text);
    literal::JoinVerseText(list, reference);
    EXPECT_EQ(text, reference);
    return text;
  }

  testsupport::TempDir dir_;
  dbwriter::WrittenDatabase written_;
};

TEST_F(VerseTextTest, PiecesAndJoinedText) {
  struct Case {
    const char* name;
    dbwriter::Verse verse;
    Pieces pieces;
    std::string joined;
  };
  // The empty std::string makes the first sum a string, since two literals cannot be added to each
  // other.
  const std::string longPiece = "a" + std::string() + "bcdefgh" + "bcdefgh" + "bcdefgh" + "bcdefgh" + "bcdefgh" +
                                "bcdefgh" + "bcdefgh" + "bcdefgh" + "bcdefgh" + "bcdefgh";
  // Twelve tokens in all, the first word, ten joins and the last word, so the position after the
  // single piece is 13.
  dbwriter::Verse longVerse = {Word("a")};
  for (int i = 0; i < 10; ++i) longVerse.push_back(Special(kJoin));
  longVerse.push_back(Word("end"));
  // Each pair holds the position after a piece and the piece itself. In the first case "And" and
  // the comma are elements 1 and 2, so the piece leaves the position at 3, and "God" leaves it at
  // 4. The joined text puts a blank before each piece, even an empty one, which is why a control
  // token at the end gives " a " with a trailing blank.
  const Case cases[] = {
      {"attachment without effect", {Word("And"), Special(kPlainComma), Word("God")}, {{3, "And,"}, {4, "God"}},
       " And, God"},
      {"blank code ends the piece", {Word("In"), Special(kColon), Word("the")}, {{3, "In:"}, {4, "the"}}, " In: the"},
      {"plus lets a word follow", {Word("well"), Special(kHyphen), Word("known")}, {{4, "well-known"}},
       " well-known"},
      {"minus starts a piece", {Word("see"), Special(kParen), Word("note")}, {{2, "see"}, {4, "(note"}},
       " see (note"},
      {"minus at the start of a piece", {Special(kParen), Word("note")}, {{3, "(note"}}, " (note"},
      {"separator first", {Special(kSeparator), Word("a")}, {{2, "\r\n"}, {3, "a"}}, " \r\n a"},
      {"separator after a word", {Word("a"), Special(kSeparator), Word("b")}, {{2, "a"}, {3, "\r\n"}, {4, "b"}},
       " a \r\n b"},
      {"all capitals", {Special(kAllCapitals), Word("grace")}, {{3, "GRACE"}}, " GRACE"},
      {"capital first", {Special(kCapital), Word("grace")}, {{3, "Grace"}}, " Grace"},
      {"both: capital first wins", {Special(kCapital), Special(kAllCapitals), Word("grace")}, {{4, "Grace"}},
       " Grace"},
      {"control after a word starts the next piece",
       {Word("grace"), Special(kAllCapitals), Word("grace")},
       {{2, "grace"}, {4, "GRACE"}},
       " grace GRACE"},
      {"control at the end is dropped", {Word("a"), Special(kCapital)}, {{2, "a"}, {3, ""}}, " a "},
      {"flag dropped at a separator", {Special(kCapital), Special(kSeparator), Word("grace")},
       {{2, ""}, {3, "\r\n"}, {4, "grace"}}, "  \r\n grace"},
      {"hash word", {Word("#lord")}, {{2, "LORD"}}, " LORD"},
      {"hash alone", {Word("#")}, {{2, "#"}}, " #"},
      {"lone blank renders as nothing", {Word("a"), Special(kLoneBlank), Word("b")}, {{3, "a"}, {4, "b"}}, " a b"},
      {"empty text is a word", {Special(kEmpty), Word("b")}, {{2, ""}, {3, "b"}}, "  b"},
      // Each "+" lets the next word join: one piece of 73 characters.
      {"piece longer than 63 characters", longVerse, {{13, longPiece + "end"}}, " " + longPiece + "end"},
  };
  // All cases share one database and are stored in order, so case i is verse i + 1 and a new case
  // can be added anywhere in the table.
  std::vector<dbwriter::Verse> verses;
  for (const Case& c : cases) verses.push_back(c.verse);
  Open(verses);
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(cases[i].name);
    auto verse = static_cast<std::uint16_t>(i + 1);
    std::vector<std::uint16_t> list = List(verse);
    EXPECT_EQ(PiecesOf(list), cases[i].pieces);
    EXPECT_EQ(Joined(list), cases[i].joined);
    std::string text;
    // Takes the whole path from the stored verse to the text. Numbers are dropped here but kept by
    // List; the two agree because none of these verses holds a number.
    olb::GetVerseText(text, verse, 7, 0, 0);
    EXPECT_EQ(text, cases[i].joined);
  }
}

TEST_F(VerseTextTest, EmptyListsAndPositionsAtTheEnd) {
  Open({{}, {Word("a")}});
  std::vector<std::uint16_t> list = List(1);
  // An empty verse still yields its count element, so the list has one element and not none.
  ASSERT_EQ(list, std::vector<std::uint16_t>({0}));
  std::uint16_t position = 1;
  EXPECT_EQ(olb::NextTextPiece(position, list), "");
  // With a count of 0, position 1 is already past the end, and the call leaves it where it is.
  EXPECT_EQ(position, 1);
  EXPECT_EQ(Joined(list), "");
  std::string text = "junk";
  olb::GetVerseText(text, 1, 7, 0, 0);
  EXPECT_EQ(text, "");
  // An empty vector and a count beyond the elements held.
  EXPECT_EQ(Joined({}), "");
  std::vector<std::uint16_t> shortList = List(2);
  // The count now claims nine tokens while the vector holds one; joining has to stop at the
  // elements that exist.
  shortList[0] = 9;
  std::string joined;
  olb::JoinVerseText(shortList, joined);
  EXPECT_EQ(joined, " a");
  position = 7;
  EXPECT_EQ(olb::NextTextPiece(position, List(2)), "");
  // A position far past the end is brought back to one past the last token, here from 7 to 2.
  EXPECT_EQ(position, 2);
}

TEST_F(VerseTextTest, PartsNumbersAndTheLongestVerse) {
  dbwriter::Verse big;
  std::string expected;
  for (int i = 0; i < 700; ++i) {
    // Both letters come from i, so 30 gives "web". There are 676 combinations, so the last 24
    // words repeat the first ones. Every word adds four characters with its blank, which makes a
    // text of 2800 characters.
    std::string word = std::string("w") + static_cast<char>('a' + i % 26) + static_cast<char>('a' + i / 26 % 26);
    big.push_back(Word(word));
    expected += " " + word;
  }
  Open({big, {Word("one"), dbwriter::Number(430), Special(kSeparator), Word("two"), Special(kSeparator),
              Word("three")}});
  std::string text;
  olb::GetVerseText(text, 1, 7, 0, 0);
  EXPECT_EQ(text, expected);
  // Bits 1, 2 and 4 of partFlags stand for the first, second and third part. With 5 the first and
  // third are kept with one separator between them, while 2 alone gives " two" without any
  // separator. The number 430 stands in the first part, so it appears only where that part and the
  // numbers are both kept.
  const struct {
    std::uint16_t partFlags;
    std::uint8_t keepNumbers;
    const char* text;
  } cases[] = {
      {7, 0, " one \r\n two \r\n three"}, {7, 1, " one <430> \r\n two \r\n three"},
      {1, 1, " one <430>"},                {2, 0, " two"},
      {5, 0, " one \r\n three"},           {0, 0, ""},
  };
  for (const auto& c : cases) {
    olb::GetVerseText(text, 2, c.partFlags, c.keepNumbers, 0);
    // The cast makes the stream print a number; a std::uint8_t would come out as a character.
    EXPECT_EQ(text, c.text) << c.partFlags << " " << int{c.keepNumbers};
  }
}

TEST_F(VerseTextTest, RandomListsMatchTheReference) {
  std::vector<dbwriter::Verse> verses = {{Word("alpha"), Word("#beta"), Word("gamma")}};
  Open(verses);
  // Dictionary words are numbered from 257. The rest are the special texts, the control codes and
  // token 4, for which Specials gives no text, so that they meet in orders the table above does
  // not list.
  const std::uint16_t tokens[] = {257,    258,   259,   kPlainComma, kColon, kHyphen,  kParen,
                                  kLoneBlank, kJoin, kEmpty, kCapital,   kAllCapitals, kSeparator, 4};
  // A fixed seed gives the same lists on each run, so a failure can be repeated. The draws use the
  // upper bits because the low bits of such a generator repeat after a short period.
  std::uint32_t seed = 2024;
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint16_t> list(1, 0);
    seed = seed * 1103515245u + 12345u;
    std::size_t n = (seed >> 16) % 12;
    for (std::size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      list.push_back(tokens[(seed >> 16) % (sizeof tokens / sizeof tokens[0])]);
    }
    list[0] = static_cast<std::uint16_t>(n);
    // The returned values are not needed, as both helpers compare the two forms themselves.
    PiecesOf(list);
    Joined(list);
  }
}

// The texts LoadWordTexts holds assemble every list as TokenToText does:
// folded and stored case, LORD and GOD, words written as numbers where the
// number tokens begin inside the dictionary, tokens 128 to 256 and tokens
// past the dictionary.
TEST_F(VerseTextTest, HeldTokenTextsAssembleWhatTokenToTextDoes) {
  struct Case {
    const char* name;
    bool caseSensitive;
    bool numbersShown;
    std::uint16_t firstNumberToken;
    int xrefndxEntrySize;
  };
  // 262 is the token of dictionary entry 5, so in those cases the numbers begin among the words.
  // 23900 is the value the writer stores without being told, and such a case needs no change to
  // VERSION.DAT.
  const Case cases[] = {
      {"folded", false, true, 23900, 102},          {"case-sensitive", true, true, 23900, 102},
      {"numbers inside the words", false, true, 262, 102}, {"numbers not shown", false, false, 262, 102},
      {"fixed entries", false, true, 23900, 7},
  };
  std::vector<dbwriter::Verse> verses = {
      {Word("alpha"), Word("#beta"), Word("LORD"), Word("GOD"), Word("Gamma"), Word("delta")},
      {Word("epsilon"), Word("zeta"), Word("Eta"), Word("theta"), Word("gOD"), Word("lORD")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbwriter::DatabaseSpec spec = Specials();
    spec.verses = verses;
    dbwriter::Layout layout;
    layout.caseSensitive = c.caseSensitive;
    layout.numberTokensShown = c.numbersShown;
    layout.xrefndxEntrySize = c.xrefndxEntrySize;
    ASSERT_TRUE(olbtest::OpenWritten(dir_.Path(), spec, layout, &written_));
    if (c.firstNumberToken != 23900) {
      // The writer keeps the numbers above the words; a database may not.
      std::string version = testsupport::ReadFile(dir_ / "VERSION.DAT");
      // The first number token is stored low byte first in bytes 7 and 8, so 262 becomes 6 and 1.
      // The check after reopening confirms that the database reads it back from there.
      version[7] = static_cast<char>(c.firstNumberToken & 0xFF);
      version[8] = static_cast<char>(c.firstNumberToken >> 8);
      testsupport::WriteFile(dir_ / "VERSION.DAT", version);
      // The value is read when the database is opened, so the one opened before the file changed
      // has to go first.
      olb::ResetDatabases();
      ASSERT_EQ(olb::OpenDatabase(dir_.Path()), 1);
      olb::SelectDatabase(0, 1);
      ASSERT_EQ(olb::currentDatabase->firstNumberToken(), c.firstNumberToken);
    }
    const std::uint16_t words = olb::currentDatabase->dictionarySize;
    // The fixed part of the list covers the edges: 128 and 256 below the words, the first token
    // past the dictionary and one five further on, and 65535, the largest a token can be. The loop
    // below adds each dictionary word.
    std::vector<std::uint16_t> tokens = {kPlainComma, kColon, kHyphen, kParen, kLoneBlank, kJoin,  kEmpty,
                                         kCapital,    kAllCapitals, kSeparator, 4, 127,  128,   256,
                                         static_cast<std::uint16_t>(257 + words),
                                         static_cast<std::uint16_t>(257 + words + 5), 23900, 65535};
    for (std::uint16_t e = 0; e < words; ++e) tokens.push_back(static_cast<std::uint16_t>(257 + e));
    std::vector<std::vector<std::uint16_t>> lists;
    std::uint32_t seed = 7;
    for (int round = 0; round < 400; ++round) {
      std::vector<std::uint16_t> list(1, 0);
      seed = seed * 1103515245u + 12345u;
      std::size_t n = (seed >> 16) % 14;
      for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        list.push_back(tokens[(seed >> 16) % tokens.size()]);
      }
      // The count is filled in last, over the placeholder the list was created with.
      list[0] = static_cast<std::uint16_t>(n);
      lists.push_back(list);
    }
    // These texts have to be taken before LoadWordTexts, since they are what the held texts are
    // measured against.
    std::vector<std::string> decoded;
    for (const auto& list : lists) {
      std::string text;
      olb::JoinVerseText(list, text);
      decoded.push_back(text);
      // Appending must keep what the string already holds, unlike JoinVerseText, which replaces
      // it.
      std::string appended = "before";
      olb::AppendJoinedVerseText(list, appended);
      ASSERT_EQ(appended, "before" + text);
    }
    ASSERT_EQ(olb::LoadWordTexts(), 1);
    for (std::size_t i = 0; i < lists.size(); ++i) {
      std::string text = "junk";
      olb::JoinVerseText(lists[i], text);
      ASSERT_EQ(text, decoded[i]) << "list " << i;
    }
    // Each round starts with the texts held, reads the verse, releases them and reads it again.
    // The load at the end of the round restores that state; without it, from the second verse on
    // both readings would be made without held texts.
    for (std::uint16_t v = 1; v <= verses.size(); ++v) {
      std::string held;
      olb::GetVerseText(held, v, 7, 0, 0);
      olb::ReleaseWordTexts();
      std::string plain = "junk";
      olb::GetVerseText(plain, v, 7, 0, 0);
      EXPECT_EQ(held, plain) << "verse " << v;
      std::string appended = "before";
      olb::AppendVerseText(appended, v, 7, 0, 0);
      EXPECT_EQ(appended, "before" + plain) << "verse " << v;
      ASSERT_EQ(olb::LoadWordTexts(), 1);
    }
    olb::ReleaseWordTexts();
    // Empty lengths show that the release really dropped the texts, so the readings made after it
    // did not use them.
    EXPECT_TRUE(olb::currentDatabase->tokenTextLengths.empty());
  }
}

// ---- ReadVerseRun ----

class VerseRunTest : public VerseTextTest {
 protected:
  // 400 verses of 0 to 40 tokens, some of two bytes.
  void OpenRun(int textndxEntrySize) {
    std::vector<dbwriter::Verse> verses;
    for (int v = 0; v < 400; ++v) {
      dbwriter::Verse verse;
      // The token count steps through 0 to 40 because 7 and 41 share no factor. Verse 1 is empty;
      // verse 2 has seven tokens, three words of two bytes and four commas of one, which is ten
      // bytes.
      for (int i = 0; i < (v * 7) % 41; ++i) verse.push_back(i % 3 == 0 ? Word("word") : Special(kPlainComma));
      verses.push_back(verse);
    }
    dbwriter::Layout layout;
    layout.textndxEntrySize = textndxEntrySize;
    Open(verses, layout);
  }

  // The run against the writer's bytes of each verse.
  void ExpectRun(std::uint16_t first, std::uint16_t count) {
    // Both vectors start with content, so a run that added to them would give a wrong count of
    // lengths or wrong text.
    std::vector<unsigned char> text = {1, 2, 3};
    std::vector<std::uint16_t> lengths = {9};
    olb::ReadVerseRun(text, lengths, first, count);
    ASSERT_EQ(lengths.size(), count);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Verses are numbered from 1 and the writer's record from 0, hence the minus one.
      const std::vector<unsigned char>& bytes = written_.verseBytes[first + i - 1];
      ASSERT_EQ(lengths[i], bytes.size()) << "verse " << first + i;
      // Must stop the helper here, because the slice below would otherwise be built from iterators
      // past the end of the text.
      ASSERT_LE(at + lengths[i], text.size());
      EXPECT_EQ(std::vector<unsigned char>(text.begin() + static_cast<std::ptrdiff_t>(at),
                                           text.begin() + static_cast<std::ptrdiff_t>(at + lengths[i])),
                bytes)
          << "verse " << first + i;
      at += lengths[i];
    }
    // The lengths must account for the whole text, with no bytes left over after the last verse.
    EXPECT_EQ(text.size(), at);
  }
};

TEST_F(VerseRunTest, RunsOfEveryLengthInEveryIndexLayout) {
  for (int size : {35, 51, 67}) {
    SCOPED_TRACE("entry size " + std::to_string(size));
    // Lets go of the previous layout's database before its files are written over in the same
    // directory.
    olb::ResetDatabases();
    OpenRun(size);
    // The runs begin and end on different sides of multiples of 32, the number of items in a block
    // of the 35-byte form in BlockIndex35. So {32, 2} reads verses 32 and 33, and {5, 31} reads 5
    // to 35. {1, 400}, {200, 201} and {399, 2} end exactly at the last verse.
    const std::pair<std::uint16_t, std::uint16_t> runs[] = {
        {1, 1}, {1, 32}, {5, 31}, {32, 2}, {33, 160}, {7, 161}, {1, 400}, {200, 201}, {399, 2}};
    for (const auto& run : runs) {
      SCOPED_TRACE("from " + std::to_string(run.first) + ", " + std::to_string(run.second) + " verses");
      ExpectRun(run.first, run.second);
    }
  }
}

TEST_F(VerseRunTest, CountZeroAndRunsPastTheEnd) {
  OpenRun(67);
  std::vector<unsigned char> text = {1, 2, 3};
  std::vector<std::uint16_t> lengths = {9};
  // Asking for no verses still clears both vectors.
  olb::ReadVerseRun(text, lengths, 5, 0);
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(lengths.empty());
  // Beyond the last verse and beyond verse 65535.
  for (const auto& run : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
           {390, 100}, {65530, 100}, {0, 3}, {1, 65535}, {65535, 65535}}) {
    olb::ReadVerseRun(text, lengths, run.first, run.second);
    // Each verse asked for gets a length, even past the last verse, but numbering stops at 65535.
    // From 65530 a count of 100 gives min(100, 6), so 6 lengths, and from 390 it gives all 100
    // although the database ends at verse 400.
    EXPECT_EQ(lengths.size(), std::min<std::size_t>(run.second, 65536u - run.first));
    std::size_t sum = 0;
    for (std::uint16_t length : lengths) sum += length;
    EXPECT_LE(sum, text.size());
  }
}

TEST_F(VerseRunTest, ShortAndDamagedFilesKeepTheLengthsInsideTheText) {
  std::uint32_t seed = 31337;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  OpenRun(51);
  // Closes the database before its files are read as the intact originals and then replaced.
  olb::ResetDatabases();
  const std::string text = testsupport::ReadFile(dir_ / "TEXT.DAT");
  const std::string index = testsupport::ReadFile(dir_ / "TEXTNDX.DAT");
  // Writes both files each time, so damage from an earlier probe does not carry over into the
  // next. An open that is refused counts as an acceptable outcome.
  auto probe = [&](const std::string& t, const std::string& x) {
    testsupport::WriteFile(dir_ / "TEXT.DAT", t);
    testsupport::WriteFile(dir_ / "TEXTNDX.DAT", x);
    olb::ResetDatabases();
    if (olb::OpenDatabase(dir_.Path()) != 1) return;
    olb::SelectDatabase(0, 1);
    for (const auto& run : std::vector<std::pair<std::uint16_t, std::uint16_t>>{{1, 400}, {100, 50}, {390, 20}}) {
      std::vector<unsigned char> bytes;
      std::vector<std::uint16_t> lengths;
      olb::ReadVerseRun(bytes, lengths, run.first, run.second);
      std::size_t sum = 0;
      for (std::uint16_t length : lengths) sum += length;
      EXPECT_LE(sum, bytes.size());
      // Damaged offsets and lengths must not make the run larger than the text file it was read
      // from.
      EXPECT_LE(bytes.size(), t.size());
    }
  };
  for (std::size_t length = 0; length <= text.size(); length += 1 + text.size() / 30) probe(text.substr(0, length), index);
  for (std::size_t length = 0; length <= index.size(); length += 1 + index.size() / 30) probe(text, index.substr(0, length));
  for (int round = 0; round < 40; ++round) {
    std::string damaged = index;
    // Positions start at 3, so the first three bytes of the index stay intact. In the form
    // BlockIndex35 writes, these carry the format and the entry size, so the damage falls on what
    // follows them. The same position may be drawn twice.
    for (int i = 0; i < 8; ++i) damaged[3 + next() % (damaged.size() - 3)] = static_cast<char>(next() & 0xFF);
    probe(text, damaged);
  }
}

// ---- Accessors ----

TEST_F(VerseTextTest, IdPartsAndDirectory) {
  dbwriter::Layout layout;
  layout.id = "ABC-DEF";
  dbwriter::DatabaseSpec spec = Specials();
  spec.verses = {{Word("a")}};
  ASSERT_TRUE(olbtest::OpenWritten(dir_.Path(), spec, layout, &written_));
  // The starting values show that all three parts are written, including the third, which has
  // nothing to hold for this id.
  std::string a = "x", b = "x", c = "x";
  olb::DatabaseIdParts(0, a, b, c);
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(b, "def");
  EXPECT_EQ(c, "");
  std::string path = "x";
  EXPECT_EQ(olb::DatabaseDirectory(0, path), 0);
  EXPECT_EQ(path, dir_.Path());
  // A directory given with a trailing separator is kept without it.
  ASSERT_EQ(olb::OpenDatabase(dir_.Path() + "/"), 1);
  // The second open adds a database and does not replace the first, so this one has number 1.
  olb::DatabaseDirectory(1, path);
  EXPECT_EQ(path, dir_.Path());
  // Numbers 0 and 1 are open, so these four name no database. The strings still hold earlier
  // results at this point and have to come back empty.
  for (int number : {-1, 2, 5, 99}) {
    olb::DatabaseIdParts(number, a, b, c);
    EXPECT_EQ(a + b + c, "");
    olb::DatabaseDirectory(number, path);
    EXPECT_EQ(path, "");
  }
}

TEST(UnpackCountedStringTest, LengthPrefixedToPlain) {
  // The sizes are given because a zero byte would end a plain literal early. The literals are
  // split after the length byte because A, B and C are hexadecimal digits and would be read as
  // part of the escape.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\x03" "ABC", 4), "ABC"},
      {std::string("\x00" "ABC", 4), ""},
      {std::string("\x03" "ABCD", 5), "ABC"},
      {std::string("\x05" "AB", 3), "AB"},  // a length beyond the bytes present
      {"", ""},
      {std::string("\x02" "\x00" "B", 3), std::string("\x00" "B", 2)},
  };
  for (const auto& c : cases) {
    // The text is unpacked in place, so each case works on a copy.
    std::string text = c.first;
    olb::UnpackCountedString(text);
    EXPECT_EQ(text, c.second);
  }
}

}  // namespace
