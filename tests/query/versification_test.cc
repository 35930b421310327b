// The canon table, the verse numbering and the reading of references.
#include "query/versification.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/shared_data.h"

namespace query {
namespace {

TEST(VersificationTable, HoldsTheCanonsBooksChaptersAndVerses) {
  int chapters = 0;
  int verses = 0;
  int oldTestament = 0;
  for (int book = 1; book <= kCanonBooks; ++book) {
    // This has to stop the test: a book with no chapters would be skipped silently by the inner
    // loop and show up later just as a wrong total.
    ASSERT_GT(ChapterCount(book), 0) << BookName(book);
    chapters += ChapterCount(book);
    for (int c = 1; c <= ChapterCount(book); ++c) {
      verses += VerseCount(book, c);
      // Book 39 is Malachi, the last of the Old Testament.
      if (book <= 39) oldTestament += VerseCount(book, c);
    }
  }
  EXPECT_EQ(chapters, 1189);
  EXPECT_EQ(verses, kCanonVerses);
  // The second section starts on the verse after the Old Testament's last: Malachi 4:6 is 23145
  // and Matthew 1:1 is 23146.
  EXPECT_EQ(oldTestament + 1, kCanonSecondSection);
  EXPECT_EQ(ChapterCount(19), 150);
  EXPECT_EQ(VerseCount(19, 119), 176);
  // Numbers outside the table give 0 or an empty name. Books run from 1 to 66, so 0 and 67 lie
  // just past either end, and Genesis has 50 chapters, so 51 is the first that does not exist.
  EXPECT_EQ(ChapterCount(0), 0);
  EXPECT_EQ(ChapterCount(67), 0);
  EXPECT_EQ(VerseCount(1, 51), 0);
  EXPECT_EQ(BookName(67), "");
}

TEST(VersificationTable, NumbersAndReferencesAgree) {
  struct Case {
    std::uint16_t verse;
    const char* text;
  };
  // Several pairs sit on a boundary, where an error of one would show: 31 and 32 straddle the end
  // of Genesis 1, 23145 and 23146 the two testaments, and 1 and 31102 are the ends of the
  // numbering.
  const Case cases[] = {
      {1, "Genesis 1:1"},        {31, "Genesis 1:31"},        {32, "Genesis 2:1"},
      {12827, "Esther 8:9"},     {14237, "Psalms 23:1"},      {16075, "Psalms 119:176"},
      {17556, "Song of Solomon 2:1"}, {22532, "Obadiah 1:21"}, {23145, "Malachi 4:6"},
      {23146, "Matthew 1:1"},    {26137, "John 3:16"},        {30550, "1 John 1:9"},
      {30673, "3 John 1:14"},    {30676, "Jude 1:3"},         {31102, "Revelation 22:21"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReferenceText(c.verse), c.text);
    std::string error;
    EXPECT_EQ(ParseReference(c.text, &error), c.verse) << c.text << ": " << error;
  }
  // 0 and 31103 are the nearest numbers outside the range 1 to 31102. The text form answers with
  // an empty string, VerseReference with false.
  EXPECT_EQ(ReferenceText(0), "");
  EXPECT_EQ(ReferenceText(31103), "");
  Reference r;
  EXPECT_FALSE(VerseReference(31103, &r));
}

TEST(VersificationTable, EveryVerseReadsBackFromItsReference) {
  // A 16-bit counter is enough because the last verse, 31102, is well below 65535. The ASSERTs
  // stop at the first mismatch, since one wrong chapter length would shift every verse after it.
  for (std::uint16_t v = 1; v <= kCanonVerses; ++v) {
    Reference r;
    ASSERT_TRUE(VerseReference(v, &r)) << v;
    ASSERT_EQ(VerseNumber(r), v);
    std::string error;
    ASSERT_EQ(ParseReference(ReferenceText(v), &error), v) << ReferenceText(v) << ": " << error;
  }
}

// The table is ours, derived once from the KJV's verse list; the KJV in the
// corpora must still line up with it verse for verse.
TEST(VersificationTable, MatchesTheKjvLineByLine) {
  VP_REQUIRE_SHARED_DATA(data);
  std::ifstream in(data + "/kjv.tsv");
  ASSERT_TRUE(in) << data << "/kjv.tsv";
  std::string line;
  std::uint16_t verse = 0;
  while (std::getline(in, line)) {
    // The verse number is simply the line number, so a missing or extra line puts all later
    // references out of step.
    ++verse;
    std::size_t t1 = line.find('\t');
    std::size_t t2 = line.find('\t', t1 + 1);
    std::size_t t3 = line.find('\t', t2 + 1);
    ASSERT_NE(t3, std::string::npos);
    // The fields before the text are book, chapter and verse, divided by tabs: "Genesis", "1" and
    // "1" are joined to "Genesis 1:1", the form ReferenceText gives.
    std::string expected = line.substr(0, t1) + " " + line.substr(t1 + 1, t2 - t1 - 1) + ":" +
                           line.substr(t2 + 1, t3 - t2 - 1);
    ASSERT_EQ(ReferenceText(verse), expected) << "line " << verse;
  }
  // The loop alone would pass on a file that ends early, so the count is checked too. A line too
  // many fails inside the loop, as verse 31103 has an empty reference.
  EXPECT_EQ(verse, kCanonVerses);
}

TEST(ParseReference, AcceptsNamesAndAbbreviationsInAnyCase) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A full stop has two uses: after a name it marks an abbreviation, as in "Gen.1:1", and between
  // numbers it stands for the colon, as in "john 3.16". In "1Jn1:9" the first digit belongs to the
  // book and the digit after the letters begins the chapter.
  const Case cases[] = {
      {"John 3:16", "John 3:16"},         {"Jn 3:16", "John 3:16"},          {"jn 3:16", "John 3:16"},
      {"JOHN 3:16", "John 3:16"},         {"john 3.16", "John 3:16"},        {"Jn3:16", "John 3:16"},
      {"  John 3:16  ", "John 3:16"},     {"1Jn 1:9", "1 John 1:9"},         {"1 John 1:9", "1 John 1:9"},
      {"1john 1:9", "1 John 1:9"},        {"I John 1:9", "1 John 1:9"},      {"First John 1:9", "1 John 1:9"},
      {"1Jn1:9", "1 John 1:9"},           {"iii jn 1:14", "3 John 1:14"},    {"Ps 23:1", "Psalms 23:1"},
      {"Psalm 23:1", "Psalms 23:1"},      {"psa 119:176", "Psalms 119:176"}, {"Song of Solomon 2:1", "Song of Solomon 2:1"},
      {"Song 2:1", "Song of Solomon 2:1"}, {"SoS 2:1", "Song of Solomon 2:1"}, {"Gen 1:1", "Genesis 1:1"},
      {"Gen. 1:1", "Genesis 1:1"},        {"Gen.1:1", "Genesis 1:1"},        {"Gn 1:1", "Genesis 1:1"},
      {"Deuter 6:4", "Deuteronomy 6:4"},  {"Mt 1:1", "Matthew 1:1"},         {"Matt 1:1", "Matthew 1:1"},
      {"Mk 1:1", "Mark 1:1"},             {"Lk 1:1", "Luke 1:1"},            {"Rev 22:21", "Revelation 22:21"},
      {"Phil 1:1", "Philippians 1:1"},    {"Phm 1:1", "Philemon 1:1"},       {"Philem 1:1", "Philemon 1:1"},
      {"Jdg 1:1", "Judges 1:1"},          {"Judg 1:1", "Judges 1:1"},        {"Jude 3", "Jude 1:3"},
      {"Obad 21", "Obadiah 1:21"},        {"2 Sam 1:1", "2 Samuel 1:1"},     {"II Kings 1:1", "2 Kings 1:1"},
      {"Eccl 1:2", "Ecclesiastes 1:2"},   {"Jas 1:1", "James 1:1"},          {"1 Cor 13:4", "1 Corinthians 13:4"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::uint16_t verse = ParseReference(c.text, &error);
    // The result is compared as text, so a refused reference, which is verse 0, appears as an
    // empty string beside the parser's message.
    EXPECT_EQ(ReferenceText(verse), c.expected) << "'" << c.text << "': " << error;
  }
}

TEST(ParseReference, RefusesWhatDoesNotExistWithAMessage) {
  struct Case {
    const char* text;
    const char* messagePart;
  };
  // An abbreviation that fits more than one book is refused, not settled by order. A chapter alone
  // is an error here, though ParsePassages accepts it, because this function must return a single
  // verse.
  const Case cases[] = {
      {"Hezekiah 1:1", "no book"},    // not a book
      {"Ju 1:1", "no book"},          // Judges or Jude
      {"Phi 1:1", "no book"},         // Philippians or Philemon
      {"J 1:1", "no book"},           // too short to be one book's start
      {"John 22:1", "no chapter 22"}, // John has 21
      {"John 3:37", "no verse 37"},   // John 3 has 36
      {"John 0:1", "not a reference"},
      {"John 3:0", "not a reference"},
      {"John 3", "names a chapter"},
      {"Jude 26", "no verse 26"},
      {"John", "not a verse number"},
      {"3:16", "not a verse number"},
      {"", "not a verse number"},
      {"John 3:16:1", "not a reference"},
      {"John 1234:1", "not a reference"},
  };
  for (const Case& c : cases) {
    std::string error;
    // 0 is the failure value, which no real verse can have.
    EXPECT_EQ(ParseReference(c.text, &error), 0) << c.text;
    EXPECT_NE(error.find(c.messagePart), std::string::npos) << "'" << c.text << "': " << error;
  }
}

TEST(FindBook, NamesAndAbbreviations) {
  EXPECT_EQ(FindBook("Genesis"), 1);
  EXPECT_EQ(FindBook("malachi"), 39);
  EXPECT_EQ(FindBook("Matthew"), 40);
  EXPECT_EQ(FindBook("REVELATION"), 66);
  // Spaces and case do not matter to the lookup: "songofsolomon" finds book 22 and "3 jn" finds
  // book 64.
  EXPECT_EQ(FindBook("songofsolomon"), 22);
  EXPECT_EQ(FindBook("3 jn"), 64);
  EXPECT_EQ(FindBook("Job"), 18);
  EXPECT_EQ(FindBook("Jo"), 0);  // Joshua, Job, Joel, John, Jonah
  EXPECT_EQ(FindBook(""), 0);
  EXPECT_EQ(FindBook("4 John"), 0);
}

}  // namespace
}  // namespace query
