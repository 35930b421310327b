// olbmake end to end: a TSV of verses in, a database directory out that the
// library opens.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/directories.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "tests/support/run_program.h"
#include "tests/support/system_facilities.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ProgramPath;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

// The second line ends in CR LF and the others in LF, so both line ends are read. "God" stands in
// the first and third verse, which gives the test below a list of two verses with a gap.
const char kVerses[] =
    "Genesis\t1\t1\tIn the beginning God created the heaven and the earth.\n"
    "Genesis\t1\t2\tAnd the earth was without form, and void.\r\n"
    "Psalms\t3\t2\tMany there be which say of my soul, There is no help for him in God. Selah.\n";

// Both passes build into the same directory, so the second also replaces a database that is
// already there. The same checks follow each, as the layout options may change how the files are
// laid out but not what the library reads.
TEST(OlbmakeTest, BuildsADatabaseTheLibraryReads) {
  TempDir dir;
  WriteFile(dir / "verses.tsv", kVerses);
  testsupport::MakeDirectories(dir / "db");
  // By line: verse n is line n.
  for (const char* layout :
       {"--by-line", "--by-line --xrefndx 7 --whole --lower-case-names --lists plain --textndx 35"}) {
    SCOPED_TRACE(layout);
    std::vector<std::string> args;
    std::string options = layout;
    // Cuts the options at each blank. After the last one space is options.size(), so at moves past
    // the end and the loop stops: "--by-line" is 9 long, which makes space 9 and at 10.
    for (std::size_t at = 0; at < options.size();) {
      std::size_t space = options.find(' ', at);
      if (space == std::string::npos) space = options.size();
      args.push_back(options.substr(at, space - at));
      at = space + 1;
    }
    args.push_back(dir / "verses.tsv");
    args.push_back(dir / "db");
    testsupport::ProgramResult result = RunProgram(ProgramPath("olbmake"), args);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("wrote 3 verses"), std::string::npos) << result.output;

    // Drops what the pass before left open, so that the directory is opened afresh and its
    // database is the one at index 0.
    olb::ResetDatabases();
    ASSERT_EQ(olb::OpenDatabase(dir / "db"), 1);
    olb::SelectDatabase(0, 1);
    // With --by-line the last verse is the last line. Numbered by reference, the same three lines
    // would give the 31102 verses of the canon.
    EXPECT_EQ(olb::currentDatabase->lastVerse(), 3);
    std::uint8_t found = 0;
    std::uint16_t god = olb::FindWord("God", &found);
    EXPECT_EQ(found, 1);
    std::vector<std::uint16_t> list(olb::kVerseListElements);
    // xrefLength and xrefOffset are those of the word FindWord looked up last, so no other lookup
    // may come between the two calls. The list holds its count first, then the verse numbers: 2,
    // 1, 3.
    olb::ReadVerseList(olb::kXrefSlot, olb::currentDatabase->xrefLength, list.data(), olb::currentDatabase->xrefOffset);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[1], 1);
    EXPECT_EQ(list[2], 3);
    std::vector<std::uint16_t> tokens;
    olb::ReadFilteredVerse(1, tokens, 7, 7, 0, 0);
    ASSERT_GE(tokens.size(), 7u);  // count, 1 In, the, beginning, 1 God, ...
    EXPECT_EQ(tokens[5], 1);    // the capital-first token
    EXPECT_EQ(tokens[6], god);  // before "god"
    // The last token is the full stop. Its text is a blank that marks an attachment, a second
    // blank that ends the piece, and then the character to print.
    olb::TokenToText(tokens.back());
    EXPECT_STREQ(olb::currentDatabase->wordText, "  .");  // attached, then a blank
    olb::ResetDatabases();
  }
}

// The text is the fourth field even when a field before it is empty, and a
// number that no token can hold is refused, not wrapped.
TEST(OlbmakeTest, FieldsAndNumbers) {
  TempDir dir;
  // The line begins with a tab, so the book is empty. A reader that skipped empty fields would
  // take the wrong field for the text.
  WriteFile(dir / "empty.tsv", "\t1\t1\tIn the beginning\n");
  WriteFile(dir / "large.tsv", "Genesis\t1\t1\tword <70000> word\n");
  testsupport::MakeDirectories(dir / "db");
  testsupport::ProgramResult result = RunProgram(ProgramPath("olbmake"), {dir / "empty.tsv", dir / "db"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  olb::ResetDatabases();
  ASSERT_EQ(olb::OpenDatabase(dir / "db"), 1);
  olb::SelectDatabase(0, 1);
  std::vector<std::uint16_t> tokens;
  // Reads the text back as verse 1, though the line names no book and --by-line was not given.
  olb::ReadFilteredVerse(1, tokens, 7, 7, 0, 1);
  ASSERT_EQ(tokens.size(), 5u);  // the count, the capital-first token, "in", "the", "beginning"
  EXPECT_EQ(tokens[1], 1);
  olb::TokenToText(tokens[2]);
  EXPECT_STREQ(olb::currentDatabase->wordText, "in");
  olb::ResetDatabases();
  // Tokens are 16 bits wide, so 70000 would wrap to 4464 and pass for another token. The run must
  // fail instead, and name the file and the line.
  result = RunProgram(ProgramPath("olbmake"), {dir / "large.tsv", dir / "db"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errors.find("large.tsv:1: cannot encode the verse text: <70000> is not a number"),
            std::string::npos)
      << result.errors;
}

// --numbers reads Strong's tags into XREFNDXS.DAT and keeps them in the
// text as number tokens, shown only when numbers are asked for; Hebrew
// numbers belong to the first section, Greek ones to the second, whether the
// verses are numbered by reference or by line.
TEST(OlbmakeTest, NumbersFromTags) {
  TempDir dir;
  WriteFile(dir / "tagged.tsv",
            "Genesis\t1\t1\tIn {H430} the beginning {H7225}, God {H430}.\n"
            "Matthew\t1\t1\tGod {G2316}.\n");
  testsupport::MakeDirectories(dir / "db");
  // One way of numbering per case. By reference, Matthew 1:1 is verse 23146 of the canon; by line
  // it is verse 2.
  struct Case {
    std::vector<std::string> options;
    std::uint16_t genesis;  // the verse numbers of the two lines
    std::uint16_t matthew;
  };
  for (const Case& c : {Case{{"--numbers"}, 1, 23146}, Case{{"--numbers", "--by-line"}, 1, 2}}) {
    SCOPED_TRACE(c.options.size());
    std::vector<std::string> args = c.options;
    args.push_back(dir / "tagged.tsv");
    args.push_back(dir / "db");
    testsupport::ProgramResult result = RunProgram(ProgramPath("olbmake"), args);
    ASSERT_EQ(result.exitCode, 0) << result.output << result.errors;
    olb::ResetDatabases();
    ASSERT_EQ(olb::OpenDatabase(dir / "db"), 1);
    olb::SelectDatabase(0, 1);
    // The second section starts at the Matthew verse in both cases, so the start has to come from
    // the book and not from a fixed verse number.
    EXPECT_EQ(olb::currentDatabase->secondSectionStart(), c.matthew);
    std::vector<std::uint16_t> list(olb::kVerseListElements);
    for (std::uint16_t n : {std::uint16_t{430}, std::uint16_t{7225}, std::uint16_t{2316}}) {
      std::uint32_t offset = 0;
      // Number lists are found by the number itself through kXrefndxsSlot, but the list is then
      // read from kXrefSlot, as the list of a word is.
      std::uint16_t length = olb::LocateItem(n, olb::kXrefndxsSlot, &offset);
      olb::ReadVerseList(olb::kXrefSlot, length, list.data(), offset);
      // 430 is tagged twice in the Genesis verse, yet its list holds that verse once.
      ASSERT_EQ(list[0], 1) << n;
      EXPECT_EQ(list[1], n == 2316 ? c.matthew : c.genesis) << n;
    }
    std::uint8_t found = 0;
    olb::FindWord("H", &found);
    EXPECT_EQ(found, 0);  // the tags are not words of the text
    std::string text;
    // The fourth argument decides whether number tokens are shown. The comma follows <7225> here
    // and moves up to "beginning" when the numbers are left out below.
    olb::GetVerseText(text, c.genesis, 7, 1, 0);
    EXPECT_EQ(text, " In <430> the beginning <7225>, God <430>.");
    olb::GetVerseText(text, c.genesis, 7, 0, 0);
    EXPECT_EQ(text, " In the beginning, God.");
    olb::GetVerseText(text, c.matthew, 7, 1, 0);
    EXPECT_EQ(text, " God <2316>.");
    olb::ResetDatabases();
  }
}

TEST(OlbmakeTest, UsageAndErrors) {
  TempDir dir;
  WriteFile(dir / "verses.tsv", kVerses);
  // One tab makes two fields where four are needed.
  WriteFile(dir / "bad.tsv", "Genesis\t1 no tabs here\n");
  // The word has 34 letters. The message shows it in lower case.
  WriteFile(dir / "long.tsv", "Genesis\t1\t1\tAntidisestablishmentarianismically long\n");
  std::string many;
  // One line more than the limit of 32767. All lines give the same reference to a book "B", but
  // the error expected is the one about the count.
  for (int v = 0; v < 32768; ++v) many += "B\t1\t1\tword\n";
  WriteFile(dir / "many.tsv", many);
  // "Gen" and "Genesis" are the same book, so repeats must be found by the verse meant and not by
  // the spelling. The message quotes the second line's own spelling.
  WriteFile(dir / "twice.tsv", "Genesis\t1\t1\tIn the beginning\nGen\t1\t1\tagain\n");
  WriteFile(dir / "past.tsv", "Book\tChapter\tVerse\tText\nJohn\t3\t16\tFor God\nJohn\t3\t99\tnot there\n");
  WriteFile(dir / "nobook.tsv", "John\t3\t16\tFor God\nHezekiah\t1\t1\tnot there\n");
  testsupport::MakeDirectories(dir / "db");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // on standard error, or on standard output when the run succeeds
  };
  // Exit status 2 is for a command line that is refused as such, 1 for a run that fails on its
  // input, its output directory or a --textndx number outside the set. Of the --id cases, one has
  // a part of 8 bytes, one has four parts, the Cyrillic one has 6 letters but 12 bytes in UTF-8,
  // and one has parts that fit but 17 bytes in all. The run that writes a database must stay last
  // for the check of the directory after the loop.
  const Case cases[] = {
      {{"--help"}, 0, "usage: olbmake"},
      {{"-h"}, 0, "Exit status: 0"},
      {{}, 2, "usage: olbmake"},
      {{dir / "verses.tsv"}, 2, "usage: olbmake"},
      {{"--textndx", "x", dir / "verses.tsv", dir / "db"}, 2, "needs a number"},
      {{"--bogus", dir / "verses.tsv", dir / "db"}, 2, "unknown option --bogus"},
      {{"--textndx", "40", dir / "verses.tsv", dir / "db"}, 1, "35, 51 or 67"},
      {{dir / "verses.tsv", dir / "missing"}, 1, "the directory " + dir / "missing" + " does not exist"},
      {{dir / "verses.tsv", dir / "verses.tsv"}, 1, "verses.tsv is not a directory"},
      {{dir / "absent.tsv", dir / "db"},
       1,
       "cannot read " + dir / "absent.tsv" + ": " + testsupport::SystemReason(testsupport::SystemFailure::kNoSuchFile)},
      {{dir / "db", dir / "db"}, 1, "cannot read " + dir / "db" + ": Is a directory"},
      {{dir / "bad.tsv", dir / "db"}, 1, "bad.tsv:1: expected book, chapter, verse and text"},
      {{dir / "long.tsv", dir / "db"}, 1, "word 'antidisestablishmentarianismically' is longer than 31 characters"},
      {{dir / "many.tsv", dir / "db"}, 1, "many.tsv:32768: more than 32767 verses"},
      {{dir / "twice.tsv", dir / "db"}, 1, "twice.tsv:2: Gen 1:1 is given twice (first on line 1)"},
      {{dir / "past.tsv", dir / "db"}, 1, "past.tsv:3: John 3:99 is not a verse of the canon (John 3 has 36 verses)"},
      {{dir / "nobook.tsv", dir / "db"}, 1, "nobook.tsv:2: 'Hezekiah 1:1': no book of the Bible is called 'Hezekiah'"},
      {{"--id", "ABCDEFGH", dir / "verses.tsv", dir / "db"}, 2, "--id 'ABCDEFGH' does not fit ID.DAT: up to three"},
      {{"--id", "A-B-C-D", dir / "verses.tsv", dir / "db"}, 2, "--id 'A-B-C-D' does not fit ID.DAT"},
      {{"--id", "Библия", dir / "verses.tsv", dir / "db"}, 2, "at most 7 bytes"},
      {{"--id", "ABCDEFG-HIJKLMN-O", dir / "verses.tsv", dir / "db"}, 2, "16 bytes in all"},
      {{"--id", "AB\r\nC", dir / "verses.tsv", dir / "db"}, 2, "without line ends"},
      {{"--textndx", "35", dir / "verses.tsv", dir / "db"}, 0, "wrote 31102 verses"},
  };
  for (const Case& c : cases) {
    testsupport::ProgramResult result = RunProgram(ProgramPath("olbmake"), c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
    const std::string& where = c.exitCode == 0 ? result.output : result.errors;
    EXPECT_NE(where.find(c.message), std::string::npos) << result.output << result.errors;
    // Standard output stays empty on a failure, so a script that reads it never takes an error for
    // a result.
    if (c.exitCode != 0) {
      EXPECT_EQ(result.output, "") << c.message;
    }
  }
  // The refused runs left nothing in the directory, the last one a whole
  // database.
  std::vector<std::string> files = platform::ListDirectory(dir / "db");
  // Sorted, so the comparison does not depend on the order in which the system lists a directory.
  // A temporary file left behind by any of the runs would show up as an extra name.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"ID.DAT", "TEXT.DAT", "TEXTNDX.DAT", "TOKENS.DAT", "VERSION.DAT",
                                             "XREF.DAT", "XREFNDX.DAT", "XREFNDXS.DAT"}));
}

// An --id that fits ID.DAT is read back whole: three parts of 7.
TEST(OlbmakeTest, AnIdThatFitsIsKeptWhole) {
  TempDir dir;
  WriteFile(dir / "verses.tsv", kVerses);
  testsupport::MakeDirectories(dir / "db");
  // Covers two parts, three parts with "_" as one of the separators, no text at all, and a single
  // part.
  for (const char* id : {"ABCDEFG-HIJKLMN", "A_B-CDEFGHI", "", "KJV"}) {
    SCOPED_TRACE(id);
    testsupport::ProgramResult result = RunProgram(ProgramPath("olbmake"), {"--id", id, dir / "verses.tsv", dir / "db"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // The file keeps the id as it was given, "_" included, and ends it with CR LF.
    EXPECT_EQ(testsupport::ReadFile(dir / "db/ID.DAT"), std::string(id) + "\r\n");
    olb::ResetDatabases();
    ASSERT_EQ(olb::OpenDatabase(dir / "db"), 1);
    std::string parts = std::string(olb::databaseTable[0]->idParts[0]) + "-" + olb::databaseTable[0]->idParts[1] +
                        "-" + olb::databaseTable[0]->idParts[2];
    // Builds the parts joined by "-" as the library should split them: "_" counts as a separator,
    // and missing parts are empty. "A_B-CDEFGHI" becomes "A-B-CDEFGHI", and "KJV" becomes "KJV--".
    std::string want = id;
    for (char& c : want) c = c == '_' ? '-' : c;
    while (std::count(want.begin(), want.end(), '-') < 2) want += "-";
    EXPECT_EQ(parts, want);
    olb::ResetDatabases();
  }
}

// Two lines that name books make a database of the canon's verses, the
// others empty and named in a note, on which references work.
TEST(OlbmakeTest, TwoLinesMakeTheCanonsVerses) {
  TempDir dir;
  WriteFile(dir / "two.tsv", "Genesis\t1\t1\tIn the beginning God created the heaven and the earth.\n"
                             "John\t11\t35\tJesus wept.\n");
  testsupport::MakeDirectories(dir / "db");
  testsupport::ProgramResult made = RunProgram(ProgramPath("olbmake"), {dir / "two.tsv", dir / "db"});
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  // The ten words are the different ones: eight in Genesis 1:1, where "the" counts once, and two
  // in John 11:35.
  EXPECT_EQ(made.output, "olbmake: wrote 31102 verses and 10 words to " + dir / "db" + "\n");
  // 31102 less the two given leaves 31100. The note names the first five and goes to standard
  // error, although the run succeeds.
  EXPECT_EQ(made.errors,
            "olbmake: 31100 verses of the canon have no text: Genesis 1:2, Genesis 1:3, Genesis 1:4, Genesis 1:5, "
            "Genesis 1:6, ...\n");
  struct Ask {
    std::vector<std::string> args;
    std::string output;
  };
  // A verse can be asked for by book name, by abbreviation or by its number in the canon. A verse
  // without text prints as an empty line, not as an error.
  const Ask asks[] = {
      {{"text", "John 11:35"}, " Jesus wept.\n"},
      {{"text", "Jn 11:35"}, " Jesus wept.\n"},
      {{"text", "1"}, " In the beginning God created the heaven and the earth.\n"},
      {{"text", "Genesis 1:2"}, "\n"},
      {{"find", "wept"}, "26559 John 11:35\n1 verses\n"},
  };
  for (const Ask& ask : asks) {
    // olbquery takes the database directory first, then the command and its argument.
    std::vector<std::string> args = {dir / "db"};
    args.insert(args.end(), ask.args.begin(), ask.args.end());
    testsupport::ProgramResult query = RunProgram(ProgramPath("olbquery"), args);
    EXPECT_EQ(query.exitCode, 0) << query.errors;
    EXPECT_EQ(query.output, ask.output) << ask.args[1];
  }
}

TEST(OlbmakeTest, Version) {
  testsupport::ProgramResult result = RunProgram(ProgramPath("olbmake"), {"--version"});
  EXPECT_EQ(result.exitCode, 0);
  // Compared with the platform's own version line, so a new version needs no change here.
  EXPECT_EQ(result.output, platform::VersionLine("olbmake"));
  EXPECT_EQ(result.errors, "");
}

// A file that cannot be written ends the run with the system's reason and
// leaves the database that was there, without temporary files.
// A write or a replacement that fails part way, in a real run, leaves the
// old database: a write past a limit on file sizes (as on a full disk), or
// the last file held open by a reader where that keeps it from being
// replaced (after the files before it were).
TEST(OlbmakeTest, FailedWriteLeavesTheOldDatabase) {
  // needs is what the system must offer for the case to run. held names a file of the database to
  // keep open during the run, and is empty when the case holds none.
  struct Case {
    const char* what;
    testsupport::Facility needs;
    long long fileSizeLimit;
    const char* held;
    const char* error;
  };
  const Case cases[] = {
      {"no file past 16 bytes", testsupport::Facility::kFileSizeLimit, 16, "", "cannot write "},
      {"the last file held open", testsupport::Facility::kHeldFiles, -1, "XREFNDXS.DAT", "cannot rename "},
  };
  int tried = 0;
  for (const Case& c : cases) {
    // A system that lacks the facility passes over the case. tried counts those that ran, so that
    // a test which checked nothing is reported as skipped and not as passed.
    if (testsupport::WhyMissing(c.needs) != nullptr) continue;
    SCOPED_TRACE(c.what);
    ++tried;
    TempDir dir;
    WriteFile(dir / "verses.tsv", kVerses);
    WriteFile(dir / "other.tsv", "Genesis\t1\t1\tSomething else entirely.\n");
    testsupport::MakeDirectories(dir / "db");
    // Builds the old database without any limit. The run under test then uses other.tsv, whose
    // text differs, so a replaced TEXT.DAT could not go unnoticed.
    ASSERT_EQ(RunProgram(ProgramPath("olbmake"), {dir / "verses.tsv", dir / "db"}).exitCode, 0);
    std::vector<std::string> files = platform::ListDirectory(dir / "db");
    std::string text = testsupport::ReadFile(dir / "db/TEXT.DAT");
    testsupport::RunSettings settings;
    settings.fileSizeLimit = c.fileSizeLimit;
    testsupport::ProgramResult result;
    {
      // The block keeps the file open for just the length of the run. When held is empty the path
      // is only the directory, and the check below does not ask for it to be open.
      testsupport::HeldOpenFile held(dir / "db/" + c.held);
      ASSERT_TRUE(std::string(c.held).empty() || held.Held());
      result = testsupport::RunProgramWith(ProgramPath("olbmake"), {dir / "other.tsv", dir / "db"}, settings);
    }
    // Tells a run that could not be set up from one in which olbmake itself failed with 1.
    ASSERT_NE(result.exitCode, testsupport::kCannotSetUp);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find(c.error + dir / "db/"), std::string::npos) << result.errors;
    // The error names the temporary file: new contents are written under that name first and
    // renamed over the old file afterwards.
    EXPECT_NE(result.errors.find(".olbmake-tmp"), std::string::npos) << result.errors;
    EXPECT_EQ(platform::ListDirectory(dir / "db"), files);
    // In the held case the files before the last have already been replaced, so the old contents
    // are here only if they were put back.
    EXPECT_EQ(testsupport::ReadFile(dir / "db/TEXT.DAT"), text);
  }
  if (tried == 0) GTEST_SKIP() << "this system can neither limit file sizes nor hold a file against its replacement";
}

// Whatever stands at a temporary file's name (left by a run that was
// killed, or anything else) is left alone: the next free name is taken.
TEST(OlbmakeTest, NameInTheWayOfATemporaryFileIsLeftAlone) {
  TempDir dir;
  WriteFile(dir / "verses.tsv", kVerses);
  WriteFile(dir / "other.tsv", "Genesis\t1\t1\tSomething else entirely.\n");
  testsupport::MakeDirectories(dir / "db");
  ASSERT_EQ(RunProgram(ProgramPath("olbmake"), {dir / "verses.tsv", dir / "db"}).exitCode, 0);
  std::vector<std::string> files = platform::ListDirectory(dir / "db");
  std::sort(files.begin(), files.end());
  const std::string oldText = testsupport::ReadFile(dir / "db/TEXT.DAT");
  // A directory stands in the way of one temporary name and a plain file in the way of another, as
  // each could be overwritten or removed in a different manner. The third name is that of a
  // backup.
  testsupport::MakeDirectories(dir / "db/XREFNDXS.DAT.olbmake-tmp");
  WriteFile(dir / "db/TEXT.DAT.olbmake-tmp", "left by a killed run");
  WriteFile(dir / "db/TEXT.DAT.olbmake-old", "a backup left by a killed run");
  testsupport::ProgramResult result = RunProgram(ProgramPath("olbmake"), {dir / "other.tsv", dir / "db"});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_TRUE(platform::IsDirectory(dir / "db/XREFNDXS.DAT.olbmake-tmp"));
  EXPECT_EQ(testsupport::ReadFile(dir / "db/TEXT.DAT.olbmake-tmp"), "left by a killed run");
  EXPECT_EQ(testsupport::ReadFile(dir / "db/TEXT.DAT.olbmake-old"), "a backup left by a killed run");
  // Takes away the three things put there by the test. What remains must be the names from before
  // the run, so any temporary or backup file of the run itself would show.
  platform::RemoveDirectory(dir / "db/XREFNDXS.DAT.olbmake-tmp");
  platform::DeleteFile(dir / "db/TEXT.DAT.olbmake-tmp");
  platform::DeleteFile(dir / "db/TEXT.DAT.olbmake-old");
  std::vector<std::string> after = platform::ListDirectory(dir / "db");
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, files);
  // Without this check a run that did nothing but exit with 0 would pass all the others.
  EXPECT_NE(testsupport::ReadFile(dir / "db/TEXT.DAT"), oldText) << "the database was not replaced";
}

}  // namespace
