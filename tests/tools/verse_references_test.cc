// ReadVerseTsv by reference: every line's text lands at the canon's verse
// that its reference names, whatever the lines' order, and a TSV whose
// references cannot all be placed is refused with the line and the
// reference; TSVs that name no book keep the numbering by line.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/shared_data.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// Verse numbers of the canon, counted by hand from its chapter lengths.
constexpr std::size_t kGenesis1v2 = 2;
// Verse numbers count from 1 but spec.verses is indexed from 0, so the tests look at kMatthew1v1 -
// 1 = 23145. The same number is expected as secondSectionStart.
constexpr std::size_t kMatthew1v1 = 23146;
constexpr std::size_t kJohn3v16 = 26137;
constexpr std::size_t kThirdJohn1v14 = 30673;
// This is the last verse of the canon, so 31102 is also the size of spec.verses after any
// successful read by reference, however few lines the TSV has.
constexpr std::size_t kRevelation22v21 = 31102;

// What one call of ReadTsv gave back, held by value so that a test can keep several results and
// compare them. The error is of use only when ok is false.
struct Read {
  bool ok = false;
  std::string error;
  dbwriter::DatabaseSpec spec;
  dbwriter::TsvReport report;
};

// Writes the text to a file in a new temporary directory and reads that file back. The numbering
// defaults to by reference here, while the library's default is by line, so a test of the
// numbering by line has to ask for it. The name shows up in the expected messages, which is why
// the KJV tests pass their own.
Read ReadTsv(const std::string& tsv, dbwriter::TsvNumbering numbering = dbwriter::TsvNumbering::kByReference,
             const std::string& name = "t.tsv") {
  TempDir dir;
  WriteFile(dir / name, tsv);
  dbwriter::TsvOptions options;
  options.numbering = numbering;
  Read read;
  read.ok = dbwriter::ReadVerseTsv(dir / name, read.spec, &read.error, options, &read.report);
  // The messages name the file as given; the tests name it alone.
  for (std::string* text : {&read.error}) {
    // Only the first occurrence of the path is replaced: "<dir>/t.tsv:2: John 3:99 ..." becomes
    // "t.tsv:2: John 3:99 ...". A message without the path, such as the count of verses without
    // text, stays as it is. Without this step the expected texts would depend on where the
    // temporary directory lies.
    std::size_t at = text->find(dir / name);
    if (at != std::string::npos) text->replace(at, (dir / name).size(), name);
  }
  for (std::string& note : read.report.notes) {
    std::size_t at = note.find(dir / name);
    if (at != std::string::npos) note.replace(at, (dir / name).size(), name);
  }
  return read;
}

// The words of a verse, one blank between them, and "." for every other
// element.
std::string Words(const dbwriter::Verse& verse) {
  // "Peace be to thee." gives "Peace be to thee .", because the full stop is an element of its
  // own. A comma would print the same way, so this text is for reading and for simple
  // expectations; SameItems does the exact comparison.
  std::string text;
  for (const dbwriter::VerseItem& item : verse) {
    if (!text.empty()) text += ' ';
    text += item.kind == dbwriter::VerseItem::kWord ? item.word : ".";
  }
  return text;
}

// Compares kind, word and value of each element in order. The value has to be included, since two
// elements that are not words can differ in it alone.
bool SameItems(const dbwriter::Verse& a, const dbwriter::Verse& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].word != b[i].word || a[i].value != b[i].value) return false;
  }
  return true;
}

// The verses, the special tokens and the sections of two specs agree.
void ExpectSameSpec(const dbwriter::DatabaseSpec& a, const dbwriter::DatabaseSpec& b) {
  // The sizes must agree before the loop, which indexes b by the positions of a. A failed ASSERT
  // here leaves only this helper; the calling test goes on with its next statement.
  ASSERT_EQ(a.verses.size(), b.verses.size());
  std::size_t differing = 0;
  for (std::size_t v = 0; v < a.verses.size(); ++v) {
    // The right side of && runs only for verses that differ, so differing counts them all while
    // just the first three are printed. With ten differing verses there are three messages, and
    // the check after the loop reports 10.
    if (!SameItems(a.verses[v], b.verses[v]) && ++differing <= 3)
      ADD_FAILURE() << "verse " << v + 1 << ": " << Words(a.verses[v]) << " / " << Words(b.verses[v]);
  }
  EXPECT_EQ(differing, 0u);
  // Equal sizes, and every key of a found in b, together mean that both hold the same token codes,
  // so no second pass over b is needed.
  ASSERT_EQ(a.specials.size(), b.specials.size());
  for (const auto& special : a.specials) {
    // The count is asserted first because at() throws on a missing key, which would hide the code
    // that is missing.
    ASSERT_EQ(b.specials.count(special.first), 1u) << special.first;
    EXPECT_EQ(b.specials.at(special.first).text, special.second.text) << special.first;
  }
  EXPECT_EQ(a.secondSectionStart, b.secondSectionStart);
}

TEST(VerseReferencesTest, EveryLineGoesToItsVerseWhateverTheOrder) {
  // The lines run backwards and forwards through the canon, and the books are named in full or in
  // short form, so neither the position of a line nor one fixed spelling can give the expected
  // places.
  Read read = ReadTsv(
      "Rev\t22\t21\tThe grace of our Lord\n"
      "John\t3\t16\tFor God so loved\n"
      "Genesis\t1\t2\tAnd the earth\n"
      "Mt\t1\t1\tThe book of the generation\n");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.report.byReference);
  ASSERT_EQ(read.spec.verses.size(), 31102u);
  EXPECT_EQ(read.spec.secondSectionStart, 23146);
  EXPECT_EQ(Words(read.spec.verses[kGenesis1v2 - 1]), "And the earth");
  EXPECT_EQ(Words(read.spec.verses[kMatthew1v1 - 1]), "The book of the generation");
  EXPECT_EQ(Words(read.spec.verses[kJohn3v16 - 1]), "For God so loved");
  EXPECT_EQ(Words(read.spec.verses[kRevelation22v21 - 1]), "The grace of our Lord");
  std::size_t empty = 0;
  for (const dbwriter::Verse& verse : read.spec.verses) empty += verse.empty() ? 1u : 0u;
  // 31102 verses less the four that were given leaves 31098. The note below lists the first five
  // of them, passing over Genesis 1:2 because it has text.
  EXPECT_EQ(empty, 31098u);
  EXPECT_EQ(read.report.notes,
            (std::vector<std::string>{"31098 verses of the canon have no text: Genesis 1:1, Genesis 1:3, "
                                      "Genesis 1:4, Genesis 1:5, Genesis 1:6, ..."}));
}

TEST(VerseReferencesTest, ReferencesThatCannotBePlacedAreRefused) {
  struct Case {
    const char* tsv;
    const char* error;
  };
  const Case cases[] = {
      {"John\t3\t16\tx\nJohn\t3\t99\ty\n", "t.tsv:2: John 3:99 is not a verse of the canon (John 3 has 36 verses)"},
      {"John\t3\t16\tx\nJohn\t3\t38\ty\n", "t.tsv:2: John 3:38 is not a verse of the canon (John 3 has 36 verses)"},
      {"John\t3\t16\tx\nJohn\t3\t0\ty\n", "t.tsv:2: John 3:0 is not a verse of the canon (John 3 has 36 verses)"},
      {"Mal\t5\t1\tx\n", "t.tsv:1: Mal 5:1 is not a verse of the canon (Malachi has 4 chapters)"},
      {"Jude\t2\t1\tx\n", "t.tsv:1: Jude 2:1 is not a verse of the canon (Jude has 1 chapter)"},
      {"Gen\t99999999999999999999\t1\tx\n", "t.tsv:1: Gen 99999999999999999999:1 is not a verse of the canon"},
      {"John\t3\t16\tx\nHezekiah\t1\t1\ty\n", "t.tsv:2: 'Hezekiah 1:1': no book of the Bible is called 'Hezekiah'"},
      {"John\t3\t16\tx\n1\t1\t1\ty\n", "t.tsv:2: '1 1:1': no book of the Bible is called '1'"},
      {"John\t3\t16\tx\n\t3\t17\ty\n", "t.tsv:2: ' 3:17': the line names no book"},
      {"John\t3\t16\tx\nJohn\tthree\t17\ty\n",
       "t.tsv:2: 'John three:17' is not a reference: its chapter and verse must be numbers"},
      {"John\t3\t16\tx\nJohn\t3\t\ty\n",
       "t.tsv:2: 'John 3:' is not a reference: its chapter and verse must be numbers"},
      {"John\t3\t16\tx\n\nJn\t3\t16\ty\n", "t.tsv:3: Jn 3:16 is given twice (first on line 1)"},
      {"3 John\t1\t15\tx\n3 John\t1\t15\ty\n", "t.tsv:2: 3 John 1:15 is given twice (first on line 1)"},
      {"Genesis\t1\t1\tword <70000>\n", "t.tsv:1: cannot encode the verse text: <70000> is not a number"},
      {"Genesis\t1\t1\tx\nGenesis\t1\t2\n", "t.tsv:2: expected book, chapter, verse and text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tsv);
    Read read = ReadTsv(c.tsv);
    EXPECT_FALSE(read.ok);
    // rfind with position 0 matches only at the start, so the table may give just the beginning of
    // a message. A failure prints the whole one.
    EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
  }
}

// A verse one past its chapter's end, as the WEB numbers 3 John 1:15, is
// joined to the chapter's last verse, after it, with a note; an empty one
// joins nothing.
TEST(VerseReferencesTest, AVerseOnePastItsChapterJoinsTheVerseBefore) {
  // The same three lines in two orders: the line to be joined comes once after and once before the
  // verse it joins, and the resulting text must be the same.
  const char* const orders[] = {
      "3 John\t1\t14\tPeace be to thee.\n3 John\t1\t15\tGreet the friends.\nRev\t12\t18\t\n",
      "Rev\t12\t18\t\n3 John\t1\t15\tGreet the friends.\n3 John\t1\t14\tPeace be to thee.\n",
  };
  for (const char* tsv : orders) {
    SCOPED_TRACE(tsv);
    Read read = ReadTsv(tsv);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(Words(read.spec.verses[kThirdJohn1v14 - 1]), "Peace be to thee . Greet the friends .");
    EXPECT_TRUE(read.spec.verses[kThirdJohn1v14].empty());  // Jude 1:1 stays as it was
    ASSERT_EQ(read.report.notes.size(), 3u);
    bool firstIsJohn = tsv[0] == '3';
    EXPECT_EQ(read.report.notes[firstIsJohn ? 0 : 1],
              "t.tsv:2: 3 John 1:15 is past the 14 verses of 3 John 1 in the canon: joined to 3 John 1:14");
    EXPECT_EQ(read.report.notes[firstIsJohn ? 1 : 0],
              std::string("t.tsv:") + (firstIsJohn ? "3" : "1") +
                  ": Rev 12:18 is past the 17 verses of Revelation 12 in the canon: joined to Revelation 12:17");
    EXPECT_EQ(read.report.notes[2].rfind("31100 verses of the canon have no text: Genesis 1:1, ", 0), 0u);
  }
  // The joined verse alone still gives its chapter's last verse a text.
  Read alone = ReadTsv("3 John\t1\t15\tGreet the friends.\n");
  ASSERT_TRUE(alone.ok) << alone.error;
  EXPECT_EQ(Words(alone.spec.verses[kThirdJohn1v14 - 1]), "Greet the friends .");
  // The count of verses without text comes after the notes on single lines, hence back(). One
  // verse of 31102 was given, which leaves 31101.
  EXPECT_EQ(alone.report.notes.back().rfind("31101 verses", 0), 0u);
}

// Which TSVs are read by reference, and how many verses they give.
TEST(VerseReferencesTest, TsvsThatNameNoBookKeepTheNumberingByLine) {
  using dbwriter::TsvNumbering;
  // By reference, verses is the size of the canon; by line, it is the number of verse lines, with
  // blank lines and a skipped header not counted.
  struct Case {
    const char* tsv;
    TsvNumbering numbering;
    bool byReference;
    std::size_t verses;
    const char* firstText;  // the words of verse 1
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"Gen\t1\t1\tIn the beginning\nJohn\t11\t35\tJesus wept\n", TsvNumbering::kByReference, true, 31102,
       "In the beginning", {"31100 verses of the canon have no text: Genesis 1:2, Genesis 1:3, Genesis 1:4, "
                            "Genesis 1:5, Genesis 1:6, ..."}},
      {"Gen\t1\t1\tIn the beginning\nJohn\t11\t35\tJesus wept\n", TsvNumbering::kByLine, false, 2,
       "In the beginning", {}},
      // The library's own default is by line.
      {"1\t1\t1\tIn the beginning\n1\t1\t2\tthe word\n", TsvNumbering::kByReference, false, 2, "In the beginning", {}},
      {"\t\t1\tIn the beginning\n\t\t2\tthe word\n", TsvNumbering::kByReference, false, 2, "In the beginning", {}},
      {"Chapter one\t1\t1\tIn the beginning\nGenesis\t1\t1\tthe word\n", TsvNumbering::kByReference, false, 2,
       "In the beginning", {}},
      // A later line naming a book changes nothing by line, a repeated
      // reference neither.
      {"x\t1\t1\tIn the beginning\nJohn\t3\t99\tJohn\nJohn\t3\t99\tagain\n", TsvNumbering::kByReference, false, 3,
       "In the beginning", {}},
      {"book\tchapter\tverse\ttext\nGenesis\t1\t1\tIn the beginning\n", TsvNumbering::kByReference, true, 31102,
       "In the beginning",
       {"t.tsv:1: skipped a header line (its chapter and verse fields, 'chapter' and 'verse', are not numbers)",
        "31101 verses of the canon have no text: Genesis 1:2, Genesis 1:3, Genesis 1:4, Genesis 1:5, Genesis 1:6, "
        "..."}},
      {"\n\nbook\tchapter\tverse\ttext\n1\t1\t1\tIn the beginning\n", TsvNumbering::kByLine, false, 1,
       "In the beginning",
       {"t.tsv:3: skipped a header line (its chapter and verse fields, 'chapter' and 'verse', are not numbers)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tsv);
    Read read = ReadTsv(c.tsv, c.numbering);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.report.byReference, c.byReference);
    // This has to stop the test on failure, because the next line reads verses[0].
    ASSERT_EQ(read.spec.verses.size(), c.verses);
    EXPECT_EQ(Words(read.spec.verses[0]), c.firstText);
    // The notes are compared whole, so an extra or missing note fails the case too.
    EXPECT_EQ(read.report.notes, c.notes);
  }
  // Without options, a TSV that names books is read by line, as before.
  TempDir dir;
  // ReadTsv passes options on every call, so the library's default can be tested only by calling
  // ReadVerseTsv directly.
  WriteFile(dir / "t.tsv", "Gen\t1\t1\tIn the beginning\nJohn\t11\t35\tJesus wept\n");
  dbwriter::DatabaseSpec spec;
  std::string error;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(dir / "t.tsv", spec, &error)) << error;
  EXPECT_EQ(spec.verses.size(), 2u);
}

// The KJV's own lines changed as users change them: a verse left out, a
// verse given twice, the lines shuffled, a header, a reference past the
// canon.
class KjvLinesTest : public ::testing::Test {
 protected:
  // Runs anew for each test, so a test may change lines_ or ordered_ without touching the others.
  // Skipping here also keeps the test body from running on empty members.
  void SetUp() override {
    std::string dir = testsupport::SharedDataDir();
    if (dir.empty()) GTEST_SKIP() << "real corpora not found (set VP_SHARED_DATA or place shared/data beside the "
                                     "project); skipping";
    std::string tsv = testsupport::ReadFile(dir + "/kjv.tsv");
    // A last line without a newline is kept: end becomes the size, and at then passes it. A
    // newline at the very end adds no empty line, because at equals the size and the loop stops.
    for (std::size_t at = 0; at < tsv.size();) {
      std::size_t end = tsv.find('\n', at);
      if (end == std::string::npos) end = tsv.size();
      lines_.push_back(tsv.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(lines_.size(), 31102u);
    // Shows that line n holds verse n at this point, which the tests below need when they erase or
    // insert by verse number and expect line numbers in errors.
    ASSERT_EQ(lines_[kJohn3v16 - 1].rfind("John\t3\t16\t", 0), 0u);
    ordered_ = ReadTsv(Joined(lines_), dbwriter::TsvNumbering::kByReference, "kjv.tsv");
    ASSERT_TRUE(ordered_.ok) << ordered_.error;
    // No notes means that every verse has its line and none was joined or skipped, so ordered_ can
    // serve as the model for the other reads.
    ASSERT_TRUE(ordered_.report.notes.empty());
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string tsv;
    for (const std::string& line : lines) tsv += line + "\n";
    return tsv;
  }

  std::vector<std::string> lines_;
  Read ordered_;
};

TEST_F(KjvLinesTest, TheOrderedLinesGiveTheNumberingByLine) {
  Read byLine = ReadTsv(Joined(lines_), dbwriter::TsvNumbering::kByLine, "kjv.tsv");
  ASSERT_TRUE(byLine.ok);
  ExpectSameSpec(ordered_.spec, byLine.spec);
}

TEST_F(KjvLinesTest, ShuffledLinesGiveTheSameVerses) {
  std::vector<std::string> shuffled = lines_;
  // A fixed shuffle: every 7919th line in turn from line 1001 (7919 is
  // prime to 31102, so every line comes once).
  for (std::size_t i = 0; i < shuffled.size(); ++i) shuffled[i] = lines_[(1000 + i * 7919) % lines_.size()];
  // The first entry is lines_[1000]; the fifth is lines_[(1000 + 4 * 7919) % 31102] =
  // lines_[1574]. This check makes sure that the order really changed, as otherwise the test would
  // prove nothing.
  ASSERT_NE(shuffled.front(), lines_.front());
  Read read = ReadTsv(Joined(shuffled), dbwriter::TsvNumbering::kByReference, "kjv.tsv");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.report.notes.empty());
  // The codes of the special tokens are compared as well, so they too must not depend on the order
  // of the lines.
  ExpectSameSpec(ordered_.spec, read.spec);
}

TEST_F(KjvLinesTest, ALeftOutVerseStaysEmptyAndTheOthersKeepTheirPlaces) {
  std::vector<std::string> lines = lines_;
  lines.erase(lines.begin() + kJohn3v16 - 1);
  Read read = ReadTsv(Joined(lines), dbwriter::TsvNumbering::kByReference, "kjv.tsv");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.report.notes, (std::vector<std::string>{"1 verse of the canon has no text: John 3:16"}));
  EXPECT_TRUE(read.spec.verses[kJohn3v16 - 1].empty());
  // Emptying the same verse in the model lets one comparison cover all the others. The model's
  // special tokens stay, so the shortened text is expected to yield the same set.
  ordered_.spec.verses[kJohn3v16 - 1].clear();
  ExpectSameSpec(ordered_.spec, read.spec);
}

TEST_F(KjvLinesTest, ARepeatedVerseOrAReferencePastTheCanonIsRefused) {
  std::vector<std::string> repeated = lines_;
  repeated.insert(repeated.begin() + kJohn3v16, lines_[kJohn3v16 - 1]);
  std::vector<std::string> past = lines_;
  past.insert(past.begin() + kJohn3v16, "John\t3\t99\tA verse that is not there.");
  struct Case {
    std::vector<std::string> lines;
    std::string error;
  };
  const Case cases[] = {
      {repeated, "kjv.tsv:26138: John 3:16 is given twice (first on line 26137)"},
      {past, "kjv.tsv:26138: John 3:99 is not a verse of the canon (John 3 has 36 verses)"},
  };
  for (const Case& c : cases) {
    Read read = ReadTsv(Joined(c.lines), dbwriter::TsvNumbering::kByReference, "kjv.tsv");
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, c.error);
  }
}

TEST_F(KjvLinesTest, AHeaderLineIsSkipped) {
  std::vector<std::string> lines = lines_;
  // The header moves every verse down one line, so a verse's line number is now one more than its
  // verse number; placing by reference must not be affected. The note quotes the fields with the
  // capitals they have here.
  lines.insert(lines.begin(), "Book\tChapter\tVerse\tText");
  Read read = ReadTsv(Joined(lines), dbwriter::TsvNumbering::kByReference, "kjv.tsv");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.report.notes,
            (std::vector<std::string>{
                "kjv.tsv:1: skipped a header line (its chapter and verse fields, 'Chapter' and 'Verse', are not "
                "numbers)"}));
  ExpectSameSpec(ordered_.spec, read.spec);
}

}  // namespace
