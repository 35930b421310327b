// olbquery end to end: the built program on databases written by olbmake,
// as a user runs it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/system_facilities.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ProgramPath;
using testsupport::ProgramResult;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

// Each test builds throwaway databases by running olbmake on a few tab-separated verses, then runs
// olbquery as a separate process and checks its exit status, standard output and standard error.
// MakeDatabase has to come before a query, and the test of supplemental files also needs a
// tallygen run in between. Between them the tests pin the meaning of the statuses: 2 for arguments
// that are refused, 1 for a well-formed request that cannot be met or written, 0 for an answer,
// even one of no verses or one with a note.
const char kTwoVerses[] =
    "Genesis\t1\t1\tIn the beginning God created the heaven and the earth.\n"
    "John\t11\t35\tJesus wept.\n";

// A database made by olbmake from the TSV text in dir/name.
std::string MakeDatabase(const TempDir& dir, const std::string& name, const std::string& tsv,
                         const std::vector<std::string>& options = {}) {
  WriteFile(dir / (name + ".tsv"), tsv);
  testsupport::MakeDirectories(dir / name);
  // The options go first, then the input file and last the output directory, the order in which
  // olbmake gets its arguments here.
  std::vector<std::string> args = options;
  args.push_back(dir / (name + ".tsv"));
  args.push_back(dir / name);
  ProgramResult made = RunProgram(ProgramPath("olbmake"), args);
  // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a failed build
  // the path is therefore still returned and the calling test runs on, so read this failure first.
  EXPECT_EQ(made.exitCode, 0) << made.output << made.errors;
  return dir / name;
}

ProgramResult Query(const std::vector<std::string>& args) { return RunProgram(ProgramPath("olbquery"), args); }

TEST(OlbqueryUsage, WrongArgumentsGiveStatus2AndAMessage) {
  TempDir dir;
  // The database is a good one, so status 2 must come from the arguments: a database that does not
  // open gives status 1.
  std::string db = MakeDatabase(dir, "SCHOLAR", kTwoVerses);
  // Several cases sit just outside a limit: word takes parts 1 to 4, so 0 and 5 are tried, and
  // text gets one argument too many.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {db},
      {db, "frobnicate"},
      {db, "text"},
      {db, "text", "1", "7", "0", "0", "9"},
      {db, "info", "extra"},
      {db, "word", "God"},
      {db, "word", "God", "5"},
      {db, "word", "God", "0"},
      {db, "word", "God", "two"},
      {db, "search", "E", "x", "1"},
      {db, "search", "E", "3", "-1"},
      {db, "text", "1", "70000"},
      {db, "sibling", "10"},
      {db, "spelling", "-3"},
      {db, "run", "1"},
      {db, "find"},
      {db, "find", "--part", "9", "god"},
      {db, "find", "--part"},
      {db, "find", "**"},
      {db, "find", "g*d"},
      {db, "find", "--colour", "god"},
      {"--supplemental"},
      {"--bogus", db, "info"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += " '" + a + "'";
    SCOPED_TRACE(shown);
    ProgramResult r = Query(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output, "");
    // rfind with position 0 can match only at the very start, so this tests that the message
    // begins with the program's name.
    EXPECT_EQ(r.errors.rfind("olbquery: ", 0), 0u) << r.errors;
  }
}

TEST(OlbqueryUsage, HelpListsEveryCommandAndVersionPrintsOneLine) {
  // The last case shows that --help wins even after an argument that names no database.
  const std::vector<std::vector<std::string>> asks = {{"-h"}, {"--help"}, {"anywhere", "--help"}};
  for (const auto& ask : asks) {
    ProgramResult r = Query(ask);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, "");
    for (const char* command : {"info", "text", "pieces", "verses", "word", "search", "xref", "number", "range",
                                "spelling", "position", "run", "sibling", "find", "export"}) {
      // The line break and two spaces tie the match to the start of a help line, and the space or
      // line break required after the name keeps a longer word with the same beginning from
      // counting.
      std::string start = std::string("\n  ") + command;
      bool listed = r.output.find(start + " ") != std::string::npos || r.output.find(start + "\n") != std::string::npos;
      EXPECT_TRUE(listed) << command << " missing from\n" << r.output;
    }
    EXPECT_NE(r.output.find("--supplemental DIR"), std::string::npos);
  }
  ProgramResult version = Query({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "olbquery 1.0\n");
}

TEST(OlbqueryErrors, ADatabaseThatDoesNotOpenGivesStatus1) {
  TempDir dir;
  testsupport::MakeDirectories(dir / "empty");
  WriteFile(dir / "plainfile", "not a database");
  std::string db = MakeDatabase(dir, "SCHOLAR", kTwoVerses);
  // One file is removed from an otherwise complete database, so the last path below is a directory
  // that fails for that reason alone.
  testsupport::RemoveTree(db + "/TOKENS.DAT");
  for (const std::string& path : {dir / "missing", dir / "empty", dir / "plainfile", db}) {
    SCOPED_TRACE(path);
    ProgramResult r = Query({path, "info"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "");
    // The match ends with the path, leaving any reason printed after it open.
    EXPECT_NE(r.errors.find("olbquery: cannot open the database in " + path), std::string::npos) << r.errors;
  }
}

TEST(OlbqueryErrors, AVerseTheDatabaseDoesNotHaveGivesStatus1) {
  TempDir dir;
  std::string db = MakeDatabase(dir, "SCHOLAR", kTwoVerses, {"--by-line"});
  // Verses are numbered 1 and 2 here, so text 0 and text 3 fall just outside both ends. The
  // arguments are well formed, hence status 1 and not 2.
  const std::vector<std::vector<std::string>> cases = {
      {db, "text", "0"},
      {db, "text", "3"},
      {db, "pieces", "99999"},
      {db, "xref", "John 3:16"},  // references need the canon's numbering
      {db, "position", "Genesis"},
      {db, "run", "2", "2"},
  };
  for (const auto& args : cases) {
    // Reads args[2], so a case added above needs at least three elements.
    SCOPED_TRACE(args[1] + " " + args[2]);
    ProgramResult r = Query(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors.rfind("olbquery: ", 0), 0u) << r.errors;
  }
}

TEST(OlbqueryErrors, AFailedWriteOfTheOutputGivesStatus1) {
  VP_REQUIRE_FACILITY(testsupport::Facility::kRefusedOutput);
  TempDir dir;
  std::string db = MakeDatabase(dir, "SCHOLAR", kTwoVerses);
  for (const char* command : {"info", "export", "--help"}) {
    SCOPED_TRACE(command);
    testsupport::RunSettings settings;
    settings.refusedOutput = true;
    std::vector<std::string> args = {command};
    // --help is run alone, while the other commands need the database in front of them.
    if (command[0] != '-') args = {db, command};
    ProgramResult r = testsupport::RunProgramWith(ProgramPath("olbquery"), args, settings);
    EXPECT_EQ(r.exitCode, 1);
    // The reason is taken from SystemReason instead of being spelled out, so the whole message can
    // be compared exactly.
    EXPECT_EQ(r.errors, "olbquery: cannot write standard output: " +
                            testsupport::SystemReason(testsupport::SystemFailure::kOutputRefused) + "\n");
  }
}

// Verses with part separators, indexed by tallygen into a directory of
// their own: the supplemental files are found through --supplemental,
// given with or without a trailing separator, and without them every part
// gives the word's whole list, with a note.
TEST(OlbquerySupplemental, FilesInASeparateDirectoryWithOrWithoutATrailingSeparator) {
  TempDir dir;
  std::string db = MakeDatabase(dir, "SCHOLAR",
                                "Genesis\t1\t1\tgrace and peace | mercy\n"
                                "Genesis\t1\t2\tmercy | grace\n"
                                "Genesis\t1\t3\tpeace | truth | law | grace\n",
                                {"--by-line"});
  // The index stays out of the database's own directory, so the last query of this test, run
  // without --supplemental, finds none.
  testsupport::MakeDirectories(dir / "maps");
  ProgramResult indexed = RunProgram(ProgramPath("tallygen"), {db, dir / "maps"});
  ASSERT_EQ(indexed.exitCode, 0) << indexed.output;
  ASSERT_TRUE(testsupport::FileExists(dir / "maps/SCHOLAR.WDS"));
  // Entry part - 1 is the answer for grace in that part. Verse 3, "peace | truth | law | grace",
  // has it after three separators and so in part 4; no verse has it in part 3, which is still a
  // success with 0 verses.
  const char* expected[] = {"1\n1 verses\n", "2\n1 verses\n", "0 verses\n", "3\n1 verses\n"};
  for (const std::string& maps : {dir / "maps", dir / "maps/"}) {
    for (int part = 1; part <= 4; ++part) {
      SCOPED_TRACE(maps + " part " + std::to_string(part));
      ProgramResult r = Query({"--supplemental", maps, db, "word", "grace", std::to_string(part)});
      EXPECT_EQ(r.exitCode, 0) << r.errors;
      EXPECT_EQ(r.output, expected[part - 1]);
      EXPECT_EQ(r.errors, "");
    }
    // mercy stands in both of the first two verses, but only in verse 1 does it follow a
    // separator, so part 2 gives verse 1 alone.
    ProgramResult mercy = Query({"--supplemental", maps, db, "find", "--part", "2", "mercy"});
    EXPECT_EQ(mercy.output, "1\n1 verses\n");
  }
  // With the index, part 2 gave only verse 2; here verses 1 and 3 come too, and the status stays 0
  // because the note is not an error.
  ProgramResult without = Query({db, "word", "grace", "2"});
  EXPECT_EQ(without.exitCode, 0);
  EXPECT_EQ(without.output, "1\n2\n3\n3 verses\n");
  EXPECT_NE(without.errors.find("olbquery: note: no SCHOLAR.WDS"), std::string::npos) << without.errors;
}

}  // namespace
