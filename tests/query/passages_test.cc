// REF lists parsed into verses: the forms relate to one another as a
// reader expects (a range is its first verse and those after it, a chapter
// runs from its verse 1, a list is its items), every form is accepted, and
// errors name what is wrong. The verse numbers themselves are checked
// against the KJV's own lines in olbquery_reader_test.cc.
#include "query/passages.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using query::ParsePassages;
using query::PassageDatabase;

// Both fields are set because the book forms need a database numbered as the canon: the same "John
// 3:16" is refused below on a 12-verse database that leaves canon alone.
PassageDatabase Canon() {
  PassageDatabase d;
  d.canon = true;
  d.lastVerse = 31102;
  return d;
}

// A failed parse is reported with the text and the parser's own message, but the test goes on, so
// the caller then compares whatever the parser left in the vector.
std::vector<std::uint16_t> Verses(const std::string& text, const PassageDatabase& database = Canon()) {
  std::vector<std::uint16_t> verses;
  std::string error;
  EXPECT_TRUE(ParsePassages(text, database, &verses, &error)) << text << ": " << error;
  return verses;
}

std::string Error(const std::string& text, const PassageDatabase& database = Canon()) {
  // The vector starts with a verse in it so that the emptiness check below proves a failed parse
  // clears its output, not merely that it adds nothing.
  std::vector<std::uint16_t> verses = {1};
  std::string error;
  EXPECT_FALSE(ParsePassages(text, database, &verses, &error)) << text;
  EXPECT_TRUE(verses.empty()) << text;
  return error;
}

// EXPECT does not stop the test, so the empty case still has to return something. Verse numbers
// start at 1, which leaves 0 free to mean that no verse was read.
std::uint16_t One(const std::string& text) {
  std::vector<std::uint16_t> v = Verses(text);
  EXPECT_EQ(v.size(), 1u) << text;
  return v.empty() ? 0 : v[0];
}

std::vector<std::uint16_t> Span(std::uint16_t first, std::uint16_t last) {
  std::vector<std::uint16_t> run;
  // The counter is wider than the verse type on purpose: with a last of 65535 a 16-bit counter
  // would wrap to 0 and the loop would not end. A first above last gives an empty run.
  for (std::uint32_t v = first; v <= last; ++v) run.push_back(static_cast<std::uint16_t>(v));
  return run;
}

// Parts are appended as given, neither sorted nor merged, because the parser is expected to keep
// order and repeats.
std::vector<std::uint16_t> Joined(std::vector<std::vector<std::uint16_t>> parts) {
  std::vector<std::uint16_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(Passages, RangesListsAndChaptersAreMadeOfTheirVerses) {
  std::uint16_t john316 = One("John 3:16");
  EXPECT_EQ(Verses("John 3:16-18"), Span(john316, john316 + 2));
  // A comma picks single verses: with John 3:16 at 26137 this is 26137 and 26139, without 26138.
  // The cast is needed because adding 2 yields an int, which a braced list will not narrow.
  EXPECT_EQ(Verses("John 3:16,18"), (std::vector<std::uint16_t>{john316, static_cast<std::uint16_t>(john316 + 2)}));
  // The end of a range that starts at a verse is a verse of that chapter.
  EXPECT_EQ(Verses("John 3:4-16"), Span(One("John 3:4"), john316));
  EXPECT_EQ(Verses("John 3"), Span(One("John 3:1"), One("John 3:36")));
  // A chapter range includes the whole of its last chapter, so it ends at 4:54 and not at 4:1.
  EXPECT_EQ(Verses("John 3-4"), Span(One("John 3:1"), One("John 4:54")));
  // Genesis 1 has 31 verses, so 2:3 is verse 34 and the range crosses the chapter boundary as one
  // run, 1 to 34.
  EXPECT_EQ(Verses("Gen 1:1-2:3"), Span(1, One("Gen 2:3")));
  EXPECT_EQ(Verses("Ps 119"), Span(One("Ps 119:1"), One("Ps 119:176")));
  EXPECT_EQ(Verses("Jude"), Span(One("Jude 1"), One("Jude 25")));
  // Jude has one chapter, so a lone number after it is a verse. After John, which has 21 chapters,
  // a lone number is a chapter.
  EXPECT_EQ(Verses("Jude 3"), Verses("Jude 1:3"));
  EXPECT_EQ(Verses("Jude 3-5"), Span(One("Jude 3"), One("Jude 5")));
  EXPECT_EQ(Verses("1 John"), Span(One("1 John 1:1"), One("1 John 5:21")));
  EXPECT_EQ(Verses("Matt-John"), Span(One("Matt 1:1"), One("John 21:25")));
  EXPECT_EQ(Verses("OT"), Span(1, One("Mal 4:6")));
  EXPECT_EQ(Verses("nt"), Span(One("Matt 1:1"), 31102));
  EXPECT_EQ(Verses("Gen-Rev"), Span(1, 31102));
}

TEST(Passages, ANewRefStartsAtEveryBookNameAndAfterASemicolon) {
  std::uint16_t john316 = One("John 3:16");
  std::uint16_t firstJohn48 = One("1 John 4:8");
  EXPECT_NE(john316, firstJohn48);
  const std::vector<std::uint16_t> both = {john316, firstJohn48};
  // In the first spelling the 1 after "3:16 " must open the book name 1 John and not be read as a
  // further verse. The last spelling shows that a closing semicolon adds no empty reference.
  for (const char* text : {"John 3:16 1 John 4:8", "John 3:16; 1 John 4:8", "John 3:16 1John 4:8",
                           "Jn 3:16 I John 4:8", "john 3.16 1jn 4:8", "John 3:16;1 John 4:8;"}) {
    EXPECT_EQ(Verses(text), both) << text;
  }
  // The longest name wins: "Song of Solomon" is one book, not Song then more.
  EXPECT_EQ(Verses("Song of Solomon 2:1"), Verses("Song 2:1"));
  EXPECT_EQ(Verses("Jude Ps 23"), Joined({Verses("Jude"), Verses("Ps 23")}));
  EXPECT_EQ(Verses("Ps 23 John 3:16-17"), Joined({Verses("Ps 23"), Span(john316, john316 + 1)}));
  // Order kept, repeats kept.
  EXPECT_EQ(Verses("John 3:17 John 3:16 John 3:16"),
            (std::vector<std::uint16_t>{static_cast<std::uint16_t>(john316 + 1), john316, john316}));
  // Typeset dashes are dashes.
  EXPECT_EQ(Verses("John 3:16\xE2\x80\x93" "18"), Verses("John 3:16-18"));
}

TEST(Passages, PlainVerseNumbersOnAnyDatabase) {
  PassageDatabase small;
  // The canon flag is not set here: plain verse numbers need just an upper limit, and that limit,
  // 12, is itself a valid verse.
  small.lastVerse = 12;
  EXPECT_EQ(Verses("3", small), Span(3, 3));
  EXPECT_EQ(Verses("3-5", small), Span(3, 5));
  EXPECT_EQ(Verses("1,5,7-9;12", small), Joined({Span(1, 1), Span(5, 5), Span(7, 9), Span(12, 12)}));
  EXPECT_EQ(Verses("26137-26139"), Span(26137, 26139));
  // This ties the reference form to absolute numbers; the other comparisons of John 3:16 are
  // relative to the parser's own answer.
  EXPECT_EQ(Verses("26137-26139"), Verses("John 3:16-18"));
}

TEST(Passages, ErrorsNameWhatIsWrong) {
  PassageDatabase small;
  small.lastVerse = 12;
  struct Case {
    std::string text;
    PassageDatabase database;
    std::string message;  // a part of the message
  };
  // Limits are checked per level, so John 22:1 complains of the chapter before any verse. The very
  // long numbers must be refused as out of range and not wrap to a small valid one; 99999999999
  // does not even fit in 32 bits.
  const std::vector<Case> cases = {
      {"John 3:99", Canon(), "John 3 has no verse 99 (it has 36)"},
      {"John 22", Canon(), "John has no chapter 22 (it has 21)"},
      {"John 22:1", Canon(), "John has no chapter 22 (it has 21)"},
      {"Jude 26", Canon(), "Jude 1 has no verse 26 (it has 25)"},
      {"Hezekiah 3:1", Canon(), "no book of the Bible is called Hezekiah"},
      {"John 3:16 Hezekiah", Canon(), "no book of the Bible is called Hezekiah"},
      {"John 3:18-16", Canon(), "the range John 3:18-16 runs backwards"},
      {"John 4-3", Canon(), "the range John 4-3 runs backwards"},
      {"John-Matt", Canon(), "the range John-Matt runs backwards"},
      {"Gen 2:3-1:1", Canon(), "runs backwards"},
      {"26139-26137", Canon(), "the range 26139-26137 runs backwards"},
      {"13", small, "verse 13 is not in the database (its verses are 1 to 12)"},
      {"0", small, "verse 0 is not in the database"},
      {"99999999999", small, "is not in the database"},
      {"John 3:16", small, "need a database numbered as the 31102-verse canon"},
      {"3:16", Canon(), "'3:16' needs a book name"},
      {"", Canon(), "no passage given"},
      {";", Canon(), "no passage given"},
      {"John 3:", Canon(), "is not a reference"},
      {"John 3:16-", Canon(), "is not a reference"},
      {"John 3:16,", Canon(), "is not a reference"},
      {"John 3 16", Canon(), "is not a reference"},
      {"John 3:16 ?", Canon(), "is not a reference"},
      {"Matt-John 3", Canon(), "is not a reference"},
      {"John 99999999:1", Canon(), "John has no chapter"},
  };
  for (const Case& c : cases) {
    // Error itself checks that the parse fails and leaves no verses, so what remains here is the
    // wording.
    std::string error = Error(c.text, c.database);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
  }
}

}  // namespace
