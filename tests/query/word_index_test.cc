// Where the word index is looked for, in which order, and what makes one
// not fit: FindWordIndex on a database made by olbmake and indexed by
// tallygen, with the files moved, renamed and changed.
#include "query/word_index.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/paths.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"
#include "wordindex/word_index_build.h"

namespace {

using testsupport::ProgramPath;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

// Bars divide a verse into parts. The word grace stands in the first part of verse 1, the second
// of verse 2 and the fourth of verse 3, so a search limited to one part can mark just one of the
// three.
const char kVerses[] =
    "Genesis\t1\t1\tgrace and peace | mercy\n"
    "Genesis\t1\t2\tmercy | grace\n"
    "Genesis\t1\t3\tpeace | truth | law | grace\n";

// Fixture that builds a small database and its index with the real programs, keeps the index
// files' bytes in memory and removes the files. Each test then puts them, whole or altered, where
// it needs them. The library keeps its open databases and supplemental settings in globals, so
// they are reset around each test.
class WordIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_ / "BIBLE/MYBIBLE";
    testsupport::MakeDirectories(db_);
    testsupport::MakeDirectories(dir_ / "maps");
    WriteFile(dir_ / "verses.tsv", kVerses);
    ASSERT_EQ(RunProgram(ProgramPath("olbmake"), {dir_ / "verses.tsv", db_}).exitCode, 0);
    // tallygen reads the database olbmake has just written, so the order of these two runs is
    // fixed. A failed ASSERT in SetUp keeps the test body from running.
    ASSERT_EQ(RunProgram(ProgramPath("tallygen"), {db_}).exitCode, 0);
    wds_ = ReadFile(db_ + "/MYBIBLE.WDS");
    xrf_ = ReadFile(db_ + "/MYBIBLE.XRF");
    ASSERT_FALSE(wds_.empty());
    // Left in place, these files would be found in the database directory by every test and hide
    // the places under test.
    testsupport::RemoveTree(db_ + "/MYBIBLE.WDS");
    testsupport::RemoveTree(db_ + "/MYBIBLE.XRF");
    // A test before may leave its databases open: this one must be the first.
    olb::ResetDatabases();
    ASSERT_TRUE(olb::OpenDatabase(db_));
    olb::SelectDatabase(0, 1);
  }
  void TearDown() override {
    olb::ResetDatabases();
    olb::supplementalDir.clear();
    // UseWordIndex changes this global, as the first test checks, so the usual name is put back
    // for the tests that follow.
    olb::supplementalName = "SCHOLAR";
  }
  // Writes the saved bytes afresh, replacing files already there. The name is free because the
  // same index may be stored as SCHOLAR or under the database's own name.
  void Place(const std::string& dir, const std::string& name) {
    WriteFile(dir + "/" + name + ".WDS", wds_);
    WriteFile(dir + "/" + name + ".XRF", xrf_);
  }

  TempDir dir_;
  std::string db_;
  std::string wds_;
  std::string xrf_;
};

TEST_F(WordIndexTest, TheFirstOfFourPlacesIsTaken) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> present;  // (directory, name)
    std::string expectedDir;
    std::string expectedName;
  };
  const std::string maps = dir_ / "maps";
  // Each of the first four cases drops the place that won the case before, which proves the whole
  // order: the database directory before the supplemental one, and within each SCHOLAR before the
  // database's name. The last case has a wrong name in a searched directory and a right name in a
  // directory that is not searched, so nothing is found.
  const std::vector<Case> cases = {
      {{{db_, "SCHOLAR"}, {db_, "MYBIBLE"}, {maps, "SCHOLAR"}, {maps, "MYBIBLE"}}, db_, "SCHOLAR"},
      {{{db_, "MYBIBLE"}, {maps, "SCHOLAR"}, {maps, "MYBIBLE"}}, db_, "MYBIBLE"},
      {{{maps, "SCHOLAR"}, {maps, "MYBIBLE"}}, maps, "SCHOLAR"},
      {{{maps, "MYBIBLE"}}, maps, "MYBIBLE"},
      {{{maps, "OTHER"}, {dir_ / "BIBLE", "SCHOLAR"}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedDir + " " + c.expectedName);
    for (const auto& place : c.present) Place(place.first, place.second);
    query::WordIndex index = query::FindWordIndex(db_, maps);
    // An empty expected name stands for no index at all, where the note has to list both names and
    // both directories.
    if (c.expectedName.empty()) {
      EXPECT_EQ(index.state, query::WordIndexState::kNone);
      EXPECT_EQ(query::WordIndexNote(index, db_, maps),
                "no SCHOLAR.WDS or MYBIBLE.WDS in " + db_ + " or " + maps + " (run tallygen to make the word index)");
    } else {
      EXPECT_EQ(index.state, query::WordIndexState::kFits) << query::WordIndexNote(index, db_, maps);
      // Compared by name: on Windows the paths have the system's separators.
      EXPECT_EQ(platform::FileNamePart(index.wdsPath), c.expectedName + ".WDS");
      EXPECT_EQ(platform::FileNamePart(index.xrfPath), c.expectedName + ".XRF");
      EXPECT_EQ(index.directory, c.expectedDir);
      EXPECT_EQ(index.inSupplementalDir, c.expectedDir == maps);
      // The library then reads those files: grace stands in part 1 of
      // verse 2 only.
      query::UseWordIndex(index, maps);
      EXPECT_EQ(olb::supplementalName, c.expectedName);
      std::uint8_t found = 0;
      std::uint16_t grace = olb::FindWord("grace", &found);
      ASSERT_EQ(found, 1);
      olb::VerseBitmap bitmap{};
      // Asking for part 1 must mark verse 2 and leave out verses 1 and 3, which also contain grace
      // but in other parts. An index read from the wrong place would not pass this.
      olb::WordVerseMap(grace, bitmap, 2);
      EXPECT_FALSE(olb::VerseMarked(bitmap, 1));
      EXPECT_TRUE(olb::VerseMarked(bitmap, 2));
      EXPECT_FALSE(olb::VerseMarked(bitmap, 3));
    }
    // The files must go before the next case, or the place that has just won would win again.
    for (const auto& place : c.present) {
      testsupport::RemoveTree(place.first + "/" + place.second + ".WDS");
      testsupport::RemoveTree(place.first + "/" + place.second + ".XRF");
    }
  }
  // No supplemental directory: only the database directory is looked at.
  Place(maps, "MYBIBLE");
  // The index does lie in maps, but with an empty directory argument it must not be found there.
  EXPECT_EQ(query::FindWordIndex(db_, "").state, query::WordIndexState::kNone);
}

TEST_F(WordIndexTest, WhatMakesAnIndexNotFit) {
  // The run is taken from the database that SetUp opened and selected, so this call depends on
  // that selection.
  wordindex::WordRun run = wordindex::FindWordRun();
  ASSERT_TRUE(run.found);
  // A word file is a 2-byte first token followed by 4-byte entries, one more than there are words.
  // A run of 6 words would make 2 + 4 * 7 = 30 bytes. The altered copies below rely on this
  // layout.
  ASSERT_EQ(wds_.size(), 2 + 4 * (run.words + 1u)) << "tallygen wrote what FindWordRun expects";
  std::string otherToken = wds_;
  otherToken[0] = static_cast<char>(otherToken[0] + 1);
  // Repeating the last 4-byte entry keeps the file's shape valid but makes it one word longer, so
  // the word count is what gives it away.
  std::string longer = wds_ + wds_.substr(wds_.size() - 4);
  std::string moved = wds_;
  // Entries start at byte 2, so byte 6 is the low byte of the second one. Raising it lengthens the
  // first word's map by one byte and leaves the file size as it was.
  moved[6] = static_cast<char>(moved[6] + 1);  // the second word's map starts one byte later
  struct Case {
    const char* name;
    std::string wds;
    std::string xrf;
    std::string problem;  // "" when it fits
  };
  // Each altered file breaks one thing so that its own message is reached. Five bytes are the
  // token and part of an entry; a single added byte leaves a size that is not 2 plus a multiple of
  // 4.
  const std::vector<Case> cases = {
      {"as tallygen wrote it", wds_, xrf_, ""},
      {"empty", "", xrf_, "it is empty"},
      {"one entry", wds_.substr(0, 5), xrf_, "it is only 5 bytes long"},
      {"another first token", otherToken, xrf_, "its first token is"},
      {"a word more", longer, xrf_, "it holds " + std::to_string(run.words + 1) + " words"},
      {"a byte more", wds_ + "x", xrf_, "bytes long where tallygen writes"},
      {"a map of the wrong length", moved, xrf_, "the map of '"},
      {"verse maps cut short", wds_, xrf_.substr(0, xrf_.size() - 1), "MYBIBLE.XRF is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are rewritten for each case, so no alteration carries over into the next.
    WriteFile(db_ + "/MYBIBLE.WDS", c.wds);
    WriteFile(db_ + "/MYBIBLE.XRF", c.xrf);
    query::WordIndex index = query::FindWordIndex(db_, "");
    std::string note = query::WordIndexNote(index, db_, "");
    if (c.problem.empty()) {
      EXPECT_EQ(index.state, query::WordIndexState::kFits) << note;
      EXPECT_EQ(note, "");
      continue;
    }
    EXPECT_EQ(index.state, query::WordIndexState::kDoesNotFit);
    // Searching backwards from position 0 can match just at the start, so this checks how the note
    // begins.
    EXPECT_EQ(note.rfind("the word index ", 0), 0u) << note;
    EXPECT_NE(note.find("MYBIBLE.WDS does not fit this database: "), std::string::npos) << note;
    EXPECT_NE(note.find(c.problem), std::string::npos) << note;
    EXPECT_NE(note.find("run tallygen"), std::string::npos) << note;
  }
  // No .XRF beside the word file.
  WriteFile(db_ + "/MYBIBLE.WDS", wds_);
  // The word file is whole again here. Without its partner the index counts as one that does not
  // fit, not as absent, so the user learns which file is lacking.
  testsupport::RemoveTree(db_ + "/MYBIBLE.XRF");
  query::WordIndex index = query::FindWordIndex(db_, "");
  EXPECT_EQ(index.state, query::WordIndexState::kDoesNotFit);
  EXPECT_NE(query::WordIndexNote(index, db_, "").find("no readable MYBIBLE.XRF"), std::string::npos);
}

// The run of words the check expects is the run tallygen indexes, in every
// layout of the dictionary and with marks sorted before and after the
// letters: tallygen's files fit, and a word file one word longer or with
// another first token does not. A dictionary with no word that begins with
// a letter gets no index from tallygen, and any word file misfits.
TEST(WordIndexRunTest, TallygensIndexFitsInEveryLayout) {
  struct Case {
    const char* name;
    int xrefndxEntrySize;
    bool compressed;
    bool caseSensitive;
    dbwriter::ListForm lists;
    std::vector<std::string> verses;
    std::vector<std::string> extraWords;
  };
  const std::vector<std::string> letters = {"abel went to Cain", "and Zuz saw the LORD", "grace and peace"};
  // In character order ! and # come before the letters and ~ comes after them, so the run of
  // letter words has neighbours on both sides that it must leave out.
  const std::vector<std::string> marks = {"!one", "#two", "~three"};
  // The layouts vary entry size, compression, case and list form over the same text. The last two
  // rows vary the words instead: one has no marks around the run, the other no run at all.
  const std::vector<Case> cases = {
      {"blocks of 16-bit lengths", 102, true, false, dbwriter::ListForm::kPacked, letters, marks},
      {"blocks of 12-bit lengths", 86, true, false, dbwriter::ListForm::kMixed, letters, marks},
      {"byte lengths, whole spellings", 70, false, false, dbwriter::ListForm::kPlain, letters, marks},
      {"case-sensitive", 102, true, true, dbwriter::ListForm::kPacked, letters, marks},
      {"fixed entries, compressed", 7, true, false, dbwriter::ListForm::kPacked, letters, marks},
      {"fixed entries, whole", 7, false, false, dbwriter::ListForm::kPlain, letters, marks},
      {"no marks", 102, true, false, dbwriter::ListForm::kPacked, letters, {}},
      {"no letter word", 102, true, false, dbwriter::ListForm::kPacked, {", ;"}, {"!one", "#two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string db = tmp / "MYBIBLE";
    testsupport::MakeDirectories(db);
    dbwriter::DatabaseSpec spec;
    for (const std::string& text : c.verses) {
      dbwriter::Verse verse;
      ASSERT_TRUE(dbwriter::ParseVerseText(text, spec, &verse)) << text;
      spec.verses.push_back(verse);
    }
    spec.extraWords = c.extraWords;
    dbwriter::Layout layout;
    layout.xrefndxEntrySize = c.xrefndxEntrySize;
    layout.compressedSpellings = c.compressed;
    layout.caseSensitive = c.caseSensitive;
    layout.lists = c.lists;
    std::string error;
    ASSERT_TRUE(dbwriter::WriteDatabase(db, spec, layout, nullptr, &error)) << error;
    // A failure is not accepted blindly: the branch below requires that FindWordRun finds no run
    // either, so tallygen failing on a layout that has letter words still fails the test.
    const bool indexed = RunProgram(ProgramPath("tallygen"), {db}).exitCode == 0;
    olb::ResetDatabases();
    ASSERT_TRUE(olb::OpenDatabase(db));
    olb::SelectDatabase(0, 1);
    if (!indexed) {
      ASSERT_FALSE(wordindex::FindWordRun().found);
      // The length is given because the text holds zero bytes, at which a plain string constructor
      // would stop after two. Ten bytes are 2 + 4 * 2, the size of a well-formed file for one
      // word, so the refusal has to come from the database and not from the shape.
      WriteFile(db + "/MYBIBLE.WDS", std::string("\x01\x01\0\0\0\0\0\0\0\0", 10));
      WriteFile(db + "/MYBIBLE.XRF", "");
      query::WordIndex index = query::FindWordIndex(db, "");
      EXPECT_EQ(index.state, query::WordIndexState::kDoesNotFit);
      EXPECT_NE(query::WordIndexNote(index, db, "").find("no word begins with a letter"), std::string::npos);
      // The continue skips the reset at the end of the loop, so it is done here as well.
      olb::ResetDatabases();
      continue;
    }
    const std::string wds = ReadFile(db + "/MYBIBLE.WDS");
    query::WordIndex index = query::FindWordIndex(db, "");
    EXPECT_EQ(index.state, query::WordIndexState::kFits) << query::WordIndexNote(index, db, "");
    std::string otherToken = wds;
    otherToken[0] = static_cast<char>(otherToken[0] + 1);
    WriteFile(db + "/MYBIBLE.WDS", otherToken);
    EXPECT_NE(query::WordIndexNote(query::FindWordIndex(db, ""), db, "").find("its first token is"), std::string::npos);
    // This replaces the file with the changed token, so the extra entry is the one thing wrong
    // with it.
    WriteFile(db + "/MYBIBLE.WDS", wds + wds.substr(wds.size() - 4));
    EXPECT_NE(query::WordIndexNote(query::FindWordIndex(db, ""), db, "").find("words where tallygen writes"),
              std::string::npos);
    olb::ResetDatabases();
  }
}

// The verdict on the same word file is made anew when the database it was
// held against changes.
TEST_F(WordIndexTest, AChangedDatabaseIsCheckedAgain) {
  // The check has to run once before the change, so that a verdict exists which could wrongly be
  // used again.
  Place(db_, "MYBIBLE");
  EXPECT_EQ(query::FindWordIndex(db_, "").state, query::WordIndexState::kFits);
  olb::ResetDatabases();
  // Another database in the same directory, with lists of other lengths.
  const char other[] =
      "Genesis\t1\t1\tgrace and peace\n"
      "Genesis\t1\t2\tmercy grace law | truth\n"
      "Genesis\t1\t3\tpeace mercy\n";
  // Both databases hold the same six words, so the index has the right size for either. What
  // differs is grace, which stood in three verses and now stands in two, so the old map no longer
  // has the right length.
  WriteFile(dir_ / "other.tsv", other);
  ASSERT_EQ(RunProgram(ProgramPath("olbmake"), {dir_ / "other.tsv", db_}).exitCode, 0);
  ASSERT_TRUE(olb::OpenDatabase(db_));
  olb::SelectDatabase(0, 1);
  Place(db_, "MYBIBLE");  // the old index, newer than the database
  query::WordIndex index = query::FindWordIndex(db_, "");
  EXPECT_EQ(index.state, query::WordIndexState::kDoesNotFit);
}

TEST_F(WordIndexTest, AnIndexOlderThanTheDatabaseDoesNotFitACopyDoes) {
  Place(db_, "MYBIBLE");
  struct Case {
    const char* file;  // made older than the newest database file
    long seconds;
    bool fits;
  };
  // The slack allows for files copied in a different order: an age of exactly kCopySlackSeconds
  // still fits and two seconds more does not. The .XRF row shows that both index files are held to
  // the rule.
  const Case cases[] = {
      {"MYBIBLE.WDS", query::kCopySlackSeconds, true},
      {"MYBIBLE.WDS", query::kCopySlackSeconds + 2, false},
      {"MYBIBLE.XRF", 3600, false},
      {"MYBIBLE.WDS", -3600, true},  // newer is what a build leaves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.seconds));
    // Writing the files again undoes the time set by the case before.
    Place(db_, "MYBIBLE");
    // Both data files get the time of the fresh word file, so the age set next is measured from a
    // known point and not from whenever olbmake ran.
    for (const char* data : {"TEXT.DAT", "XREF.DAT"}) {
      ASSERT_TRUE(testsupport::MakeOlderThan(db_ + "/" + data, db_ + "/MYBIBLE.WDS", 0));
    }
    ASSERT_TRUE(testsupport::MakeOlderThan(db_ + "/" + c.file, db_ + "/XREF.DAT", c.seconds));
    query::WordIndex index = query::FindWordIndex(db_, "");
    EXPECT_EQ(index.state == query::WordIndexState::kFits, c.fits) << query::WordIndexNote(index, db_, "");
    if (!c.fits) {
      // The contents are intact in every case, so a refusal has to give age as its reason.
      EXPECT_NE(query::WordIndexNote(index, db_, "").find("older than"), std::string::npos);
    }
  }
}

}  // namespace
