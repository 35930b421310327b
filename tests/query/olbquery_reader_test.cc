// olbquery for readers: read, find, --json, databases by name through
// OLB_PATH and --list, first on small databases that olbmake writes here,
// then on the whole KJV and the WEB with Strong's numbers, with the truth
// taken from kjv.tsv and web-strongs.tsv by this file's own scan of their
// references, words and tags (the corpora tests skip when they are absent).
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "tests/query/run_query.h"
#include "tests/support/json_parser.h"
#include "tests/support/pair_writer.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/shared_data.h"
#include "tests/support/shared_databases.h"
#include "tests/support/temp_dir.h"

namespace {

using querytest::Query;
using querytest::Result;
using testsupport::JsonValue;
using testsupport::ProgramPath;
using testsupport::ProgramResult;
using testsupport::RunProgram;
using testsupport::ScopedEnvironmentVariable;
using testsupport::TempDir;

// Splits at each line end. A line end that closes the text starts no further line, so "1\n3\n2
// verses\n" gives three entries and an empty text gives none; an empty line in the middle is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Every line of a JSON Lines output, each parsed by the strict parser.
std::vector<JsonValue> JsonLines(const std::string& text) {
  std::vector<JsonValue> values;
  // Empty output passes here and gives no values, so a caller that needs objects must check the
  // size itself before indexing.
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line has no line end";
  for (const std::string& line : Lines(text)) {
    JsonValue v;
    std::string error;
    // EXPECT rather than ASSERT, since gtest's fatal checks return without a value and can't stand
    // in a function that returns one.
    EXPECT_TRUE(testsupport::ParseJson(line, &v, &error)) << error << "\n" << line.substr(0, 300);
    EXPECT_EQ(v.type, JsonValue::Type::kObject) << line.substr(0, 300);
    // Pushed even when the line failed to parse, so that the values keep the count and positions
    // of the output's lines.
    values.push_back(v);
  }
  return values;
}

// A database made by olbmake from TSV text, in dir/name, numbered by line
// (verse n is line n, not the canon's numbering) whatever its books say.
std::string MakeDatabase(const std::string& dir, const std::string& name, const std::string& tsv,
                         const std::vector<std::string>& options = {}) {
  // Makes dir itself as well where it is missing, as with SmallReader's "bibles"; the TSV is then
  // written into dir, beside the database's own directory, so this has to come first.
  testsupport::MakeDirectories(dir + "/" + name);
  testsupport::WriteFile(dir + "/" + name + ".tsv", tsv);
  // Options go in front of the two paths, which are the source TSV and then the target directory.
  std::vector<std::string> args = {"--by-line"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(dir + "/" + name + ".tsv");
  args.push_back(dir + "/" + name);
  ProgramResult made = RunProgram(ProgramPath("olbmake"), args);
  // A failed olbmake marks the test as failed but the path is still returned, so the caller's own
  // checks will then fail too. The first failure in the log is the one to look at.
  EXPECT_EQ(made.exitCode, 0) << made.output << made.errors;
  return dir + "/" + name;
}

// Three verses with part breaks and a number, not numbered as the canon.
const char kSmall[] =
    "Genesis\t1\t1\tIn the beginning | God created <430> the heaven.\n"
    "Genesis\t1\t2\tGod's word doesn't fail; darkness, in the | beginning.\n"
    "Genesis\t1\t3\tIn the darkness the beginning was light.\n";

// gtest builds a new fixture object for each test, so each has its own directory and database.
// That is what lets a test overwrite TEXT.DAT without disturbing the others.
class SmallReader : public ::testing::Test {
 protected:
  void SetUp() override { db = MakeDatabase(dir / "bibles", "Small", kSmall); }

  // Takes the arguments by value because it puts the database in front of them. An option that
  // must stand before the database, such as a leading --json, can't be passed this way; those
  // tests call Query themselves.
  Result RunOn(std::vector<std::string> args) {
    args.insert(args.begin(), db);
    return Query(args);
  }

  TempDir dir;
  std::string db;
};

// Each expected text follows from kSmall. Verse 1 is "In the beginning | God created <430> the
// heaven.", so part 2 is what stands after the bar, the number shows only with --numbers, and the
// blanks around the bar belong to neither part.
TEST_F(SmallReader, ReadPrintsEachVerseWithItsNumberAndText) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Passages are printed in the order given, not sorted: "3," and then "1" gives verse 3 first. A
  // comma or semicolon left at the end of an argument only separates. A verse without the wanted
  // part still prints its number, with no blank after it.
  const std::vector<Case> cases = {
      {{"read", "1"}, "1 In the beginning | God created the heaven.\n"},
      {{"read", "--numbers", "1"}, "1 In the beginning | God created <430> the heaven.\n"},
      {{"read", "--part", "2", "1"}, "1 God created the heaven.\n"},
      {{"read", "--part=1", "1-2"}, "1 In the beginning\n2 God's word doesn't fail; darkness, in the\n"},
      {{"read", "--part", "3", "1"}, "1\n"},  // verse 1 has no third part
      {{"read", "3,", "1"}, "3 In the darkness the beginning was light.\n1 In the beginning | God created the heaven.\n"},
      {{"read", "2;", "3"},
       "2 God's word doesn't fail; darkness, in the | beginning.\n3 In the darkness the beginning was light.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    Result r = RunOn(args);
    EXPECT_EQ(r.status, 0) << testing::PrintToString(c.args) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
  }
}

// A run of verses is read from TEXT.DAT at once; cut short, the file gives
// each verse as the library reads it on its own, and the verses past its
// end fail the run.
TEST_F(SmallReader, ReadOfACutTextFileGivesWhatEachVerseGives) {
  // The uncut file is held in memory and each round cuts from this copy, so the rounds don't
  // depend on one another.
  std::string whole = testsupport::ReadFile(db + "/TEXT.DAT");
  // With more than 20 bytes the four lengths below are all different: a file of 21 bytes would be
  // cut to 20, 10, 5 and 0.
  ASSERT_GT(whole.size(), 20u);
  for (std::size_t keep : {whole.size() - 1, whole.size() / 2, std::size_t{5}, std::size_t{0}}) {
    testsupport::WriteFile(db + "/TEXT.DAT", whole.substr(0, keep));
    std::string want;
    for (int verse = 1; verse <= 3; ++verse) {
      std::vector<std::string> args(1, "read");
      args.push_back(std::to_string(verse));
      // Only the output of the single reads is collected. Their status isn't looked at, because a
      // verse beyond the cut is expected to fail on its own as well.
      want += RunOn(args).out;
    }
    // The range must print exactly what the three single reads printed together, so the reading of
    // a run at once may neither drop nor add text where the file ends early.
    Result r = RunOn({"read", "1-3"});
    EXPECT_EQ(r.out, want) << keep;
    // Holds for every length, so even one lost byte at the end must fail the run, while the verses
    // before it are still printed.
    EXPECT_EQ(r.status, 1) << keep;
    EXPECT_NE(r.err.find("lies past the end of TEXT.DAT"), std::string::npos) << r.err;
  }
}

// Status 1 stands for a well-formed request that this database can't answer, status 2 for a
// command line that is itself wrong. Scripts can tell the two apart, so a new error belongs in one
// of these groups.
TEST_F(SmallReader, ReadErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // Bare "read" and "read --numbers" both lack a passage but give different messages: the first
  // has no arguments at all, the second has an option and nothing to apply it to.
  const std::vector<Case> cases = {
      {{"read", "4"}, 1, "verse 4 is not in the database (its verses are 1 to 3)"},
      {{"read", "3-1"}, 1, "the range 3-1 runs backwards"},
      {{"read", "John", "3:16"}, 1, "need a database numbered as the 31102-verse canon"},
      {{"read"}, 2, "wrong arguments for read"},
      {{"read", "--part", "5", "1"}, 2, "--part must be a number from 1 to 4"},
      {{"read", "--part"}, 2, "--part needs a part number"},
      {{"read", "--numbers"}, 2, "read needs passages"},
      {{"read", "--wide", "1"}, 2, "read has no option --wide"},
  };
  for (const Case& c : cases) {
    Result r = RunOn(c.args);
    EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args);
    // Nothing may reach the standard output when the request is refused, not even a part of the
    // answer.
    EXPECT_EQ(r.out, "") << testing::PrintToString(c.args);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << testing::PrintToString(c.args) << r.err;
  }
}

// A phrase must have its words next to each other within one part of a verse, while separate
// arguments need only meet somewhere in the same verse. So "the beginning" misses verse 2, where
// the bar divides it, but "beginning" with "darkness" finds it.
TEST_F(SmallReader, FindPhrasesStayInOneVersePart) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // "in the beginning" finds only verse 1: verse 2 has the bar before "beginning" and verse 3 has
  // "darkness" after "in the". An apostrophe divides words, so "doesn't" and "doesn t" are the
  // same two-word phrase. Several --in options add up, and a verse is taken if it lies in one of
  // them.
  const std::vector<Case> cases = {
      // In verse 2 a part break stands between "the" and "beginning".
      {{"find", "in the beginning"}, "1\n1 verses\n"},
      {{"find", "IN THE BEGINNING"}, "1\n1 verses\n"},
      {{"find", "in the begin*"}, "1\n1 verses\n"},
      {{"find", "the beginning"}, "1\n3\n2 verses\n"},
      {{"find", "beginning", "darkness"}, "2\n3\n2 verses\n"},
      {{"find", "God's"}, "2\n1 verses\n"},
      {{"find", "doesn't"}, "2\n1 verses\n"},
      {{"find", "doesn t"}, "2\n1 verses\n"},
      {{"find", "*ness"}, "2\n3\n2 verses\n"},
      {{"find", "*s"}, "2\n3\n2 verses\n"},  // God's s, and darkness
      {{"find", "*arknes*"}, "2\n3\n2 verses\n"},
      {{"find", "created the"}, "1\n1 verses\n"},   // across the number token
      {{"find", "fail darkness"}, "2\n1 verses\n"},  // across the punctuation
      {{"find", "beginning god"}, "0 verses\n"},    // across the part break
      {{"find", "--part", "1", "in the"}, "1\n2\n3\n3 verses\n"},
      {{"find", "--part", "2", "the heaven"}, "1\n1 verses\n"},
      {{"find", "--part", "1", "the heaven"}, "0 verses\n"},
      {{"find", "--count", "the beginning"}, "2 verses\n"},
      {{"find", "--text", "God's"}, "2 God's word doesn't fail; darkness, in the | beginning.\n1 verses\n"},
      {{"find", "--in", "2-3", "the beginning"}, "3\n1 verses\n"},
      {{"find", "--in", "1", "--in", "3", "beginning"}, "1\n3\n2 verses\n"},
      // The number token <430> puts verse 1 in list 430 of the first section.
      {{"find", "H430"}, "1\n1 verses\n"},
      {{"find", "h430", "heaven"}, "1\n1 verses\n"},
      {{"find", "G430"}, "0 verses\n"},
      {{"find", "H430", "darkness"}, "0 verses\n"},
  };
  for (const Case& c : cases) {
    Result r = RunOn(c.args);
    // Finding nothing is not an error: the cases that end in "0 verses" must also give status 0.
    EXPECT_EQ(r.status, 0) << testing::PrintToString(c.args) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
  }
  // The small database is numbered by line, so a book name in --in can't be turned into verse
  // numbers. The message repeats the --in value, so that one of several can be told from the
  // others.
  Result bad = RunOn({"find", "--in", "John 3", "love"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("--in John 3: book names such as John need"), std::string::npos) << bad.err;
}

TEST_F(SmallReader, JsonLinesForEveryVerseSetAndPassageCommand) {
  std::vector<JsonValue> read = JsonLines(Query({"--json", db, "read", "1-3"}).out);
  ASSERT_EQ(read.size(), 3u);
  // Keys are compared as a list, so their order in the output is checked too. Putting a key
  // elsewhere in an object breaks these tests even if its name and value stay the same.
  EXPECT_EQ(read[0].Keys(), (std::vector<std::string>{"verse", "text"}));  // no canon: no ref
  EXPECT_EQ(read[0].Find("verse")->numberText, "1");
  EXPECT_EQ(read[1].Find("text")->text, "God's word doesn't fail; darkness, in the | beginning.");
  // --json may also stand between the database and the command.
  EXPECT_EQ(Query({db, "--json", "read", "1-3"}).out, Query({"--json", db, "read", "1-3"}).out);

  std::vector<JsonValue> found = JsonLines(Query({"--json", db, "find", "the beginning"}).out);
  // Two verses give two objects and nothing more; the "2 verses" line of the plain output has no
  // counterpart here unless --count asks for it.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].Keys(), (std::vector<std::string>{"verse"}));
  EXPECT_EQ(found[1].Find("verse")->number, 3);
  std::vector<JsonValue> count = JsonLines(Query({"--json", db, "find", "--count", "the beginning"}).out);
  ASSERT_EQ(count.size(), 1u);
  // With --count the one object holds the total under "verses", which is a different key from the
  // "verse" of a single hit.
  EXPECT_EQ(count[0].Find("verses")->number, 2);

  std::vector<JsonValue> exported = JsonLines(Query({"--json", db, "export"}).out);
  ASSERT_EQ(exported.size(), 3u);
  EXPECT_EQ(exported[2].Keys(), (std::vector<std::string>{"verse", "text"}));
  EXPECT_EQ(exported[2].Find("text")->text, "In the darkness the beginning was light.");

  // These commands share one form of output, so one loop runs each of them with and without --json
  // and compares the verse numbers.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"verses", "beginning"}, {"word", "beginning", "1"}, {"search", "BEGIN", "2", "1"},
        {"number", "430", "1"}, {"xref", "1"}}) {
    std::vector<std::string> args = {"--json", db};
    args.insert(args.end(), command.begin(), command.end());
    Result r = Query(args);
    EXPECT_EQ(r.status, 0) << command[0] << r.err;
    // The leading blank matters: it looks for the end of a plain count line such as "3 verses",
    // which would not be JSON.
    EXPECT_EQ(r.out.find(" verses"), std::string::npos) << command[0] << ": no count line";
    std::vector<JsonValue> lines = JsonLines(r.out);
    // The same verses as the plain output's verse lines.
    std::vector<std::string> plainArgs = {db};
    plainArgs.insert(plainArgs.end(), command.begin(), command.end());
    std::vector<std::string> plain;
    for (const std::string& line : Lines(Query(plainArgs).out)) {
      // Keeps only lines that are a verse number. Lines that begin with a letter, such as xref's
      // "result" line, are dropped by the digit test, and the count line, which does begin with a
      // digit, by the search for " verses".
      if (!line.empty() && line[0] >= '0' && line[0] <= '9' && line.find(" verses") == std::string::npos) {
        plain.push_back(line);
      }
    }
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(lines.size(), plain.size()) << command[0];
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].Keys(), (std::vector<std::string>{"verse"})) << command[0];
      // Compares the digits as they stand in the JSON with the plain line, so a number written as
      // 1.0 would fail although its value is the same.
      EXPECT_EQ(lines[i].Find("verse")->numberText, plain[i]) << command[0];
    }
    // "beginning" stands in all three verses of kSmall, so search must find three. Without this
    // the comparison above would also pass if both outputs were empty.
    if (command[0] == "search") {
      EXPECT_EQ(lines.size(), 3u);
    }
  }

  std::vector<JsonValue> info = JsonLines(Query({"--json", db, "info"}).out);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].Keys(), (std::vector<std::string>{"id", "directory", "words", "last_verse", "second_section"}));
  EXPECT_EQ(info[0].Find("last_verse")->number, 3);
  // The directory is given back just as it was passed on the command line.
  EXPECT_EQ(info[0].Find("directory")->text, db);
}

TEST_F(SmallReader, CheckForScriptsIsOneObject) {
  // An undamaged database sets the base line: status 0, "ok" true and an empty list of problems,
  // which is present even though it has nothing in it.
  Result good = Query({"--json", db, "check"});
  EXPECT_EQ(good.status, 0) << good.err;
  std::vector<JsonValue> lines = JsonLines(good.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Keys(), (std::vector<std::string>{"problems", "ok"}));
  EXPECT_TRUE(lines[0].Find("ok")->boolean);
  EXPECT_TRUE(lines[0].Find("problems")->items.empty());

  // Damaged: the plain check's problem lines are the object's problems.
  std::string damaged = MakeDatabase(dir / "bibles", "Damaged", kSmall);
  // Cuts the text to its first ten bytes and leaves the other files as they were, so the database
  // can still be checked but its files no longer agree.
  testsupport::WriteFile(damaged + "/TEXT.DAT", testsupport::ReadFile(damaged + "/TEXT.DAT").substr(0, 10));
  Result plain = Query({damaged, "check"});
  Result json = Query({"--json", damaged, "check"});
  // Both forms must report damage through the exit status too, so a script need not read the
  // output to notice it.
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(plain.status, 1);
  lines = JsonLines(json.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].Find("ok")->boolean);
  std::vector<std::string> want = Lines(plain.out);
  // Fatal, since taking the last element off an empty vector is undefined.
  ASSERT_FALSE(want.empty());
  want.pop_back();  // "N problems"
  const JsonValue& problems = *lines[0].Find("problems");
  ASSERT_EQ(problems.items.size(), want.size()) << plain.out;
  // The problems must have the same wording and the same order as the plain lines.
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(problems.items[i].text, want[i]);

  // A database that does not open at all.
  testsupport::RemoveTree(damaged + "/TOKENS.DAT");
  // With TOKENS.DAT gone the database can't be opened, yet the output must still be one object
  // with "ok" false and a reason, so that a script has a single shape to parse.
  lines = JsonLines(Query({"--json", damaged, "check"}).out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].Find("ok")->boolean);
  EXPECT_FALSE(lines[0].Find("problems")->items.empty());
}

// A verse of an 8-bit database is written with each byte that is not UTF-8
// as the character of the same value, and all its bytes beside it.
TEST(EightBitReader, JsonKeepsEveryByte) {
  TempDir dir;
  // The bytes E9 and EF stand alone and are not UTF-8, while E2 80 9C and E2 80 9D are proper
  // three-byte characters. A hexadecimal escape in C++ runs on as long as hexadecimal digits
  // follow, so each one here is followed by a character that is not such a digit.
  std::string db = MakeDatabase(dir.Path(), "LATIN", "Genesis\t1\t1\tCaf\xE9 na\xEFve \xE2\x80\x9Cok\xE2\x80\x9D\n");
  std::string plain = Query({db, "read", "1"}).out;
  // Plain output hands the bytes on unchanged, which is why it can serve below as the source of
  // the expected hexadecimal text.
  EXPECT_EQ(plain, "1 Caf\xE9 na\xEFve \xE2\x80\x9Cok\xE2\x80\x9D\n");
  std::vector<JsonValue> lines = JsonLines(Query({"--json", db, "read", "1"}).out);
  ASSERT_EQ(lines.size(), 1u);
  // Byte E9 becomes the character U+00E9, written C3 A9, and EF becomes C3 AF. The quotes were
  // UTF-8 already and stay as they are, so the two kinds are told apart within one verse.
  EXPECT_EQ(lines[0].Find("text")->text, "Caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x9Cok\xE2\x80\x9D");
  ASSERT_NE(lines[0].Find("bytes"), nullptr);
  // The bytes of the text as read gives it, in hexadecimal.
  std::string want;
  const char hex[] = "0123456789ABCDEF";
  // Leaves out the "1 " in front, two characters, and the line end behind, one more: hence start 2
  // and length size - 3.
  for (char c : plain.substr(2, plain.size() - 3)) {
    // The cast is needed where char is signed: E9 would be negative there, and the shift would
    // give an index before the start of the table. As an unsigned value it gives 14 and 9, so
    // "E9".
    want += hex[static_cast<unsigned char>(c) >> 4];
    want += hex[static_cast<unsigned char>(c) & 15];
  }
  EXPECT_EQ(lines[0].Find("bytes")->text, want);
  // Export keeps them too.
  std::vector<JsonValue> exported = JsonLines(Query({"--json", db, "export"}).out);
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(exported[0].Find("bytes")->text, want);
}

// read --with: each verse's note from a verse-keyed pair under the verse,
// a line for each of its CR-separated lines, indented by two blanks; the
// note is found by the verse's key (verse - 1) whatever entry holds it.
TEST(ReadWithNotes, EachVersesNoteStandsUnderIt) {
  TempDir dir;
  testsupport::MakeDirectories(dir / "BIBLE");
  testsupport::WriteFile(dir / "bible.tsv", "Genesis\t1\t1\tIn the beginning.\nJohn\t11\t35\tJesus wept.\n");
  // No --by-line here, unlike MakeDatabase, so the verses take the canon's numbers: the two lines
  // become verses 1 and 26559. Notes are keyed by those numbers and can't be used without them.
  ASSERT_EQ(RunProgram(ProgramPath("olbmake"), {dir / "bible.tsv", dir / "BIBLE"}).exitCode, 0);
  const int wept = 26559;  // John 11:35 in the canon's numbering
  // Keys count from 0 and verses from 1, so Genesis 1:1 has key 0 and John 11:35 has key 26558.
  testsupport::PairFiles notes = testsupport::ConvertedPair(
      testsupport::PairKind::VerseKeyed, {{0, "First line\rSecond line"}, {wept - 1, "He wept."}});
  // Edited as the viewer edits: the note now lies in a record of its own at
  // the end of the data file.
  testsupport::PairEditor editor(testsupport::PairKind::VerseKeyed, notes);
  editor.Rewrite(wept - 1, "Jesus wept,\rand the Jews said, Behold how he loved him!");
  // The files are fetched after the rewrite; the data and the index must both come from the same
  // state, as the index says where each note lies.
  notes = editor.Files();
  testsupport::MakeDirectories(dir / "notes");
  // Data and index share the stem COMMENT, by which the pair is found. The commands below name it
  // once as "comment", in small letters without an extension, and once as "COMMENT.VKC".
  testsupport::WriteFile(dir / "notes/COMMENT.VKC", notes.data);
  testsupport::WriteFile(dir / "notes/COMMENT.NDX", notes.index);

  Result r = Query({dir / "BIBLE", "read", "--with", dir / "notes/comment", "Gen", "1:1-2", "John", "11:35"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Genesis 1:2 is not in the TSV, but the canon has it, so read prints its reference alone with
  // no blank after it. It has no note either, so nothing is indented under it.
  EXPECT_EQ(r.out,
            "Genesis 1:1 In the beginning.\n  First line\n  Second line\nGenesis 1:2\n"
            "John 11:35 Jesus wept.\n  Jesus wept,\n  and the Jews said, Behold how he loved him!\n");
  // Without --with, the same verses alone.
  EXPECT_EQ(Query({dir / "BIBLE", "read", "Gen", "1:1-2", "John", "11:35"}).out,
            "Genesis 1:1 In the beginning.\nGenesis 1:2\nJohn 11:35 Jesus wept.\n");

  std::vector<JsonValue> lines = JsonLines(Query({"--json", dir / "BIBLE", "read", "--with",
                                                  dir / "notes/COMMENT.VKC", "Gen 1:1-2"}).out);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_NE(lines[0].Find("note"), nullptr);
  // The CR that divides the lines of a note in the pair becomes a line feed in JSON, and the
  // indentation of the plain output is not part of the value.
  EXPECT_EQ(lines[0].Find("note")->text, "First line\nSecond line");
  EXPECT_EQ(lines[0].Find("text")->text, "In the beginning.");
  EXPECT_EQ(lines[1].Find("note"), nullptr) << "a verse without a note has no note key";

  // A pair that holds no verse notes, a pair that is not there, and a
  // database without the canon's numbering are refused.
  testsupport::PairFiles lexicon = testsupport::ConvertedPair(testsupport::PairKind::Lexicon, {{1, "father"}});
  testsupport::WriteFile(dir / "notes/LEX.DAT", lexicon.data);
  testsupport::WriteFile(dir / "notes/LEX.NDX", lexicon.index);
  testsupport::MakeDirectories(dir / "PLAIN");
  // Made from the same TSV but numbered by line, so John 11:35 is verse 2 here. The key 26558
  // would mean nothing in this database.
  ASSERT_EQ(RunProgram(ProgramPath("olbmake"), {"--by-line", dir / "bible.tsv", dir / "PLAIN"}).exitCode, 0);
  struct Case {
    std::string db, pair, message;
  } cases[] = {
      {dir / "BIBLE", dir / "notes/LEX", "is not a pair of verse notes"},
      {dir / "BIBLE", dir / "notes/MISSING.VKC", "MISSING"},
      {dir / "PLAIN", dir / "notes/COMMENT.VKC", "needs a database numbered as the 31102-verse canon"},
  };
  for (const Case& c : cases) {
    // Verse 1 exists in both databases, so a refusal can only come from the pair or from the
    // numbering, not from the passage.
    Result refused = Query({c.db, "read", "--with", c.pair, "1"});
    EXPECT_EQ(refused.status, 1) << c.pair;
    EXPECT_EQ(refused.out, "") << c.pair;
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
  }
  // The option without its value is a wrong command line and gives 2, where a pair that can't be
  // used gives 1.
  EXPECT_EQ(Query({dir / "BIBLE", "read", "--with"}).status, 2);
}

// A Strong's number on a database without numbered lists has no verses,
// and a note says why rather than a bare "0 verses": XREFNDXS.DAT missing,
// or written without any list (made without --numbers).
TEST(StrongsWithoutNumbers, ANoteSaysWhyThereAreNoVerses) {
  TempDir dir;
  // A null note marks the case in which the number is to be found.
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* note;
  } cases[] = {
      {"Plain", {}, "lists no verse (it was made without Strong's numbers), so H7225 has no verses"},
      {"Bare", {"--no-xrefndxs"}, "no usable XREFNDXS.DAT: no Strong's numbers, so H7225 has no verses"},
      {"Numbered", {"--numbers"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text with its {H7225} tag is the same for all three; only the options given to olbmake
    // differ, and with them what becomes of the tag.
    std::string db = MakeDatabase(dir.Path(), c.name, "Genesis\t1\t1\tIn {H7225} the beginning.\n", c.options);
    Result r = Query({db, "find", "--count", "H7225"});
    // A missing list is no failure. The status stays 0 and the explanation goes to the error
    // output, so the count on the standard output can still be read by a script.
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.note == nullptr) {
      EXPECT_EQ(r.out, "1 verses\n");
      // The note must stay away when the lists are there, otherwise it would appear beside a good
      // answer.
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.out, "0 verses\n");
      EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
    }
  }
}

// OLB_PATH: directories of databases, looked up by name in any case.
TEST(DatabasesByName, LookedUpInTheDirectoriesOfOlbPath) {
  TempDir dir;
  std::string first = dir / "first";
  std::string second = dir / "second";
  MakeDatabase(first, "Small", kSmall);
  MakeDatabase(second, "Other", "Genesis\t1\t1\tIn the beginning.\n");
  // This name begins with "small", so it shows that a lookup compares whole names: "small" has to
  // give the database in first and "Smaller" this one.
  MakeDatabase(second, "SMALLER", "Genesis\t1\t1\tJesus wept.\n");
  testsupport::MakeDirectories(second + "/notes");  // not a database
  // Two separators in a row leave an empty entry in the middle. It must be passed over: second is
  // still searched, and the error message further down names only the two real directories.
  std::string list = first + platform::PathListSeparator() + platform::PathListSeparator() + second;
  ScopedEnvironmentVariable path("OLB_PATH", list);
  struct Case {
    std::string name;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"small", "1 In the beginning | God created the heaven.\n"},
      {"SMALL", "1 In the beginning | God created the heaven.\n"},
      {"other", "1 In the beginning.\n"},
      {"Smaller", "1 Jesus wept.\n"},
  };
  for (const Case& c : cases) {
    // Run as a separate program, so the variable has to arrive through the environment as it does
    // for a user.
    ProgramResult r = RunProgram(ProgramPath("olbquery"), {c.name, "read", "1"});
    EXPECT_EQ(r.exitCode, 0) << c.name << r.errors;
    EXPECT_EQ(r.output, c.out) << c.name;
  }
  // A path that exists is taken as it stands, not looked up.
  EXPECT_EQ(Query({second + "/Other", "read", "1"}).out, "1 In the beginning.\n");

  // The two names fail differently. "missing" is found nowhere, so the message lists the
  // directories searched; "notes" exists in second but holds no database, so the message gives the
  // full path that was tried.
  for (const char* name : {"missing", "notes"}) {
    Result r = Query({name, "info"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, "");
    if (std::string(name) == "missing") {
      EXPECT_NE(r.err.find("cannot open the database in missing"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("in the directories of OLB_PATH (" + first + ", " + second + ")"), std::string::npos)
          << r.err;
    } else {
      EXPECT_NE(r.err.find("cannot open the database in " + second + "/notes"), std::string::npos) << r.err;
    }
  }
  {
    // Unset only within this inner block; the object puts the earlier value back when the block
    // ends.
    ScopedEnvironmentVariable unset("OLB_PATH", std::nullopt);
    Result r = Query({"small", "info"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("OLB_PATH"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is not set"), std::string::npos) << r.err;
    Result listed = Query({"--list"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_NE(listed.err.find("OLB_PATH"), std::string::npos) << listed.err;
  }
}

TEST(DatabasesByName, ListShowsEveryDatabaseFound) {
  TempDir dir;
  std::string small = MakeDatabase(dir / "lib", "Small", kSmall, {"--numbers"});
  // tallygen makes the word index from the finished database, so it must run after olbmake. This
  // is what turns Small's INDEX column into "fits", while Bare, which is not indexed, shows
  // "none".
  ProgramResult indexed = RunProgram(ProgramPath("tallygen"), {small});
  ASSERT_EQ(indexed.exitCode, 0) << indexed.output;
  MakeDatabase(dir / "lib", "Bare", "Genesis\t1\t1\tIn the beginning.\n", {"--no-xrefndxs"});
  testsupport::MakeDirectories(dir / "lib/empty");
  testsupport::MakeDirectories(dir / "lib/broken");
  // One byte under the name TEXT.DAT makes the directory look like a database that can't be
  // opened. It gets a line on the error output, but the listing goes on and the exit status stays
  // 0.
  testsupport::WriteFile(dir / "lib/broken/TEXT.DAT", "x");
  ScopedEnvironmentVariable path("OLB_PATH", dir / "lib");
  ProgramResult r = RunProgram(ProgramPath("olbquery"), {"--list"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  std::vector<std::string> lines = Lines(r.output);
  // The heading and two databases; neither "empty" nor "broken" may get a row.
  ASSERT_EQ(lines.size(), 3u) << r.output;
  // Splits at any run of blanks, so the test doesn't depend on how wide the columns are drawn. A
  // value of several words becomes several entries.
  auto columns = [](const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
  };
  EXPECT_EQ(columns(lines[0])[0], "NAME");
  // Sorted by name: Bare, then Small. The identifier is three words.
  EXPECT_EQ(columns(lines[0]),
            (std::vector<std::string>{"NAME", "ID", "VERSES", "CANON", "INDEX", "XREF", "NUMBERS"}));
  // Seven headings but nine words, because the identifier "test db 1" takes three. After it come 1
  // verse, not the canon, no index, no cross references and no numbered lists.
  EXPECT_EQ(columns(lines[1]), (std::vector<std::string>{"Bare", "test", "db", "1", "1", "no", "none", "no", "no"}));
  EXPECT_EQ(columns(lines[2]), (std::vector<std::string>{"Small", "test", "db", "1", "3", "no", "fits", "no", "yes"}));
  EXPECT_NE(r.errors.find("broken does not open as a database"), std::string::npos) << r.errors;

  ProgramResult json = RunProgram(ProgramPath("olbquery"), {"--json", "--list"});
  EXPECT_EQ(json.exitCode, 0);
  std::vector<JsonValue> objects = JsonLines(json.output);
  // JSON has no object for the heading, so Bare is at 0 and Small at 1.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1].Keys(), (std::vector<std::string>{"name", "directory", "id", "verses", "canon", "index",
                                                         "cross_references", "numbered_lists"}));
  EXPECT_EQ(objects[1].Find("index")->text, "fits");
  EXPECT_EQ(objects[0].Find("index")->text, "none");
  EXPECT_EQ(objects[1].Find("name")->text, "Small");
  EXPECT_EQ(objects[1].Find("verses")->number, 3);
  EXPECT_FALSE(objects[1].Find("canon")->boolean);
  EXPECT_TRUE(objects[1].Find("numbered_lists")->boolean);
  EXPECT_FALSE(objects[0].Find("numbered_lists")->boolean);

  Result withDatabase = Query({"--list", "Small", "info"});
  // --list works on OLB_PATH as a whole, so a database and a command beside it count as a wrong
  // command line.
  EXPECT_EQ(withDatabase.status, 2);
}

// ---- On the corpora ----

struct TsvVerse {
  // A verse's own number is not stored. It is the position in the vector plus one, as the files
  // hold one verse a line in order.
  std::string book;
  int chapter = 0;
  int verse = 0;
  std::string text;
};

std::vector<TsvVerse> ReadTsv(const std::string& path) {
  std::vector<TsvVerse> verses;
  // Opened as binary so that line ends come through alike on every platform; a CR is taken off by
  // hand below.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // For "John\t3\t16\tFor" the tabs are at 4, 6 and 9, which gives "John", "3" and "16". Each
    // line needs its three tabs and two numbers, since std::stoi throws on text that doesn't start
    // with one. Tabs after the third stay in the text.
    std::size_t a = line.find('\t');
    std::size_t b = line.find('\t', a + 1);
    std::size_t c = line.find('\t', b + 1);
    TsvVerse v;
    v.book = line.substr(0, a);
    v.chapter = std::stoi(line.substr(a + 1, b - a - 1));
    v.verse = std::stoi(line.substr(b + 1, c - b - 1));
    v.text = line.substr(c + 1);
    verses.push_back(v);
  }
  return verses;
}

// Runs of blanks as one, none at either end.
std::string OneBlank(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A blank is dropped at the start or after another blank, so at most one can be left at the
    // end, and a single pop_back below is enough. "  a  b " becomes "a b".
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The words of a text as find splits them: runs of ASCII letters, small.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // Goes one step past the end and takes a blank there, so that a word at the very end of the text
  // is stored like the others.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : ' ';
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      // Setting bit 0x20 turns an ASCII capital into its small letter, 0x41 into 0x61, and leaves
      // small letters alone. Anything else, an apostrophe or a byte of a curly quote, ends the
      // word: "God's" gives "god" and "s".
      word += static_cast<char>(c | 0x20);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// A word of a pattern in the test's own terms.
bool Matches(const std::string& pattern, const std::string& word) {
  // The pattern must not be empty, as front() and back() need a character. PhraseWords stores only
  // words that have one.
  bool leading = pattern.front() == '*';
  // A lone "*" counts as leading only, so that its one character isn't taken off twice. Its core
  // is then empty and it matches every word.
  bool trailing = pattern.back() == '*' && pattern.size() > 1;
  // "*light*" has 7 characters and loses one at each end, so the core is the 5 characters from
  // position 1, "light".
  std::string core = pattern.substr(leading ? 1 : 0, pattern.size() - (leading ? 1 : 0) - (trailing ? 1 : 0));
  if (leading && trailing) return word.find(core) != std::string::npos;
  // The length is compared first, because the subtraction is unsigned and would wrap for a word
  // shorter than the core. The star may stand for nothing: "*ness" matches "ness" itself.
  if (leading) return word.size() >= core.size() && word.substr(word.size() - core.size()) == core;
  if (trailing) return word.compare(0, core.size(), core) == 0;
  return word == core;
}

// Whether the words hold the phrase's words one after another.
bool HoldsPhrase(const std::vector<std::string>& words, const std::vector<std::string>& phrase) {
  // Written as a sum since words.size() - phrase.size() would wrap when the phrase is the longer
  // one. With three words and a phrase of two, the starts tried are 0 and 1.
  for (std::size_t start = 0; start + phrase.size() <= words.size(); ++start) {
    bool all = true;
    for (std::size_t k = 0; k < phrase.size() && all; ++k) all = Matches(phrase[k], words[start + k]);
    if (all) return true;
  }
  return false;
}

// The phrase's words, patterns split at blanks and non-letters as find does.
std::vector<std::string> PhraseWords(const std::string& pattern) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i <= pattern.size(); ++i) {
    char c = i < pattern.size() ? pattern[i] : ' ';
    // Differs from Words only in keeping the star, so that "in the begin*" gives "in", "the" and
    // "begin*", ready for Matches.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '*') {
      word += static_cast<char>(c == '*' ? c : (c | 0x20));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The verse numbers of a plain verse-set output ("26137 John 3:16" lines,
// then "N verses").
std::vector<int> VerseNumbers(const std::string& out) {
  std::vector<int> numbers;
  std::vector<std::string> lines = Lines(out);
  // Stops before the last line, which is the count, and runs no step at all for empty output.
  // std::stoi reads up to the first character that is no digit, so the reference after the number
  // does no harm.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) numbers.push_back(std::stoi(lines[i]));
  EXPECT_FALSE(lines.empty());
  // The check above records a failure but doesn't stop the function, so back() still has to be
  // guarded.
  if (!lines.empty()) {
    EXPECT_EQ(lines.back(), std::to_string(numbers.size()) + " verses");
  }
  return numbers;
}

// The databases and the parsed TSVs are made once and shared by all tests of the suite, as they
// are large. Tests must only read them; one that needs to change a file should make its own
// database, as SmallReader does.
class CorporaReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string data = testsupport::SharedDataDir();
    if (data.empty()) return;
    // Also serves as the sign that the corpora were found: if the return above is taken it stays
    // null, and SetUp skips each test.
    tmp = new TempDir;
    lib = *tmp / "lib";
    // The KJV by olbmake --cross-references and tallygen; the WEB by line
    // (olbmake --by-line --numbers): its 31104 verses without the canon.
    std::string error;
    ASSERT_TRUE(testsupport::CopySharedDatabase("KJV", lib + "/KJV", &error)) << error;
    ASSERT_TRUE(testsupport::CopySharedDatabase("WEB-by-line", lib + "/WEB", &error)) << error;
    // Small gets the KJV's index under its own name: one that does not fit.
    std::string small = MakeDatabase(lib, "Small", kSmall);
    // The index files carry the database's name, so the KJV's are stored under SMALL to be taken
    // for Small's own. They describe 31102 verses, not three, which is what --list has to notice.
    testsupport::WriteFile(small + "/SMALL.WDS", testsupport::ReadFile(lib + "/KJV/KJV.WDS"));
    testsupport::WriteFile(small + "/SMALL.XRF", testsupport::ReadFile(lib + "/KJV/KJV.XRF"));
    kjvDb = lib + "/KJV";
    webDb = lib + "/WEB";
    kjv = ReadTsv(data + "/kjv.tsv");
    web = ReadTsv(data + "/web-strongs.tsv");
    for (const TsvVerse& v : kjv) {
      // A new entry is made only where the name changes, which gives each book once because its
      // verses stand together in the TSV. The position in this list is what BookIndex returns.
      if (books.empty() || books.back() != v.book) books.push_back(v.book);
    }
  }

  static void TearDownTestSuite() {
    // Clears the pointer and the lists as well, so that a second set-up in the same process starts
    // from nothing instead of adding to the old verses.
    delete tmp;
    tmp = nullptr;
    kjv.clear();
    web.clear();
    books.clear();
  }

  void SetUp() override {
    if (tmp == nullptr) GTEST_SKIP() << "real corpora not found (set VP_SHARED_DATA); skipping";
  }

  static int BookIndex(const std::string& name) {
    // A name that is not in the list gives books.size(), one past the last book, and not -1.
    return static_cast<int>(std::find(books.begin(), books.end(), name) - books.begin());
  }

  // The lines read prints for the KJV's verses that `keep` selects, in order.
  static std::string ReadLines(const std::function<bool(const TsvVerse&)>& keep) {
    std::string out;
    for (const TsvVerse& v : kjv) {
      if (!keep(v)) continue;
      // The lines come in the TSV's order whatever order the passages were asked in. For passages
      // given out of order, the expected text must be put together from several calls.
      out += v.book + " " + std::to_string(v.chapter) + ":" + std::to_string(v.verse) + " " + OneBlank(v.text) + "\n";
    }
    return out;
  }

  // The KJV verses (numbers from 1) whose words satisfy every pattern.
  static std::vector<int> KjvVersesHolding(const std::vector<std::string>& patterns,
                                           const std::function<bool(const TsvVerse&)>& within = nullptr) {
    std::vector<std::vector<std::string>> phrases;
    // The patterns are split once before the loop, since the scan goes through all the verses for
    // every call.
    for (const std::string& p : patterns) phrases.push_back(PhraseWords(p));
    std::vector<int> verses;
    for (std::size_t i = 0; i < kjv.size(); ++i) {
      // An empty function, the default, tests as false and leaves the whole text to be searched.
      if (within && !within(kjv[i])) continue;
      std::vector<std::string> words = Words(kjv[i].text);
      bool all = true;
      // Every pattern must hold in the verse, in any order and place; only the words within one
      // pattern have to follow one another.
      for (const auto& phrase : phrases) all = all && HoldsPhrase(words, phrase);
      if (all) verses.push_back(static_cast<int>(i + 1));
    }
    return verses;
  }

  static TempDir* tmp;
  static std::string lib, kjvDb, webDb;
  static std::vector<TsvVerse> kjv, web;
  static std::vector<std::string> books;  // in the TSV's order
};

TempDir* CorporaReader::tmp = nullptr;
std::string CorporaReader::lib, CorporaReader::kjvDb, CorporaReader::webDb;
std::vector<TsvVerse> CorporaReader::kjv, CorporaReader::web;
std::vector<std::string> CorporaReader::books;

TEST_F(CorporaReader, EveryFormOfRefReadsTheTsvsLines) {
  auto in = [](const char* book, int chapter, int from, int to) {
    // Captures by value because the outer parameters are gone once the lambda is returned. The
    // book is a pointer, which is fine for the string literals passed here.
    return [=](const TsvVerse& v) { return v.book == book && v.chapter == chapter && v.verse >= from && v.verse <= to; };
  };
  auto bookRange = [](int first, int last) {
    return [=](const TsvVerse& v) {
      int b = BookIndex(v.book);
      return b >= first && b <= last;
    };
  };
  // Joins several conditions into one that holds if some part does, for passages that aren't a
  // single run, such as John 3:16,18.
  auto any = [](std::vector<std::function<bool(const TsvVerse&)>> parts) {
    return [=](const TsvVerse& v) {
      for (const auto& p : parts) {
        if (p(v)) return true;
      }
      return false;
    };
  };
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const TsvVerse&)> keep;
  };
  const int matthew = BookIndex("Matthew"), john = BookIndex("John");
  // Fixes the numbers used in the table: with Matthew at 39, books 0 to 38 are the Old Testament
  // and 39 to 65 the New.
  ASSERT_EQ(matthew, 39);
  // A last verse of 999 stands for the end of the chapter. "Gen 1:1-2:3" is therefore all of
  // chapter 1 and three verses of chapter 2. Jude has one chapter, so "Jude 3" means its third
  // verse, and a "1" in front of John belongs to the book's name and is not verse 1.
  const std::vector<Case> cases = {
      {{"John", "3:16"}, in("John", 3, 16, 16)},
      {{"John 3:16"}, in("John", 3, 16, 16)},
      {{"jn", "3.16"}, in("John", 3, 16, 16)},
      {{"John", "3:16-18"}, in("John", 3, 16, 18)},
      {{"John", "3:16,18"}, any({in("John", 3, 16, 16), in("John", 3, 18, 18)})},
      {{"John", "3"}, in("John", 3, 1, 999)},
      {{"Ps", "119"}, in("Psalms", 119, 1, 999)},
      {{"Psalm", "23"}, in("Psalms", 23, 1, 999)},
      {{"Gen", "1:1-2:3"}, any({in("Genesis", 1, 1, 999), in("Genesis", 2, 1, 3)})},
      {{"Jude"}, [](const TsvVerse& v) { return v.book == "Jude"; }},
      {{"Jude", "3"}, in("Jude", 1, 3, 3)},
      {{"1", "John"}, [](const TsvVerse& v) { return v.book == "1 John"; }},
      {{"Matt-John"}, bookRange(matthew, john)},
      {{"OT"}, bookRange(0, 38)},
      {{"NT"}, bookRange(39, 65)},
      {{"Song", "of", "Solomon", "2:1"}, in("Song of Solomon", 2, 1, 1)},
      {{"26137-26139"}, in("John", 3, 16, 18)},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kjvDb, "read"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Query(args);
    std::string want = ReadLines(c.keep);
    // An empty expectation would mean a mistake in the table, such as a misspelt book, and must
    // not pass for a match.
    ASSERT_FALSE(want.empty()) << testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0) << testing::PrintToString(c.args) << r.err;
    // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both texts in full, and
    // those of a whole testament are very long.
    EXPECT_TRUE(r.out == want) << testing::PrintToString(c.args) << "\n got " << r.out.substr(0, 300) << "\nwant "
                               << want.substr(0, 300);
  }
  // Two REFs one after the other, without quotes, in the order given.
  Result two = Query({kjvDb, "read", "John", "3:16", "1", "John", "4:8"});
  // Each group is built on its own and joined, so the order of the arguments is part of the check.
  EXPECT_EQ(two.out, ReadLines(in("John", 3, 16, 16)) + ReadLines(in("1 John", 4, 8, 8)));
  // Plain verse numbers on a database without the canon.
  Result plain = Query({webDb, "read", "26137-26138"});
  // The text command puts a blank in front of the verse; OneBlank takes it off before the number
  // is set there.
  EXPECT_EQ(plain.out, "26137 " + OneBlank(Lines(Query({webDb, "text", "26137"}).out)[0]) + "\n26138 " +
                           OneBlank(Lines(Query({webDb, "text", "26138"}).out)[0]) + "\n");
}

TEST_F(CorporaReader, RefErrorsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"John", "3:99"}, "olbquery: John 3 has no verse 99 (it has 36)\n"},
      {{"Hezekiah", "3"}, "olbquery: no book of the Bible is called Hezekiah\n"},
      {{"John", "3:18-16"}, "olbquery: the range John 3:18-16 runs backwards\n"},
      {{"John-Matt"}, "olbquery: the range John-Matt runs backwards\n"},
      {{"Ps", "151"}, "olbquery: Psalms has no chapter 151 (it has 150)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kjvDb, "read"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Run as a program and compared in full, so the "olbquery: " in front, the line end and the
    // absence of any other message are all checked.
    ProgramResult r = RunProgram(ProgramPath("olbquery"), args);
    EXPECT_EQ(r.exitCode, 1) << testing::PrintToString(c.args);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, c.message);
  }
}

TEST_F(CorporaReader, PhrasesPrefixesSuffixesAndSubstringsAgainstAScanOfTheWords) {
  const std::vector<std::vector<std::string>> cases = {
      {"in the beginning"}, {"in the begin*"}, {"the LORD thy God"}, {"*ness"}, {"*s"}, {"begin*"},
      {"*light*"},          {"God's"},         {"faith", "hope"},    {"*ness", "light"}, {"and it came to pass"},
      {"verily verily"},    {"lord's"},
  };
  for (const auto& patterns : cases) {
    std::vector<std::string> args = {kjvDb, "find"};
    args.insert(args.end(), patterns.begin(), patterns.end());
    // Worked out from kjv.tsv by this file's own scan and not by olbquery, so that the two ways of
    // searching check each other.
    std::vector<int> want = KjvVersesHolding(patterns);
    Result r = Query(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<int> got = VerseNumbers(r.out);
    // The sizes are compared first because they make a readable failure; the comparison below says
    // only that the lists differ.
    EXPECT_EQ(got.size(), want.size()) << testing::PrintToString(patterns);
    EXPECT_TRUE(got == want) << testing::PrintToString(patterns);
    // Position 2 is just after "find", so the option stands before the patterns, which stay as
    // they were.
    args.insert(args.begin() + 2, "--count");
    EXPECT_EQ(Query(args).out, std::to_string(want.size()) + " verses\n") << testing::PrintToString(patterns);
  }
  // The true suffix: darkness counts for *s.
  std::vector<int> darkness = KjvVersesHolding({"darkness"});
  std::vector<int> suffix = VerseNumbers(Query({kjvDb, "find", "*s"}).out);
  // std::includes needs both lists sorted. The scan gives rising verse numbers, and so must find.
  EXPECT_TRUE(std::includes(suffix.begin(), suffix.end(), darkness.begin(), darkness.end()));
  // Guards the check above, which would hold without meaning if the scan had found no verse.
  EXPECT_GT(darkness.size(), 100u);
}

TEST_F(CorporaReader, FindWithinPassages) {
  const int matthew = BookIndex("Matthew"), john = BookIndex("John"), acts = BookIndex("Acts");
  std::vector<int> want = KjvVersesHolding({"love"}, [&](const TsvVerse& v) {
    int b = BookIndex(v.book);
    // The same passages as the two --in options below: the run from Matthew to John, and Acts
    // added to it.
    return (b >= matthew && b <= john) || b == acts;
  });
  ASSERT_GT(want.size(), 30u);
  Result r = Query({kjvDb, "find", "--in", "Matt-John", "--in", "Acts", "love"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(VerseNumbers(r.out) == want);
  std::vector<int> chapter = KjvVersesHolding({"loved"}, [](const TsvVerse& v) { return v.book == "John" && v.chapter == 3; });
  Result text = Query({kjvDb, "find", "--text", "--in", "John 3", "loved"});
  std::string wantText;
  for (int v : chapter) {
    const TsvVerse& t = kjv[static_cast<std::size_t>(v - 1)];
    // On a database numbered as the canon, a --text line has the verse number, the reference and
    // the text; the small database's lines have no reference.
    wantText += std::to_string(v) + " " + t.book + " " + std::to_string(t.chapter) + ":" + std::to_string(t.verse) +
                " " + OneBlank(t.text) + "\n";
  }
  wantText += std::to_string(chapter.size()) + " verses\n";
  EXPECT_EQ(text.out, wantText);
}

// H and G numbers against the tags of web-strongs.tsv: H n is the list of
// the Old Testament verses tagged {Hn}, G n of the New Testament's {Gn}.
TEST_F(CorporaReader, StrongsNumbersAgainstTheTags) {
  const std::size_t secondSection = 23146;  // the first verse of Matthew, line 23146
  // These two lines make sure that the boundary fits the WEB's own numbering: verse 23146 is at
  // index 23145 and the verse before it is still Malachi.
  ASSERT_EQ(web[secondSection - 1].book, "Matthew");
  ASSERT_EQ(web[secondSection - 2].book, "Malachi");
  auto tagged = [&](const std::string& tag, bool firstSection) {
    std::vector<int> verses;
    for (std::size_t i = 0; i < web.size(); ++i) {
      bool inFirst = i + 1 < secondSection;
      if (inFirst != firstSection) continue;
      // The closing brace is part of what is searched for, so H43 doesn't match {H430}. A verse is
      // entered once, however often it has the tag.
      if (web[i].text.find("{" + tag + "}") != std::string::npos) verses.push_back(static_cast<int>(i + 1));
    }
    return verses;
  };
  // The words of a WEB verse, its tags taken out.
  auto wordsOf = [&](std::size_t i) {
    std::string text;
    bool inTag = false;
    for (char c : web[i].text) {
      // The order of the three tests matters: inTag is set before the character is added and
      // cleared after it, so neither brace gets into the text. Left in, a tag such as {G26} would
      // add the word "g".
      if (c == '{') inTag = true;
      if (!inTag) text += c;
      if (c == '}') inTag = false;
    }
    return Words(text);
  };
  // The flag says which section to scan: true for the Old Testament's H numbers, false for the New
  // Testament's G numbers.
  for (const auto& number : std::vector<std::pair<std::string, bool>>{{"H430", true}, {"G26", false},
                                                                      {"G2316", false}, {"H7225", true}}) {
    std::vector<int> want = tagged(number.first, number.second);
    ASSERT_FALSE(want.empty()) << number.first;
    EXPECT_TRUE(VerseNumbers(Query({webDb, "find", number.first}).out) == want) << number.first;
    // find and number take the same H and G forms, in capitals or small letters, and must give the
    // same list.
    EXPECT_TRUE(VerseNumbers(Query({webDb, "number", number.first}).out) == want) << number.first;
    std::string lower = number.first;
    lower[0] = static_cast<char>(lower[0] | 0x20);
    EXPECT_TRUE(VerseNumbers(Query({webDb, "number", lower}).out) == want) << lower;
  }
  std::vector<int> g26 = tagged("G26", false);
  std::vector<int> want;
  for (int v : g26) {
    std::vector<std::string> words = wordsOf(static_cast<std::size_t>(v - 1));
    // The word and the number only have to be in the same verse; the number need not be attached
    // to that word.
    if (std::find(words.begin(), words.end(), "love") != words.end()) want.push_back(v);
  }
  ASSERT_GT(want.size(), 50u);
  Result r = Query({webDb, "find", "love", "G26"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(VerseNumbers(r.out) == want);
  Result bad = Query({webDb, "number", "X26"});
  // A letter other than H or G makes a wrong argument, status 2, and not an empty result.
  EXPECT_EQ(bad.status, 2);
}

TEST_F(CorporaReader, JsonLinesCarryTheTsvsReferencesAndText) {
  std::vector<JsonValue> read = JsonLines(Query({"--json", kjvDb, "read", "John", "3:16-18"}).out);
  ASSERT_EQ(read.size(), 3u);
  for (std::size_t i = 0; i < read.size(); ++i) {
    // Verse 26137, John 3:16, is at index 26136, as the vector counts from 0.
    const TsvVerse& t = kjv[26136 + i];
    EXPECT_EQ(read[i].Keys(), (std::vector<std::string>{"verse", "ref", "text"}));
    EXPECT_EQ(read[i].Find("verse")->numberText, std::to_string(26137 + i));
    EXPECT_EQ(read[i].Find("ref")->text, "John 3:" + std::to_string(t.verse));
    EXPECT_EQ(read[i].Find("text")->text, OneBlank(t.text));
  }
  std::vector<JsonValue> exported = JsonLines(Query({"--json", kjvDb, "export"}).out);
  ASSERT_EQ(exported.size(), kjv.size());
  int wrong = 0;
  for (std::size_t i = 0; i < kjv.size() && wrong < 5; ++i) {
    const JsonValue& e = exported[i];
    const TsvVerse& t = kjv[i];
    // The keys are compared first, and && stops there if they differ. Only after that is each Find
    // known to return an object that can be read.
    bool same = e.Keys() == std::vector<std::string>{"verse", "ref", "book", "chapter", "verse_in_chapter", "text"} &&
                e.Find("verse")->number == static_cast<double>(i + 1) && e.Find("book")->text == t.book &&
                e.Find("chapter")->number == t.chapter && e.Find("verse_in_chapter")->number == t.verse &&
                e.Find("ref")->text == t.book + " " + std::to_string(t.chapter) + ":" + std::to_string(t.verse) &&
                e.Find("text")->text == OneBlank(t.text);
    if (!same) {
      // Counted so that the loop ends after five bad verses; one fault in the export could
      // otherwise give 31102 messages.
      ++wrong;
      ADD_FAILURE() << "verse " << i + 1 << ": " << Lines(Query({"--json", kjvDb, "read", std::to_string(i + 1)}).out)[0];
    }
  }
  // The WEB is not the canon: no references, its curly quotes as UTF-8.
  std::vector<JsonValue> web3 = JsonLines(Query({"--json", webDb, "read", "3"}).out);
  ASSERT_EQ(web3.size(), 1u);
  EXPECT_EQ(web3[0].Keys(), (std::vector<std::string>{"verse", "text"}));
  // The expected bytes are the opening curly quote in UTF-8 followed by "Let"; the escape ends
  // before the L, which is no hexadecimal digit.
  EXPECT_NE(web3[0].Find("text")->text.find("\xE2\x80\x9CLet"), std::string::npos) << web3[0].Find("text")->text;
  std::vector<JsonValue> numbers = JsonLines(Query({"--json", webDb, "number", "G26"}).out);
  EXPECT_GT(numbers.size(), 100u);
  std::vector<JsonValue> xref = JsonLines(Query({"--json", kjvDb, "xref", "Gen 1:1"}).out);
  for (const JsonValue& x : xref) EXPECT_EQ(x.Keys(), (std::vector<std::string>{"verse", "ref"}));
}

// OLB_PATH with the KJV (the canon, its word index by tallygen), a small
// database (with an index that does not fit) and the WEB (without an
// index): names in any case, and --list.
TEST_F(CorporaReader, DatabasesByNameAndTheList) {
  // lib holds the three databases as directories KJV, Small and WEB, so "kjv" below is found only
  // if the lookup ignores case.
  ScopedEnvironmentVariable path("OLB_PATH", lib);
  ProgramResult r = RunProgram(ProgramPath("olbquery"), {"kjv", "read", "John", "3:16"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.output, ReadLines([](const TsvVerse& v) { return v.book == "John" && v.chapter == 3 && v.verse == 16; }));
  ProgramResult list = RunProgram(ProgramPath("olbquery"), {"--list"});
  EXPECT_EQ(list.exitCode, 0) << list.errors;
  std::vector<std::string> lines = Lines(list.output);
  ASSERT_EQ(lines.size(), 4u) << list.output;
  auto columns = [](const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
  };
  // KJV, Small, WEB in name order; CXREF beside them counts for all; the
  // number token of Small's verse 1 is a numbered list.
  EXPECT_EQ(columns(lines[1]),
            (std::vector<std::string>{"KJV", "test", "db", "1", "31102", "yes", "fits", "yes", "no"}));
  // Here "does not fit" takes three entries, so this row has eleven words where the other two have
  // nine.
  EXPECT_EQ(columns(lines[2]),
            (std::vector<std::string>{"Small", "test", "db", "1", "3", "no", "does", "not", "fit", "yes", "yes"}));
  EXPECT_EQ(columns(lines[3]),
            (std::vector<std::string>{"WEB", "test", "db", "1", "31104", "no", "none", "yes", "yes"}));
  std::vector<JsonValue> objects = JsonLines(RunProgram(ProgramPath("olbquery"), {"--json", "--list"}).output);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_TRUE(objects[0].Find("canon")->boolean);
  // JSON keeps the same wording in one string. The three states seen in these tests are "fits",
  // "does not fit" and "none".
  EXPECT_EQ(objects[1].Find("index")->text, "does not fit");
  EXPECT_EQ(objects[2].Find("index")->text, "none");
  // Two verses more than the canon's 31102, which is why the WEB is numbered by line and shows no
  // for the canon.
  EXPECT_EQ(objects[2].Find("verses")->number, 31104);
}

}  // namespace
