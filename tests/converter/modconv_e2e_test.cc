// Runs the built modconv on module trees written by the fixture writer and
// compares the printed text and the pair's bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/converter/expected_pair.h"
#include "tests/support/run_program.h"
#include "tests/support/system_facilities.h"
#include "tests/support/temp_dir.h"
#include "tests/support/v6_module_writer.h"

namespace {

using expectedpair::Record;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::V6Layout;
using testsupport::V6ModuleWriter;
using testsupport::V6WriterOptions;

// Modconv() searches for this sentence and cuts the output right behind it, so the expected texts
// in the tests begin with what follows it, mostly a newline.
const std::string kIntro = "\nMODCONV.EXE converts Online Bible V6 text files to Vellumkeep's Format.";
// Follows each command line error directly. The tests compare it whole, so a changed tab, space or
// line break in the program's usage text fails CommandLineErrorsPrintUsage.
const std::string kUsage =
    "\nCorrect Syntax:\nMODCONV [olb path] [dest path] [file type] [Demo]\nWhere:\n"
    "[olb path] = Basic path for Online Bible files. Example: C:\\BIBLE\n"
    "[vk path] = Path for Vellumkeep files to be created. Example: C:\\VK\n"
    "[file type] = A number representing the type of file to convert.\n"
    "[Demo] = Limit files for demonstration purposes (See MODCONV.DOC)\n"
    "\t\t1 = Standard Heb/Grk Lexicon\n\t\t2 = Secondary Lexicon (not used at this time)\n"
    "\t\t3 = Treasury SK\n\t\t4 = Notes (Commentary)\n\t\t5 = Peoples NT\n"
    "\t\t6 = Standard Topics (not used at this time)\n\t\t7 = Secondary Topics (not used at this time)\n"
    "\t\t8 = Marginot Notes\n\t\t9 = Word Pictures NT\n"
    "Example for Full Standard Heb/Grk Lexicon: MODCONV C:\\BIBLE C:\\VK 1\nProgram Terminated.";
// Ends the text of a completed conversion. A run that stops on an error ends with its message
// instead, so a comparison that includes this also proves the run reached its end.
const std::string kFinished = "\n\aFinished!\n";

// What a test compares after one run of the program: how it ended and what it printed.
struct Outcome {
  int exitCode;
  std::string text;  // everything after the banner line
};

// Runs the program and splits off the banner. The version number is left unchecked, so a new
// version breaks no conversion test. ASSERT_ macros need a void function, hence the EXPECT_ checks
// and the explicit return.
Outcome Modconv(const std::vector<std::string>& args, const std::string& cwd = std::string()) {
  testsupport::ProgramResult r = testsupport::RunProgram(testsupport::ProgramPath("modconv"), args, cwd);
  EXPECT_EQ(r.output.rfind("MODCONV.EXE  Version ", 0), 0u) << r.output;
  std::size_t at = r.output.find(kIntro);
  EXPECT_NE(at, std::string::npos) << r.output;
  // Without this return, npos plus the length would wrap round to a small offset and substr would
  // cut at a meaningless place or throw. Returning the whole output lets the caller's comparison
  // show what was printed.
  if (at == std::string::npos) return {r.exitCode, r.output};
  return {r.exitCode, r.output.substr(at + kIntro.size())};
}

// Progress numbers of a loop, with notes printed after some of them.
std::string Progress(long from, long below, long base = 0, const std::map<long, std::string>& notes = {}) {
  std::string out;
  // One number per 50 offsets, `below` excluded: Progress(0, 150) gives 0, 50 and 100. With base
  // 8853, from 0 and below 5899, the numbers run from 8853 to 14703.
  for (long o = from; o < below; o += 50) {
    out += "\b\b\b\b\b\b\b\b" + std::to_string(base + o) + "...";
    // Notes are looked up by the printed number, base included, not by the offset within the loop.
    // A key that is not one of the printed numbers adds nothing, and its note is then missing from
    // the expected text.
    auto note = notes.find(base + o);
    if (note != notes.end()) out += note->second;
  }
  return out;
}

// The count is the one the program announces. A demonstration can lower it while the index keeps
// its full size, so it is passed apart from the n of ExpectPair.
std::string Start(const std::string& data, const std::string& index, int count) {
  return "\nInitializing Index: " + index + ", Please wait...\nProcessing " + data + " and " + index + ", " +
         std::to_string(count) + " records to process...\n";
}

// Takes the index entry, not the number in the source file: a second lexicon record 5 is reported
// as record# 4.
std::string Dup(long entry) {
  return "\n\aPossible Error! Two definitions for record# " + std::to_string(entry) + ". Second will be discarded.\n";
}

// Gives each test its own empty source and destination directories. The tests fill the first, run
// the program, and compare the pair that appears in the second.
class ModconvTest : public ::testing::Test {
 protected:
  // The member initializers have run by now, so both paths are set. The destination must exist
  // before a run, because the program reports a missing one as an error.
  ModconvTest() {
    testsupport::MakeDirectories(bible);
    testsupport::MakeDirectories(vk);
  }
  // Compares both files byte by byte. n is the size of the class, not the announced count: 14752
  // gives (14753 / 8 + 1) * 8 = 14760 entries of four bytes, 59040 in all. The records must be
  // listed in the order they are written, since the expected offsets are summed in that order.
  void ExpectPair(const std::string& data, const std::string& index, int n, const std::vector<Record>& records) {
    EXPECT_EQ(ReadFile(vk + "/" + data), expectedpair::Data(records));
    EXPECT_EQ(ReadFile(vk + "/" + index), expectedpair::Index(n, records));
  }

  // Must stay declared before the two paths, whose initializers use it. Members are initialized in
  // order of declaration.
  TempDir dir;
  std::string bible = dir / "bible";
  std::string vk = dir / "vk";
};

TEST_F(ModconvTest, CommandLineErrorsPrintUsage) {
  // Gives type 1 a module directory, so the case with the missing destination cannot fail for want
  // of a module instead.
  testsupport::MakeDirectories(bible + "/HEBREW.000");
  const std::string missing = dir / "nowhere";
  // The cases also pin the order of the checks. Two words are enough to get past the argument
  // check, and a missing source path is reported even when the file type is absent too. The
  // trailing backslash of the missing destination does not appear in the message.
  const struct {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{}, "\n\aError! Arguments Required." + kUsage},
      {{bible}, "\n\aError! Arguments Required." + kUsage},
      {{bible, vk}, "\n\aError! Invalid [file type], must be 1 thru 9" + kUsage},
      {{bible, vk, "0"}, "\n\aError! Invalid [file type], must be 1 thru 9" + kUsage},
      {{bible, vk, "10"}, "\n\aError! Invalid [file type], must be 1 thru 9" + kUsage},
      {{bible, vk, "x"}, "\n\aError! Invalid [file type], must be 1 thru 9" + kUsage},
      {{bible, missing + "\\", "1"}, "\n\aError! " + missing + " can't be accessed." + kUsage},
      {{missing, vk}, "\n\aError! " + missing + " can't be accessed." + kUsage},
  };
  for (const auto& c : cases) {
    // The first two cases have fewer than two words, so args[1] may not be read for them.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "few");
    Outcome r = Modconv(c.args);
    EXPECT_EQ(r.text, c.text);
    // Errors in the command line exit with 2. Errors found after it was accepted, such as a
    // missing module or existing output, exit with 1.
    EXPECT_EQ(r.exitCode, 2);
  }
  EXPECT_FALSE(testsupport::FileExists(vk + "/LEX.DAT"));
}

// The help names every argument, every file type with its pair, and the
// exit status, and points to no document.
TEST_F(ModconvTest, HelpAndVersionExitZero) {
  const std::string program = testsupport::ProgramPath("modconv");
  testsupport::ProgramResult help = testsupport::RunProgram(program, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // rfind with position 0 can match only at the start, so this tests a prefix. It also shows that
  // no banner comes before the help.
  EXPECT_EQ(help.output.rfind("Usage: modconv [olb path] [dest path] [file type] [Demo]\n", 0), 0u) << help.output;
  for (const char* text : {"  olb path ", "  dest path ", "  file type ", "  Demo ", "Exit status: 0",
                           "1  Standard Heb/Grk Lexicon  HEBREW, GREEK    LEX.DAT, LEX.NDX\n",
                           "2  Secondary Lexicon         2HEBREW, 2GREEK  LEX2.DAT, LEX2.NDX\n",
                           "3  Treasury SK               TSK              TSK.DAT, TSK.NDX\n",
                           "4  Notes (Commentary)        NOTES            COMMENT.VKC, COMMENT.NDX\n",
                           "5  Peoples NT                PNT              PNT.DAT, PNT.NDX\n",
                           "6  Standard Topics           TOPICS           TOPICS.DAT, TOPICS.NDX\n",
                           "7  Secondary Topics          2TOPICS          TOPICS2.DAT, TOPICS2.NDX\n",
                           "8  Marginot Notes            MARGINOT         MARGINOT.DAT, MARGINOT.NDX\n",
                           "9  Word Pictures NT          RWP              RWP.DAT, RWP.NDX\n"})
    EXPECT_NE(help.output.find(text), std::string::npos) << text;
  EXPECT_EQ(help.output.find(".DOC"), std::string::npos);
  // That phrase closes the usage text of an error. The help must not end like one.
  EXPECT_EQ(help.output.find("Program Terminated"), std::string::npos);
  EXPECT_EQ(help.output.back(), '\n');
  EXPECT_EQ(testsupport::RunProgram(program, {"-h"}).output, help.output);

  testsupport::ProgramResult r = testsupport::RunProgram(testsupport::ProgramPath("modconv"), {"--version"});
  EXPECT_EQ(r.exitCode, 0);
  // The whole output is compared, so neither the banner nor the introduction may be printed here.
  EXPECT_EQ(r.output, "modconv 1.0\n");
}

TEST_F(ModconvTest, MissingModuleCreatesNothing) {
  // Type 3 is keyed by verse, and key 0 is source record 7958, so its first directory is the one
  // numbered 060. A directory numbered 000 does not count as the module being there.
  testsupport::MakeDirectories(bible + "/TSK.000");  // not the directory of offset 0
  Outcome r = Modconv({bible, vk, "3"});
  EXPECT_EQ(r.text, "\n\aError! Missing requested Online Bible directory (old and new types)");
  EXPECT_EQ(r.exitCode, 1);
  // The module is looked for before the output is created. A pair left behind here would make the
  // next run stop with "already exists".
  EXPECT_FALSE(testsupport::FileExists(vk + "/TSK.DAT"));
  EXPECT_FALSE(testsupport::FileExists(vk + "/TSK.NDX"));
}

TEST_F(ModconvTest, ModuleWithoutFilesGivesAnEmptyPair) {
  // The old-type name of the directory that the new type calls TSK.060. It is empty, so each
  // source file is absent; the run passes over them and still counts through the whole range.
  testsupport::MakeDirectories(bible + "/TSK06");
  Outcome r = Modconv({bible, vk + "/", "3", "x"});  // a fourth word not starting with D changes nothing
  EXPECT_EQ(r.text, Start(vk + "/TSK.DAT", vk + "/TSK.NDX", 31102) + Progress(0, 31102) + kFinished);
  EXPECT_EQ(r.exitCode, 0);
  // With no records, the data file is empty and the index holds nothing but all-ones entries.
  ExpectPair("TSK.DAT", "TSK.NDX", 31102, {});
}

TEST_F(ModconvTest, EveryFileTypeNamesItsPair) {
  // indexBytes follows the full class even in a demonstration: type 3 announces 26950 records, yet
  // its index has 31104 entries of four bytes, 124416 in all.
  const struct {
    const char* type;
    const char* directory;  // new-type directory of offset 0
    const char* data;
    const char* index;
    std::size_t indexBytes;
    int demoCount;
  } types[] = {
      {"1", "HEBREW.000", "LEX.DAT", "LEX.NDX", 59040, 14752},
      {"2", "2HEBREW.000", "LEX2.DAT", "LEX2.NDX", 59040, 14752},
      {"3", "TSK.060", "TSK.DAT", "TSK.NDX", 124416, 26950},
      {"4", "NOTES.060", "COMMENT.VKC", "COMMENT.NDX", 124416, 26950},
      {"5", "PNT.060", "PNT.DAT", "PNT.NDX", 124416, 26950},
      {"6", "TOPICS.000", "TOPICS.DAT", "TOPICS.NDX", 131104, 32767},
      {"7", "2TOPICS.000", "TOPICS2.DAT", "TOPICS2.NDX", 131104, 32767},
      {"8", "MARGINOT.060", "MARGINOT.DAT", "MARGINOT.NDX", 124416, 31102},
      {"9", "RWP.060", "RWP.DAT", "RWP.NDX", 124416, 31102},
  };
  for (const auto& t : types) {
    SCOPED_TRACE(t.type);
    // Directories of earlier types stay in place. That does no harm, as each type has a module
    // name and a pair of its own.
    testsupport::MakeDirectories(bible + "/" + t.directory);
    Outcome r = Modconv({bible, vk, t.type, "Demo"});
    EXPECT_EQ(r.exitCode, 0);
    // Only the opening lines are compared here, because the progress numbers that follow differ
    // between the types.
    EXPECT_EQ(r.text.rfind(Start(vk + "/" + t.data, vk + "/" + t.index, t.demoCount), 0), 0u) << r.text;
    EXPECT_EQ(ReadFile(vk + "/" + t.index), std::string(t.indexBytes, '\xff'));
  }
  // Marginot notes ignore the demonstration.
  const std::string vk8 = dir / "vk8";
  // The loop has already written a Marginot pair to vk, and existing output is refused, so this
  // run needs a fresh directory.
  testsupport::MakeDirectories(vk8);
  // A single lower-case letter is enough to ask for the demonstration.
  Outcome r = Modconv({bible, vk8, "8", "d"});
  EXPECT_EQ(r.text, Start(vk8 + "/MARGINOT.DAT", vk8 + "/MARGINOT.NDX", 31102) + Progress(0, 31102) + kFinished);
}

// A small lexicon that shows the reader's rules: stray text, record 0,
// header words, blank records, duplicates, entry 2971, cleaning, both halves.
void WriteLexicon(const std::string& bible, V6WriterOptions options) {
  // Hebrew record n goes to entry n - 1 with key n. Greek continues behind the 8853 Hebrew
  // entries, so Greek record n goes to entry 8852 + n with key 8853 + n. kLexiconRecords lists the
  // result and must change together with this function.
  V6ModuleWriter hebrew(bible, "HEBREW", 'H', options);
  hebrew.AddRaw(0, "stray text before any header\r\n");
  // Record 0 would land on entry -1, so a lexicon drops it. Topics use the number itself as the
  // entry and keep it.
  hebrew.AddRecord(0, {"zero is below the floor"});
  // Comes out as "alpha\rbeta gamma\rdelta": leading spaces and the empty line go, a run of spaces
  // shrinks to one, and CR joins the lines.
  hebrew.AddRecord(1, {"alpha", "  beta   gamma", "", "delta"});
  hebrew.AddRecord(2, {"two"}, " two words on the header");
  // Nothing is left after cleaning, so nothing is written and entry 2 stays all ones.
  hebrew.AddRecord(3, {"", "    ", ""});
  hebrew.AddRecord(5, {"five"});
  hebrew.AddRecord(5, {"five again"});  // same file: warned
  // The source line holds two backslashes, which come out as one asterisk: "a*b".
  hebrew.AddRecord(60, {"a\\\\b"});
  // Puts a header for record 5 into the file that holds record 60. The first text still wins, and
  // the warning appears after progress number 50, when that file is read.
  hebrew.AddRecordToGroup(60, 5, {"five in another file"});
  hebrew.AddRecord(2972, {"first"});
  hebrew.AddRecord(2972, {"second"});   // entry 2971: silent
  hebrew.AddRecord(3001, {"beyond the first directory"});
  hebrew.AddRecord(8853, {"last hebrew"});
  hebrew.Write();
  V6ModuleWriter greek(bible, "GREEK", 'G', options);
  greek.AddRecord(1, {"greek one"});
  // 8852 + 5899 = 14751, the last entry of the 14752 in the class.
  greek.AddRecord(5899, {"last greek"});
  greek.Write();
}

// Each row is entry, key and text, in the order the records are read. Entry 2 is absent because
// its record is blank, and the losing duplicates are absent too.
const std::vector<Record> kLexiconRecords = {
    {0, 1, "alpha\rbeta gamma\rdelta"}, {1, 2, "two"},
    {4, 5, "five"},
    {59, 60, "a*b"},
    {2971, 2972, "first"},
    {3000, 3001, "beyond the first directory"},
    {8852, 8853, "last hebrew"},
    {8853, 8854, "greek one"},
    {14751, 14752, "last greek"},
};

TEST_F(ModconvTest, LexiconInEveryLayout) {
  const struct {
    const char* name;
    V6WriterOptions options;
  } layouts[] = {
      {"new upper", {V6Layout::New, false, false}},
      {"old upper", {V6Layout::Old, false, false}},
      {"new lower ctrl-z", {V6Layout::New, true, true}},
      {"old lower ctrl-z", {V6Layout::Old, true, true}},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    // Both trees must go between layouts. Files of the previous layout could be read in place of
    // the new ones, and a pair from the previous run would be refused.
    testsupport::RemoveTree(bible);
    testsupport::RemoveTree(vk);
    testsupport::MakeDirectories(vk);
    WriteLexicon(bible, layout.options);
    Outcome r = Modconv({bible, vk, "1"});
    // Two loops, Hebrew then Greek, the second counting on from 8853. Record 5 is warned about
    // twice, once in its own file and once in the next; the second 2972 adds no warning.
    const std::string expected = Start(vk + "/LEX.DAT", vk + "/LEX.NDX", 14752) +
                                 Progress(0, 8853, 0, {{0, Dup(4)}, {50, Dup(4)}}) + Progress(0, 5899, 8853) +
                                 kFinished;
    EXPECT_EQ(r.text, expected);
    EXPECT_EQ(r.exitCode, 0);
    ExpectPair("LEX.DAT", "LEX.NDX", 14752, kLexiconRecords);
  }
}

TEST_F(ModconvTest, BackslashesSeparateRelativePaths) {
  WriteLexicon(bible, {V6Layout::New, true, false});
  // The paths are relative to the directory given as the working directory. This run fails before
  // it creates anything, so the next can use the same destination.
  Outcome r = Modconv({"bible\\", ".\\vk\\", "2"}, dir.Path());  // type 2 reads 2HEBREW: absent
  EXPECT_EQ(r.text, "\n\aError! Missing requested Online Bible directory (old and new types)");
  r = Modconv({"bible\\", ".\\vk\\", "1"}, dir.Path());
  EXPECT_EQ(r.exitCode, 0);
  // The names are printed with forward slashes and without a doubled separator. ExpectPair then
  // reads through the absolute path, which shows where the relative one led.
  EXPECT_EQ(r.text.rfind(Start("./vk/LEX.DAT", "./vk/LEX.NDX", 14752), 0), 0u) << r.text;
  ExpectPair("LEX.DAT", "LEX.NDX", 14752, kLexiconRecords);
}

TEST_F(ModconvTest, ExistingOutputIsNeverOverwritten) {
  WriteLexicon(bible, {});
  // Only the index exists beforehand. The program must notice it before creating the data file, or
  // a stray LEX.DAT would remain.
  testsupport::WriteFile(vk + "/LEX.NDX", "old index");
  Outcome r = Modconv({bible, vk, "1"});
  EXPECT_EQ(r.text, "\n\aError! File " + vk + "/LEX.NDX already exists!\nProgram Terminated");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(vk + "/LEX.NDX"), "old index");
  EXPECT_FALSE(testsupport::FileExists(vk + "/LEX.DAT"));
}

// Physical lines longer than the 199-character pieces of the reader.
TEST_F(ModconvTest, LongLinesJoinAndKeepTheirLineBreaks) {
  // Each string fills exactly one piece of the reader, so whatever follows it on the line starts a
  // new piece.
  const std::string a199(199, 'a'), b199(199, 'b');
  V6ModuleWriter hebrew(bible, "HEBREW", 'H');
  hebrew.AddRecord(1, {std::string(450, 'x'), "next"});   // pieces 199 + 199 + 52
  hebrew.AddRecord(2, {a199, "next"});                    // its newline comes alone
  hebrew.AddRecord(3, {a199 + b199, "next", a199});       // 398, and one at the end
  hebrew.AddRecord(4, {a199 + "  cc", "next"});           // two spaces shrink to one, which stays
  // The second piece starts with a digit. Taken for a header, it would open record 7 and cut
  // record 5 short.
  hebrew.AddRecord(5, {a199 + "7 not a header", "seven"});
  hebrew.AddRecord(8, {"", a199, ""});
  hebrew.AddRaw(8, std::string(199, ' ') + "\r\nafter spaces\r\n");  // a line of spaces only
  // The last piece is a space, which the line keeps, with its break.
  hebrew.AddRecord(9, {a199 + " ", "next"});
  // 200 lines of 148 + CR, then 199 characters: exactly 29,999. The CR of
  // that line no longer fits, nor does the next line.
  std::vector<std::string> full(200, std::string(148, 'x'));
  // 200 * 149 = 29800, and 199 more make 29999. The CR and then "next" are each refused, which
  // gives the two warnings expected below.
  full.push_back(a199);
  full.push_back("next");
  hebrew.AddRecord(10, full);
  hebrew.Write();
  std::string text10;
  for (int i = 0; i < 200; ++i) text10 += std::string(148, 'x') + "\r";
  text10 += a199;
  // The number in this message is one below the source number: record 10 is reported as 9.
  const std::string over = "\n\aText for record 9 is over 30,000 characters. Will truncate.\n";
  Outcome r = Modconv({bible, vk, "1"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.text, Start(vk + "/LEX.DAT", vk + "/LEX.NDX", 14752) + Progress(0, 8853, 0, {{0, over + over}}) +
                        Progress(0, 5899, 8853) + kFinished);
  ExpectPair("LEX.DAT", "LEX.NDX", 14752,
             {{0, 1, std::string(450, 'x') + "\rnext"},
              {1, 2, a199 + "\rnext"},
              {2, 3, a199 + b199 + "\rnext\r" + a199},
              {3, 4, a199 + " cc\rnext"},
              {4, 5, a199 + "7 not a header\rseven"},
              {7, 8, a199 + "\rafter spaces"},
              {8, 9, a199 + " \rnext"},
              {9, 10, text10}});
}

// A piece that continues a long line belongs to that line, whatever it
// begins with: it opens no record (topics would keep a record 0) and keeps
// its leading space, so words are not glued. The rest of a long header line
// is ignored as the words after its number are.
TEST_F(ModconvTest, ContinuationPiecesStayInTheirLine) {
  // The header's number takes five characters, so 194 more fill its first piece and the text after
  // them begins the second.
  const std::string a199(199, 'a'), h194(194, 'h');
  V6ModuleWriter topics(bible, "TOPICS", 'T');
  topics.AddRecord(1, {a199 + "0 starts a piece", "tail"});
  // In its third line two full pieces come first, so "3 third piece" opens the third. If that were
  // read as a header, the real record 3 would become a duplicate.
  topics.AddRecord(2, {a199 + " one space", a199 + "  two spaces", a199 + a199 + "3 third piece", "x"});
  topics.AddRecord(3, {"three"});
  topics.AddRecord(4, {"four"}, h194 + "6 in the header");
  topics.AddRecord(5, {"five"}, h194);  // the header's newline comes alone
  // The second piece begins with " 8", and a real record 8 follows. Taking the piece for a header
  // would put this record's text under 8 and draw a warning for the real one.
  topics.AddRecord(7, {"seven"}, h194 + " 8 title words" + std::string(300, 't'));
  topics.AddRecord(8, {"eight"});
  topics.Write();
  Outcome r = Modconv({bible, vk, "6"});
  // No notes are expected between the numbers, so a false header that caused a duplicate would
  // show up here as well as in the pair.
  EXPECT_EQ(r.text, Start(vk + "/TOPICS.DAT", vk + "/TOPICS.NDX", 32767) + Progress(0, 32800) + kFinished);
  EXPECT_EQ(r.exitCode, 0);
  ExpectPair("TOPICS.DAT", "TOPICS.NDX", 32767,
             {{1, 1, a199 + "0 starts a piece\rtail"},
              {2, 2, a199 + " one space\r" + a199 + " two spaces\r" + a199 + a199 + "3 third piece\rx"},
              {3, 3, "three"},
              {4, 4, "four"},
              {5, 5, "five"},
              {7, 7, "seven"},
              {8, 8, "eight"}});
}

TEST_F(ModconvTest, TopicsKeepRecordZeroAndTruncateLongRecords) {
  V6ModuleWriter topics(bible, "TOPICS", 'T', {V6Layout::Old, false, false});
  topics.AddRecord(0, {"topic zero"});
  // The 199th line would need 150 more characters, 30048 in all, and is refused. A refused line
  // does not close the record: the shorter lines after it still go in.
  std::vector<std::string> lines(199, std::string(150, 'x'));  // 198 fit: 198 * 151 = 29898
  lines.push_back("short");                                   // 29904
  // 29904 + 94 = 29998, and the CR makes 29999. The final text drops that last CR.
  lines.push_back(std::string(94, 'z'));                      // exactly 29999
  lines.push_back("y");                                       // too many
  topics.AddRecord(7, lines);
  // Neither number fits the index, so the text under each is lost with it. The lines share a file
  // with record 7, which puts all the notes after progress number 0. The eleven-digit number is
  // reported as 999999999.
  topics.AddRaw(8, "99999999999 eleven digits\r\nlost\r\n40000\r\nlost too\r\n");
  topics.AddRecord(1050, {"last of the demonstration"});
  topics.AddRecord(1100, {"full runs only"});
  topics.AddRecord(32767, {"the last topic"});
  topics.Write();

  std::string text7;
  for (int i = 0; i < 198; ++i) text7 += std::string(150, 'x') + "\r";
  text7 += "short\r" + std::string(94, 'z');
  // One warning for the refused 199th line and one for "y". Topic 7 is reported as 6, although its
  // entry is 7.
  const std::string over = "\n\aText for record 6 is over 30,000 characters. Will truncate.\n";
  const std::string notFit = "\n\aPossible Error! Record# 999999999 does not fit in the index. It will be discarded.\n"
                             "\n\aPossible Error! Record# 40000 does not fit in the index. It will be discarded.\n";

  Outcome r = Modconv({bible, vk, "6"});
  EXPECT_EQ(r.text, Start(vk + "/TOPICS.DAT", vk + "/TOPICS.NDX", 32767) +
                        Progress(0, 32800, 0, {{0, over + over + notFit}}) + kFinished);
  EXPECT_EQ(r.exitCode, 0);
  ExpectPair("TOPICS.DAT", "TOPICS.NDX", 32767,
             {{0, 0, "topic zero"}, {7, 7, text7}, {1050, 1050, "last of the demonstration"},
              {1100, 1100, "full runs only"}, {32767, 32767, "the last topic"}});

  testsupport::RemoveTree(vk);
  testsupport::MakeDirectories(vk);
  r = Modconv({bible, vk, "6", "Demo"});
  // The loop stops below 1100, so 1050 is its last number and topic 1100 is left out. The
  // announced count and the size of the index stay those of a full run.
  EXPECT_EQ(r.text, Start(vk + "/TOPICS.DAT", vk + "/TOPICS.NDX", 32767) +
                        Progress(0, 1100, 0, {{0, over + over + notFit}}) + kFinished);
  ExpectPair("TOPICS.DAT", "TOPICS.NDX", 32767,
             {{0, 0, "topic zero"}, {7, 7, text7}, {1050, 1050, "last of the demonstration"}});
}

// Verse-keyed notes: source numbers New Testament first, keys Old Testament
// first; V07950 is read twice; V31100 holds the last three verses.
void WriteNotes(const std::string& bible, bool withLastFile, const char* module = "NOTES") {
  // Source numbers 1 to 7957 get key number + 23144, and 7958 to 31102 get key number - 7958. So
  // 2900 becomes 26044, 7957 becomes 31101, and 31102 becomes 23144.
  V6ModuleWriter notes(bible, module, 'V');
  notes.AddRecord(1, {"Matthew 1:1"});
  notes.AddRecord(2900, {"in the demonstration"});
  notes.AddRecord(7957, {"Revelation 22:21"});
  notes.AddRecord(7958, {"Genesis 1:1"});
  notes.AddRecord(31099, {"Malachi 4:3"});
  if (withLastFile) {
    notes.AddRecord(31100, {"Malachi 4:4"});
    notes.AddRecord(31102, {"Malachi 4:6"});
  }
  notes.Write();
}

TEST_F(ModconvTest, VerseKeyedNotesReadTheLastVersesFile) {
  // Notes (type 4) and Marginot notes (type 8) share the verse loops.
  const struct {
    const char* type;
    const char* module;
    const char* data;
    const char* index;
    bool withLastFile;
  } runs[] = {
      {"4", "NOTES", "COMMENT.VKC", "COMMENT.NDX", false},
      {"4", "NOTES", "COMMENT.VKC", "COMMENT.NDX", true},
      {"8", "MARGINOT", "MARGINOT.DAT", "MARGINOT.NDX", true},
  };
  for (const auto& t : runs) {
    const bool withLastFile = t.withLastFile;
    SCOPED_TRACE(std::string(t.module) + (withLastFile ? " with V31100" : ""));
    testsupport::RemoveTree(bible);
    testsupport::RemoveTree(vk);
    testsupport::MakeDirectories(vk);
    WriteNotes(bible, withLastFile, t.module);
    Outcome r = Modconv({bible, vk, t.type});
    std::string progress = Progress(0, 31102);
    // In data-file order. Source records 7957 and 7958 share file V07950, which is read first, so
    // entry 31101 precedes entry 0. The second reading of that file adds neither a record nor a
    // warning.
    std::vector<Record> records = {{31101, 31101, "Revelation 22:21"}, {0, 0, "Genesis 1:1"},
                                   {23141, 23141, "Malachi 4:3"},      {23145, 23145, "Matthew 1:1"},
                                   {26044, 26044, "in the demonstration"}};
    if (withLastFile) {
      // V31100 is read in a pass of its own after the main loop, which prints the single number
      // 23144. Without the file, that number is not printed either. Its records therefore come
      // last in the data file, although their keys are lower.
      progress += Progress(23144, 23145);
      records.push_back({23142, 23142, "Malachi 4:4"});
      records.push_back({23144, 23144, "Malachi 4:6"});
    }
    EXPECT_EQ(r.text, Start(vk + "/" + t.data, vk + "/" + t.index, 31102) + progress + kFinished);
    EXPECT_EQ(r.exitCode, 0);
    ExpectPair(t.data, t.index, 31102, records);
  }
}

TEST_F(ModconvTest, VerseKeyedDemonstration) {
  WriteNotes(bible, true);
  // A second definition inside the range: the demonstration's limit is not
  // 31102, so it is reported.
  V6ModuleWriter again(bible, "NOTES", 'V');
  // The header for 2900 goes into the file of group 2950, so the two definitions are met in
  // different files.
  again.AddRecordToGroup(2950, 2900, {"second definition"});
  again.Write();
  Outcome r = Modconv({bible, vk, "4", "demo"});
  // The numbers start at 26045, yet entry 26044 is accepted. The records of Genesis, Malachi and
  // Matthew 1:1 are left out.
  EXPECT_EQ(r.text, Start(vk + "/COMMENT.VKC", vk + "/COMMENT.NDX", 26950) +
                        Progress(26045, 26950, 0, {{26145, Dup(26044)}}) + kFinished);
  // The index is sized for 31102 records, not for the 26950 announced.
  ExpectPair("COMMENT.VKC", "COMMENT.NDX", 31102, {{26044, 26044, "in the demonstration"}});
}

TEST_F(ModconvTest, WordPicturesKeepTheirRanges) {
  V6ModuleWriter rwp(bible, "RWP", 'V', {V6Layout::Old, true, false});
  // Records on both sides of a limit are put in the same file, so the limits must be applied to
  // each record and not just to the choice of files. 2900 + 23144 = 26044 is kept, and 2901 gives
  // 26045 and is dropped.
  rwp.AddRecordToGroup(2850, 2900, {"key 26044"});
  rwp.AddRecordToGroup(2850, 2901, {"key 26045, past the first limit"});
  rwp.AddRecordToGroup(3750, 3779, {"key 26923, below the second range"});
  rwp.AddRecordToGroup(3750, 3780, {"key 26924"});
  rwp.AddRecordToGroup(6750, 6819, {"key 29963"});
  rwp.AddRecordToGroup(6750, 6820, {"key 29964, past the second limit"});
  rwp.AddRecord(31100, {"key 23142: V31100 is read only for types 3, 4, 5 and 8"});
  rwp.Write();
  Outcome r = Modconv({bible, vk, "9"});
  // Two separate ranges, 0 to 26044 and 26924 to 29963. The number 23144, which would show the
  // extra pass over V31100, must not appear.
  EXPECT_EQ(r.text, Start(vk + "/RWP.DAT", vk + "/RWP.NDX", 31102) + Progress(0, 26045) + Progress(26924, 29964) +
                        kFinished);
  ExpectPair("RWP.DAT", "RWP.NDX", 31102,
             {{26044, 26044, "key 26044"}, {26924, 26924, "key 26924"}, {29963, 29963, "key 29963"}});

  testsupport::RemoveTree(vk);
  testsupport::MakeDirectories(vk);
  r = Modconv({bible, vk, "9", "D"});
  // The demonstration keeps the first range and leaves out the second, while the announced count
  // stays 31102.
  EXPECT_EQ(r.text, Start(vk + "/RWP.DAT", vk + "/RWP.NDX", 31102) + Progress(0, 26045) + kFinished);
  ExpectPair("RWP.DAT", "RWP.NDX", 31102, {{26044, 26044, "key 26044"}});
}

TEST_F(ModconvTest, DietFileStopsWithACompletePair) {
  V6ModuleWriter hebrew(bible, "HEBREW", 'H');
  hebrew.AddRecord(1, {"one"});
  hebrew.AddRecord(20, {"twenty"});
  hebrew.AddRecord(100, {"packed"});
  hebrew.MarkDiet(100);
  hebrew.Write();
  Outcome r = Modconv({bible, vk, "1"});
  // The number 100 is printed before the file is opened, so it still appears ahead of the error.
  // The run ends there without the closing line.
  EXPECT_EQ(r.text, Start(vk + "/LEX.DAT", vk + "/LEX.NDX", 14752) + Progress(0, 150) + "\n\aError! " +
                        hebrew.FilePath(100) +
                        " is probably a DIET compressed file.\nEither load \"DIET -Z\" or de-compresss the files "
                        "manually.\nSee the " +
                        bible + "/DIET.DOC file.");
  EXPECT_EQ(r.exitCode, 1);
  // Every record written so far is in the index.
  ExpectPair("LEX.DAT", "LEX.NDX", 14752, {{0, 1, "one"}, {19, 20, "twenty"}});
  // The pair of a stopped run stays on disk, so a second run is refused until someone removes it.
  r = Modconv({bible, vk, "1"});
  EXPECT_EQ(r.text, "\n\aError! File " + vk + "/LEX.DAT already exists!\nProgram Terminated");
}

// A run stopped by a signal leaves no pair behind. The second source file
// is a FIFO: the run is known to be inside it once a writer can open the
// FIFO without waiting (a reader has it open), and it stays there, reading,
// as long as the writer sends nothing.
TEST_F(ModconvTest, SignalRemovesTheUnfinishedPair) {
  VP_REQUIRE_FACILITY(testsupport::Facility::kFifos);
  V6ModuleWriter topics(bible, "TOPICS", 'T');
  topics.AddRecord(1, {"one"});
  topics.Write();
  // The loop reads T00000 first, with record 1 in it, and then comes here, so the run is held
  // after a record has been read.
  const std::string fifo = bible + "/TOPICS.000/T00050";
  const std::string index = vk + "/TOPICS.NDX";
  // While the run is held, the index already has its full size, (32768 / 8 + 1) * 32 = 131104
  // bytes. This shows there was a pair to remove, without which the checks for missing files below
  // would prove nothing.
  testsupport::FifoStop run = testsupport::RunProgramStoppedInFifo(
      testsupport::ProgramPath("modconv"), {bible, vk, "6"}, fifo,
      [&index] { EXPECT_EQ(ReadFile(index).size(), 131104u); });
  ASSERT_TRUE(run.madeFifo);
  EXPECT_TRUE(run.opened) << "modconv never opened the FIFO";
  EXPECT_TRUE(run.stopped);
  EXPECT_FALSE(testsupport::FileExists(index));
  EXPECT_FALSE(testsupport::FileExists(vk + "/TOPICS.DAT"));
}

// Asked to stop while it converts (SIGTERM or SIGINT; a console control
// event on Windows), modconv removes the pair it was writing. A stop that
// lands after the pair was complete (a slow delivery) leaves it whole:
// never a part of it.
TEST_F(ModconvTest, StopDuringTheConversionRemovesTheUnfinishedPair) {
  // 30000 records make the conversion long enough for a stop to arrive while it is still running.
  V6ModuleWriter topics(bible, "TOPICS", 'T');
  for (int record = 0; record < 30000; ++record)
    topics.AddRecord(record, {"topic " + std::to_string(record) + " with a line of text to copy"});
  topics.Write();
  const std::string index = vk + "/TOPICS.NDX";
  const std::string data = vk + "/TOPICS.DAT";
  // The stop comes once the count of records has started.
  testsupport::ProgramResult whole = testsupport::RunProgram(testsupport::ProgramPath("modconv"), {bible, vk, "6"});
  ASSERT_EQ(whole.exitCode, 0) << whole.output;
  const std::size_t counting = whole.output.find("records to process");
  ASSERT_NE(counting, std::string::npos) << whole.output;
  const std::string wholeIndex = ReadFile(index);
  const std::string wholeData = ReadFile(data);
  // An empty reference would match an empty leftover, and the comparison at the end could pass
  // without proving anything.
  ASSERT_FALSE(wholeData.empty());
  for (testsupport::Stop how : {testsupport::Stop::kTerminate, testsupport::Stop::kInterrupt}) {
    SCOPED_TRACE(how == testsupport::Stop::kTerminate ? "terminate" : "interrupt");
    // The reference run, or the previous kind of stop, may have left a pair, and the program
    // refuses to start over an existing one.
    platform::DeleteFile(index);
    platform::DeleteFile(data);
    // The searched words and the "...\n" behind them take 22 characters, and the first progress
    // number takes 12. An offset of 40 therefore lies inside the second number, after the
    // conversion has begun.
    testsupport::ProgramResult run = testsupport::RunProgramAndStop(testsupport::ProgramPath("modconv"),
                                                                    {bible, vk, "6"}, "", "", counting + 40, how);
    if (!run.stopUnavailable.empty()) GTEST_SKIP() << run.stopUnavailable;
    ASSERT_TRUE(run.stopped) << "the run ended before the stop; exit " << run.exitCode;
    // One file is enough to enter this branch, and then both must match the reference. Half a pair
    // fails just as a shortened file does.
    if (testsupport::FileExists(index) || testsupport::FileExists(data)) {
      // Compared with == inside EXPECT_TRUE so that a failure prints the short message and not the
      // binary contents of both files.
      EXPECT_TRUE(ReadFile(index) == wholeIndex) << "an index that is not the whole";
      EXPECT_TRUE(ReadFile(data) == wholeData) << "a data file that is not the whole";
    }
  }
}

}  // namespace
