// olbquery's commands run in-process on small databases written by the
// database writer, their output compared as whole strings.
#include "query/olbquery.h"

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/search_fixture.h"
#include "tests/query/run_query.h"
#include "tests/support/bytes.h"
#include "tools/olbmake/database_writer.h"
#include "wordindex/word_index_build.h"
#include "tests/support/temp_dir.h"

namespace {

using dbwriter::Special;
using dbwriter::Word;
using testsupport::TempDir;

using querytest::Query;
using querytest::Result;

// Numbers 20 and 21 index spec.specials and are also the token values that Special() puts into a
// verse. In the spelling's first characters, "+" makes the next word join on: verse 1 reads "And,
// God" after the comma, but "well-known" after the hyphen.
constexpr std::uint16_t kComma = 20;   // "  ,": appended, ends the piece
constexpr std::uint16_t kHyphen = 21;  // " +-": appended, another word follows in the piece

// Twelve verses in a case-sensitive dictionary (no capital tokens, so the
// token positions are those written). "grace" stands in verses 5, 9 and 12,
// in parts 0, 1 and 2; the second section starts at verse 10.
class QueryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dbwriter::DatabaseSpec spec;
    spec.specials[kComma] = {"  ,", false};
    spec.specials[kHyphen] = {" +-", false};
    // Splits at single blanks and turns each item into one token: "|" becomes the separator token
    // 3, an item starting with "<" a number token, and anything else a word. Two blanks in a row
    // would produce an empty word.
    auto words = [](const std::string& text) {
      dbwriter::Verse verse;
      std::size_t at = 0;
      while (at < text.size()) {
        std::size_t blank = text.find(' ', at);
        if (blank == std::string::npos) blank = text.size();
        std::string w = text.substr(at, blank - at);
        if (w == "|") {
          verse.push_back(Special(3));
        } else if (w[0] == '<') {
          // stoi stops at the first character that is no digit, so "<7>" without its "<" is "7>"
          // and gives 7.
          verse.push_back(dbwriter::Number(static_cast<std::uint16_t>(std::stoi(w.substr(1)))));
        } else {
          verse.push_back(Word(w));
        }
        // For the last item blank equals text.size(), so this steps past the end and the loop
        // stops.
        at = blank + 1;
      }
      return verse;
    };
    // Verse numbers are places in this list counted from 1, and the expected outputs below depend
    // on them. Inserting or moving a verse changes nearly all of those outputs.
    spec.verses = {
        {Word("And"), Special(kComma), Word("God"), Special(3), Word("well"), Special(kHyphen), Word("known")},
        words("light shone <7>"),
        words("Light of the world"),
        words("LIGHT and darkness"),
        words("grace and truth"),
        words("the law came"),
        words("by faith alone"),
        words("gracious words <7>"),
        words("the law | grace came"),
        words("the light <7>"),
        words("truth came <7> <9>"),
        words("by | faith | grace alone"),
    };
    // Keeps "light", "Light" and "LIGHT" of verses 2 to 4 as separate dictionary entries, which
    // the find test needs in order to show that it joins them.
    layout.caseSensitive = true;
    layout.secondSectionStart = 10;
    std::string error;
    db = dir / "SCHOLAR";
    testsupport::MakeDirectories(db);
    ASSERT_TRUE(dbwriter::WriteDatabase(db, spec, layout, &written, &error)) << error;
    grace = written.TokenOfTextWord("grace");
    // 0 stands for "no token", the same value the member starts with. A fatal failure in SetUp
    // keeps the test body from running, so the tests can rely on a real token here.
    ASSERT_NE(grace, 0);
  }

  // SCHOLAR.WDS and .XRF that fit the database (a map of the right length
  // for every word tallygen indexes) with grace's 4-bit groups 0x21 0x04:
  // entry 1 (verse 5) in part 0, entry 2 (verse 9) in part 1, entry 3
  // (verse 12) in part 2. Every other word's groups say every part, as if
  // it had no map.
  void WriteGraceMaps(const std::string& directory) {
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but goes on,
    // possibly without the two files.
    ASSERT_TRUE(olb::OpenDatabase(db));
    olb::SelectDatabase(0, 1);
    wordindex::WordRun run = wordindex::FindWordRun();
    ASSERT_TRUE(run.found);
    std::string wds, xrf;
    // The .WDS layout is a 16-bit first token, then one 32-bit offset into the .XRF for each word,
    // then the end offset. For N words that makes 2 + 4 * (N + 1) bytes.
    testsupport::AppendU16(wds, run.firstToken);
    for (std::uint32_t k = 0; k < run.words; ++k) {
      testsupport::AppendU32(wds, static_cast<std::uint32_t>(xrf.size()));
      auto token = static_cast<std::uint16_t>(run.firstToken + k);
      // Called for its effect: the returned text is dropped, and ReadWordVerses takes no token, so
      // this call has to come first to choose the word whose list is read.
      olb::TokenToText(token);
      std::uint16_t count = 0;
      std::vector<std::uint16_t> list;
      olb::ReadWordVerses(count, list);
      // Each verse in the word's list takes four bits, two verses to a byte, rounded up. The three
      // verses of grace need (3 + 1) / 2 = 2 bytes.
      std::size_t bytes = (count + 1u) / 2u;
      if (token == grace) {
        ASSERT_EQ(bytes, 2u);
        // The low half of a byte belongs to the earlier entry, and bit p stands for part p. In
        // 0x21 the low 1 puts entry 1 in part 0 and the high 2 puts entry 2 in part 1; in 0x04 the
        // low 4 puts entry 3 in part 2, and the high half is padding.
        xrf += std::string("\x21\x04", 2);
      } else {
        xrf += std::string(bytes, '\xFF');
      }
    }
    // The end offset closes the last word's map, so the length of map k is offset k + 1 minus
    // offset k for the last word too.
    testsupport::AppendU32(wds, static_cast<std::uint32_t>(xrf.size()));
    // The commands run in this same process and open the database themselves, so the state left by
    // OpenDatabase and SelectDatabase is cleared first.
    olb::ResetDatabases();
    testsupport::WriteFile(directory + "/SCHOLAR.WDS", wds);
    testsupport::WriteFile(directory + "/SCHOLAR.XRF", xrf);
  }

  TempDir dir;
  // The directory's own name matters: the map files are called SCHOLAR.WDS and SCHOLAR.XRF after
  // it, and the CXREF directory is expected next to it, under dir.
  std::string db;
  dbwriter::Layout layout;
  // What the writer really produced. Expected tokens, spellings and raw bytes are taken from here,
  // so the tests need not fix the dictionary's order.
  dbwriter::WrittenDatabase written;
  std::uint16_t grace = 0;
};

TEST_F(QueryCommands, InfoGivesTheDatabasesDetails) {
  Result r = Query({db, "info"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "id: test db 1\ndirectory: " + db + "\nwords: " + std::to_string(written.dictionary.size()) +
                       "\nlast verse: 12\nsecond section: 10\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(QueryCommands, TextAndPiecesOfAVerseWithAttachmentsAndASeparator) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The part argument of text and pieces is a bit mask: 1 is part 0, 2 is part 1, and 7 covers the
  // three parts. The word command instead counts parts from 1. The last argument of text turns
  // number tokens such as <7> on. The number before a piece is the position of the token after it:
  // "And" and the comma are tokens 1 and 2, so their line says 3. With a part chosen, counting
  // starts again in that part.
  const std::vector<Case> cases = {
      {{"text", "1"}, " And, God \r\n well-known\n"},
      {{"text", "1", "1"}, " And, God\n"},
      {{"text", "1", "2"}, " well-known\n"},
      {{"text", "1", "7", "0", "0"}, " And, God \r\n well-known\n"},
      {{"text", "2"}, " light shone\n"},
      {{"text", "2", "7", "1"}, " light shone <7>\n"},
      {{"pieces", "1"}, "3\tAnd,\n4\tGod\n5\t\\r\\n\n8\twell-known\n"},
      {{"pieces", "1", "2"}, "4\twell-known\n"},
      {{"pieces", "2"}, "2\tlight\n3\tshone\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {db};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Result r = Query(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  Result empty = Query({db, "pieces", "1", "4"});  // no part 2 in verse 1
  EXPECT_EQ(empty.status, 0);
  // Two endings are accepted for a part that is not there: no line, or one empty piece at position
  // 1.
  EXPECT_TRUE(empty.out == "" || empty.out == "1\t\n") << empty.out;
}

TEST_F(QueryCommands, VersesGivesTheTokenAndTheWholeList) {
  Result r = Query({db, "verses", "grace"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "token " + std::to_string(grace) + " found 1\n5\n9\n12\n3 verses\n");
  Result missing = Query({db, "verses", "zzzz"});
  EXPECT_EQ(missing.status, 0);
  // "found 0" has seven characters, so it must start seven before the first newline, which makes
  // it the end of the first line. The token printed before it is left open.
  EXPECT_EQ(missing.out.find("found 0\n"), missing.out.find('\n') - 7) << missing.out;
}

TEST_F(QueryCommands, WordLimitsToAPartThroughTheSupplementalFiles) {
  WriteGraceMaps(db);
  // Indexed by part - 1. Part 4 is bit 3, which is set in none of grace's groups, so its list is
  // empty although the word exists.
  const char* expected[] = {"5\n1 verses\n", "9\n1 verses\n", "12\n1 verses\n", "0 verses\n"};
  for (int part = 1; part <= 4; ++part) {
    SCOPED_TRACE(part);
    Result r = Query({db, "word", "grace", std::to_string(part)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected[part - 1]);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(QueryCommands, WithoutSupplementalFilesEveryPartGivesTheWholeListAndANote) {
  for (int part = 1; part <= 4; ++part) {
    SCOPED_TRACE(part);
    Result r = Query({db, "word", "grace", std::to_string(part)});
    EXPECT_EQ(r.status, 0) << r.err;
    // Without maps the part cannot be applied, so the word's full list comes back with status 0,
    // and only the note on the error stream tells the two situations apart.
    EXPECT_EQ(r.out, "5\n9\n12\n3 verses\n");
    EXPECT_NE(r.err.find("olbquery: note: no SCHOLAR.WDS"), std::string::npos) << r.err;
    // The first newline being the last character proves that there is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one note only: " << r.err;
  }
}

TEST_F(QueryCommands, SupplementalDirectoryWithAndWithoutATrailingSeparator) {
  testsupport::MakeDirectories(dir / "maps");
  // The maps go only into this directory and not into the database's own, so the single verse 9
  // and the silent error stream show that the option was used.
  WriteGraceMaps(dir / "maps");
  for (const std::string& supplemental : {dir / "maps", dir / "maps/"}) {
    SCOPED_TRACE(supplemental);
    Result r = Query({"--supplemental", supplemental, db, "word", "grace", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "9\n1 verses\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(QueryCommands, SearchByPatternAndPart) {
  WriteGraceMaps(db);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // "gracious" (verse 8) has no map here, so all of its list counts.
  const std::vector<Case> cases = {
      {{"RAC", "3", "1"}, "5\n8\n2 verses\n"},
      {{"GRACE", "2", "2"}, "9\n1 verses\n"},
      {{"GRAC", "2", "3"}, "8\n12\n2 verses\n"},
      {{"ACE", "1", "1"}, "5\n1 verses\n"},
      {{"rac", "3", "1"}, "0 verses\n"},
      {{"RAC", "4", "1"}, "0 verses\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {db, "search"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    Result r = Query(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(QueryCommands, NumberedListsBySection) {
  // The section argument splits the list of <7>, which is 2, 8, 10, 11, at verse 10. Section 0
  // does not limit it: <9> stands only in verse 11, in the second section, and is still found.
  Result first = Query({db, "number", "7", "1"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "2\n8\n2 verses\n");
  Result second = Query({db, "number", "7", "2"});
  EXPECT_EQ(second.out, "10\n11\n2 verses\n");
  Result nine = Query({db, "number", "9", "0"});
  EXPECT_EQ(nine.out, "11\n1 verses\n");
  Result none = Query({db, "number", "8", "1"});
  EXPECT_EQ(none.out, "0 verses\n");
  // A number that no verse holds is an ordinary empty answer without a note, unlike a missing
  // index file.
  EXPECT_EQ(none.err, "");
}

TEST_F(QueryCommands, WithoutXrefndxsNumberedListsAreEmptyWithANote) {
  testsupport::RemoveTree(db + "/XREFNDXS.DAT");
  Result r = Query({db, "number", "7", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 verses\n");
  EXPECT_NE(r.err.find("olbquery: note:"), std::string::npos);
  EXPECT_NE(r.err.find("XREFNDXS.DAT"), std::string::npos) << r.err;
}

TEST_F(QueryCommands, WithoutCxrefCrossReferencesGiveResult0AndANote) {
  Result r = Query({db, "xref", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Result 0 means there are no cross-reference files. With the files present, 1 means a list was
  // found and -1 that the verse has none.
  EXPECT_EQ(r.out, "result 0\n0 verses\n");
  EXPECT_NE(r.err.find("olbquery: note: no cross references"), std::string::npos) << r.err;
}

// CXREF beside the database, items in the cross-reference order: item 1 is
// verse 10 (the second section's start), item 4 verse 1, item 6 verse 3.
TEST_F(QueryCommands, CrossReferencesFromTheCxrefFiles) {
  // The index is the item number minus 1, but the values are plain verse numbers: lists[0] belongs
  // to verse 10 and names verse 1. lists[5] belongs to verse 3 and is given as 9, 5 to show that
  // the output is sorted. Verse 4 is item 7, whose list is empty.
  std::vector<olbtest::Verses> lists(12);
  lists[0] = {1};
  lists[5] = {9, 5};
  std::string data, index;
  olbtest::CrossReferenceFiles(lists, data, index);
  testsupport::MakeDirectories(dir / "CXREF");
  testsupport::WriteFile(dir / "CXREF/CXREF.DAT", data);
  testsupport::WriteFile(dir / "CXREF/CXREFNDX.DAT", index);
  struct Case {
    const char* verse;
    std::string out;
  };
  const Case cases[] = {
      {"3", "result 1\n5\n9\n2 verses\n"},
      {"10", "result 1\n1\n1 verses\n"},
      {"4", "result -1\n0 verses\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verse);
    Result r = Query({db, "xref", c.verse});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(QueryCommands, SmallCommandsPrintExactlyOneResult) {
  // Every entry of this dictionary is a word.
  std::size_t firstLetter = 0;
  std::size_t lastLetter = written.dictionary.size() - 1;
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // spelling takes a dictionary index, and a token is that index plus the offset 257. position
  // turns a verse into its cross-reference item: the second section's three verses come first, so
  // verse 10 gives 1 and verse 9 gives 9 + 3 = 12. sibling only builds a path, since no CXREF
  // directory exists in this test.
  const std::vector<Case> cases = {
      {{"range"}, "first " + std::to_string(firstLetter) + " last " + std::to_string(lastLetter) + " offset 257\n"},
      {{"spelling", "0"}, written.dictionary[0].presented + "\n"},
      {{"spelling", std::to_string(grace - 257)}, "grace\n"},
      {{"position", "10"}, "1\n"},
      {{"position", "12"}, "3\n"},
      {{"position", "1"}, "4\n"},
      {{"position", "9"}, "12\n"},
      {{"sibling", "8"}, dir / "CXREF/CXREF.DAT\n"},
      {{"sibling", "9"}, dir / "CXREF/CXREFNDX.DAT\n"},
      {{"run", "3", "0"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {db};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0]);
    Result r = Query(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(QueryCommands, RunGivesEachVersesRawBytes) {
  Result r = Query({db, "run", "2", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected;
  // The arguments of run are a first verse and a count, so 2 and 3 cover verses 2 to 4. verseBytes
  // counts from 0, hence v - 1.
  for (std::uint16_t v = 2; v <= 4; ++v) {
    const std::vector<unsigned char>& bytes = written.verseBytes[v - 1];
    expected += std::to_string(v) + " " + std::to_string(bytes.size()) + " ";
    for (unsigned char b : bytes) {
      static const char kHex[] = "0123456789abcdef";
      expected += kHex[b >> 4];
      expected += kHex[b & 15];
    }
    expected += "\n";
  }
  EXPECT_EQ(r.out, expected);
}

TEST_F(QueryCommands, FindMatchesWordsInAnyCaseAndCombinesThem) {
  WriteGraceMaps(db);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Several words must all stand in the verse, and a word without "*" must match whole, so "gra"
  // finds nothing. The starred "grac*" joins verses 5, 9, 12 of grace with 8 of gracious. With
  // --part 3, grace is left with verse 12, and alone, whose map allows all parts, has 7 and 12,
  // which leaves 12.
  const std::vector<Case> cases = {
      {{"light"}, "2\n3\n4\n10\n4 verses\n"},
      {{"LIGHT"}, "2\n3\n4\n10\n4 verses\n"},
      {{"the", "law"}, "6\n9\n2 verses\n"},
      {{"the", "light"}, "3\n10\n2 verses\n"},
      {{"grac*"}, "5\n8\n9\n12\n4 verses\n"},
      {{"*ace"}, "5\n9\n12\n3 verses\n"},
      {{"*rac*", "truth"}, "5\n1 verses\n"},
      {{"--part", "2", "grace"}, "9\n1 verses\n"},
      {{"--part", "3", "grace", "alone"}, "12\n1 verses\n"},
      {{"gra"}, "0 verses\n"},
      {{"--text", "law"}, "6 the law came\n9 the law | grace came\n2 verses\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {db, "find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0]);
    Result r = Query(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(QueryCommands, ExportWritesOneTsvLinePerVerse) {
  Result r = Query({db, "export"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  // Twelve lines also show that no line break inside a verse reached the output. The check must
  // end the test on failure because all[0] to all[11] are read next.
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(all[0], "\t\t1\tAnd, God | well-known");
  EXPECT_EQ(all[1], "\t\t2\tlight shone");
  EXPECT_EQ(all[11], "\t\t12\tby | faith | grace alone");
}

// Line breaks and tabs that special tokens put into a verse: export shows
// a CR LF as "|" and a lone CR, a lone LF or a tab as a blank, whether the
// verse holds one of them or none; find --text shows them alike.
TEST(QueryExport, LineBreaksAndTabsOfSpecialTokensOnOneLine) {
  constexpr std::uint16_t kTab = 22, kCr = 23, kLf = 24, kCrLf = 25;
  dbwriter::DatabaseSpec spec;
  // The letters q, r, s and t after the control characters mark where each special token ends. As
  // " +" joins on both sides, "a", tab, "q" and "b" come out as "a qb".
  spec.specials[kTab] = {" +\tq", false};
  spec.specials[kCr] = {" +\rr", false};
  spec.specials[kLf] = {" +\ns", false};
  spec.specials[kCrLf] = {" +\r\nt", false};
  spec.verses = {
      {Word("plain"), Word("words")},
      {Word("a"), Special(kTab), Word("b"), Special(kCr), Word("c"), Special(kLf), Word("d"), Special(kCrLf)},
      {Word("e"), Special(3), Word("f"), Special(kLf)},
  };
  dbwriter::Layout layout;
  layout.caseSensitive = true;
  TempDir dir;
  std::string db = dir / "SCHOLAR";
  testsupport::MakeDirectories(db);
  dbwriter::WrittenDatabase written;
  std::string error;
  ASSERT_TRUE(dbwriter::WriteDatabase(db, spec, layout, &written, &error)) << error;
  Result r = Query({db, "export"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\t\t1\tplain words\n"
                   "\t\t2\ta qb rc sd|t\n"
                   "\t\t3\te | f s\n");
  // The exported text shows "sd" as one run, yet "d" is found, because find compares the verse's
  // word tokens and not the finished text.
  Result found = Query({db, "find", "--text", "d"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, "2 a qb rc sd|t\n1 verses\n");
}

// Every command on a database whose files are cut short or overwritten
// with 0xFF bytes ends with status 0 or 1 and never reads outside its
// buffers (the sanitizer build checks the reads).
TEST_F(QueryCommands, DamagedFilesGiveAnEndNeverACrash) {
  // The maps and the CXREF files are written first so that each file named below exists and can be
  // damaged.
  WriteGraceMaps(db);
  std::vector<olbtest::Verses> lists(12);
  lists[5] = {9, 5};
  std::string data, index;
  olbtest::CrossReferenceFiles(lists, data, index);
  testsupport::MakeDirectories(dir / "CXREF");
  testsupport::WriteFile(dir / "CXREF/CXREF.DAT", data);
  testsupport::WriteFile(dir / "CXREF/CXREFNDX.DAT", index);
  const std::vector<std::vector<std::string>> commands = {
      {"info"},         {"text", "1"},       {"text", "12", "7", "1"}, {"pieces", "1"},
      {"verses", "grace"}, {"word", "grace", "2"}, {"search", "A", "3", "1"}, {"xref", "3"},
      {"number", "7", "1"}, {"range"},        {"spelling", "3"},         {"run", "1", "12"},
      {"find", "--text", "*a*"}, {"export"},
  };
  const char* files[] = {"SCHOLAR/TEXT.DAT",    "SCHOLAR/TEXTNDX.DAT", "SCHOLAR/TOKENS.DAT", "SCHOLAR/XREF.DAT",
                         "SCHOLAR/XREFNDX.DAT", "SCHOLAR/XREFNDXS.DAT", "SCHOLAR/VERSION.DAT", "SCHOLAR/SCHOLAR.WDS",
                         "SCHOLAR/SCHOLAR.XRF", "CXREF/CXREF.DAT",      "CXREF/CXREFNDX.DAT"};
  for (const char* file : files) {
    std::string path = dir / file;
    std::string original = testsupport::ReadFile(path);
    // The cuts fall inside fields: one byte splits the 16-bit token that starts SCHOLAR.WDS, and
    // seven bytes leave that token, one offset and a single byte of the next. The 0xFF version
    // keeps the length but turns each stored offset into the largest value.
    std::vector<std::string> damaged = {original.substr(0, 1), original.substr(0, 7),
                                        original.substr(0, original.size() / 2), std::string(original.size(), '\xff')};
    for (std::size_t d = 0; d < damaged.size(); ++d) {
      testsupport::WriteFile(path, damaged[d]);
      for (const auto& command : commands) {
        std::vector<std::string> args = {db};
        args.insert(args.end(), command.begin(), command.end());
        SCOPED_TRACE(std::string(file) + " damage " + std::to_string(d) + ": " + command[0]);
        Result r = Query(args);
        // Only the status is checked, since what a damaged file yields is not fixed.
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
      }
    }
    // Puts the file back so that only one file is damaged at a time.
    testsupport::WriteFile(path, original);
  }
}

// A stream buffer that refuses every byte, as a full disk does.
class FullBuffer : public std::streambuf {
 protected:
  // No put area is ever set, so single characters arrive here and strings in xsputn. Both refusals
  // make the ostream enter a failed state. The inherited sync still reports success, so a flush
  // alone would not reveal the failure.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(QueryCommands, AFailedWriteIsReportedWithStatus1) {
  FullBuffer full;
  std::ostream out(&full);
  std::ostringstream err;
  // Calls RunOlbquery directly because the test needs its own output stream. The error stream is a
  // working one, so the message can still be read.
  EXPECT_EQ(query::RunOlbquery({db, "export"}, out, err), 1);
  EXPECT_NE(err.str().find("olbquery: cannot write the output"), std::string::npos) << err.str();
}

}  // namespace
