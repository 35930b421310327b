// End-to-end runs of build/bin/notepack in directories of pairs, the key on
// standard input; every file and the printed text are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compactor/notepack.h"
#include "platform/paths.h"
#include "tests/compactor/notepack_fixture.h"
#include "tests/support/fake_console.h"
#include "tests/support/system_facilities.h"
#include "tests/support/temp_dir.h"

namespace compactortest {
namespace {

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Gives the real program small pairs in a scratch directory, feeds it a key and compares the exit
// status, the printed text and the bytes left on disk with literal values or with ModelCompaction.
// The constants are places in kListedPairs, which fixes the order of the lines that PairLines and
// FinishedRun assemble; a pair without a line of its own is expected to be reported as not found.
// A pair is compacted only when its index is missing or its marker entry is set, so tests that
// start from a freshly converted pair must edit it or set the marker first. The last tests call
// RunNotepack directly with a fake console, to see the prompts and the terminal output.
constexpr int kTsk = 3;
constexpr int kLex = 7;
constexpr int kTopics = 8;

// Takes ints so that values such as 0xFF need no cast at the call, and appends one by one so that
// zero bytes inside a record are kept, which a string literal read as a C string would cut off.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Checks the model itself against bars written out by hand, because the other tests trust
// ModelProgress for the expected output. The cases fit a counter that starts at 1 and grows with
// each shade; at 10 it prints ten backspaces, returns to 0 and changes the shade. The end prints
// one backspace more than the counter.
TEST(ProgressModelTest, FollowsTheCounterRule) {
  const std::string dark(1, '\xB2'), medium(1, '\xB1');
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string bs10(10, '\b');
  // Traced for 12 records: nine dark shades bring the counter from 1 to 10, ten backspaces reset
  // it to 0, three medium shades bring it to 3, and four backspaces close the bar. The first row
  // thus has nine shades and later full rows have ten, which is why 9 and 19 are the edges tested.
  struct Case {
    long records;
    std::string bar;
  } cases[] = {
      {0, "\b\b"},
      {3, times(dark, 3) + "\b\b\b\b\b"},
      {9, times(dark, 9) + bs10 + "\b"},
      {12, times(dark, 9) + bs10 + times(medium, 3) + "\b\b\b\b"},
      {19, times(dark, 9) + bs10 + times(medium, 10) + bs10 + "\b"},
      {20, times(dark, 9) + bs10 + times(medium, 10) + bs10 + dark + "\b\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(ModelProgress(c.records), c.bar) << c.records << " records";
}

TEST(NotepackRunTest, TinyVerseKeyedPairGivesExactBytes) {
  TempDir dir;
  // A record is a two-byte key and a two-byte length, low byte first, then the text and a zero
  // that the length counts: {0,"a"} is 0 0 2 0 'a' 0, six bytes. Rewrite kills the old record by
  // overwriting its key with 0xFFFF and appends the new one at the end.
  testsupport::PairEditor editor(PairKind::VerseKeyed, testsupport::ConvertedPair(PairKind::VerseKeyed, {{0, "a"}, {2, "bc"}}));
  editor.Rewrite(0, "xyz");
  // Before: dead {0,"a"} at 0, {2,"bc"} at 6, {0,"xyz"} at 13.
  ASSERT_EQ(editor.Files().data, Bytes({0xFF, 0xFF, 2, 0, 'a', 0, 2, 0, 3, 0, 'b', 'c', 0, 0, 0, 4, 0, 'x', 'y', 'z', 0}));
  WriteListedPair(dir.Path(), kTsk, editor.Files());

  testsupport::ProgramResult run = RunNotepackIn(dir.Path());
  EXPECT_EQ(run.exitCode, 0);
  // Three shades for three records read, although only two survive: the dead one is counted too.
  // The counter then stands at 4, which gives the five backspaces.
  EXPECT_EQ(WithoutBanner(run.output),
            FinishedRun(PairLines({{kTsk, "Creating new index for TSK.DAT. Please wait...\n"
                                          "Processing Text. Please wait...\n"
                                          "\xB2\xB2\xB2\b\b\b\b\bOK!        \n"}})));
  PairFiles after = ReadPair(dir.Path(), kTsk);
  EXPECT_TRUE(SameBytes(after.data, Bytes({2, 0, 3, 0, 'b', 'c', 0, 0, 0, 4, 0, 'x', 'y', 'z', 0})));
  // The index is 3889 blocks of 32 bytes, eight four-byte offsets to a block, with all ones for no
  // record. Dropping the dead six bytes moves key 2 from offset 6 to 0 and key 0 from 13 to 7.
  // Entry k of a verse-keyed index starts at byte 4k, so key 0 is written at byte 0 and key 2 at
  // byte 8.
  std::string index(3889 * 32, '\xFF');
  index.replace(0, 4, Bytes({7, 0, 0, 0}));
  index.replace(8, 4, Bytes({0, 0, 0, 0}));
  EXPECT_TRUE(SameBytes(after.index, index));
  EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
}

TEST(NotepackRunTest, LexiconAndTopicsPutKeyKInEntryKMinusOne) {
  TempDir dir;
  testsupport::PairEditor lex(PairKind::Lexicon, testsupport::ConvertedPair(PairKind::Lexicon, {{1, "ab"}, {8854, "alpha"}}));
  lex.Delete(8854);
  testsupport::PairEditor topics(PairKind::Topics, testsupport::ConvertedPair(PairKind::Topics, {{5, "TOPIC"}}));
  // Nothing was edited in this pair, so without a marker set by hand the run would call the
  // cleanup not required and leave the index as converted.
  topics.SetMarker(0);
  WriteListedPair(dir.Path(), kLex, lex.Files());
  WriteListedPair(dir.Path(), kTopics, topics.Files());

  ASSERT_EQ(RunNotepackIn(dir.Path()).exitCode, 0);
  PairFiles newLex = ReadPair(dir.Path(), kLex);
  EXPECT_TRUE(SameBytes(newLex.data, Bytes({1, 0, 3, 0, 'a', 'b', 0})));
  ASSERT_EQ(newLex.index.size(), 1846u * 32);
  // Key 1 is in entry 0 and its record now starts the data file, hence four zero bytes. The entry
  // of the deleted key 8854 must be all ones like the rest, since no live record is left for it.
  EXPECT_EQ(newLex.index.substr(0, 4), Bytes({0, 0, 0, 0}));
  EXPECT_EQ(newLex.index.substr(4), std::string(1846 * 32 - 4, '\xFF'));

  PairFiles newTopics = ReadPair(dir.Path(), kTopics);
  EXPECT_TRUE(SameBytes(newTopics.data, Bytes({5, 0, 6, 0, 'T', 'O', 'P', 'I', 'C', 0})));
  std::string index(4097 * 32, '\xFF');
  // Key 5 belongs in entry 5 - 1 = 4, which starts at byte 4 * 4 = 16.
  index.replace(16, 4, Bytes({0, 0, 0, 0}));  // entry 4
  EXPECT_TRUE(SameBytes(newTopics.index, index));
}

// Each class, as the viewer leaves it, against the record-by-record model.
TEST(NotepackRunTest, CompactsEachClassAsTheModelSays) {
  for (int listed : {kTsk, kLex, kTopics}) {
    SCOPED_TRACE(kListedPairs[listed].data);
    TempDir dir;
    PairFiles before = EditedSample(kListedPairs[listed].kind);
    WriteListedPair(dir.Path(), listed, before);
    ModelResult expected = ModelCompaction(kListedPairs[listed].kind, before);
    // Guards against a sample that proves nothing: without dead records the new data file would
    // equal the old one, and a run that only copied it would pass.
    ASSERT_LT(expected.files.data.size(), before.data.size()) << "the sample has dead records";
    ASSERT_EQ(expected.unindexed, 0);

    testsupport::ProgramResult run = RunNotepackIn(dir.Path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(WithoutBanner(run.output),
              FinishedRun(PairLines({{listed, CompactedText(kListedPairs[listed].data, expected)}})));
    PairFiles after = ReadPair(dir.Path(), listed);
    EXPECT_TRUE(SameBytes(after.data, expected.files.data));
    EXPECT_TRUE(SameBytes(after.index, expected.files.index));
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
  }
}

TEST(NotepackRunTest, AllNinePairsInTheirOrder) {
  TempDir dir;
  std::map<int, std::string> lines;
  std::map<int, ModelResult> expected;
  for (int p = 0; p < 9; ++p) {
    PairFiles before = EditedSample(kListedPairs[p].kind);
    // Adds a record that names the pair, so that pairs of one kind do not hold the same bytes and
    // a file written under another pair's name is noticed. The key is p + 1 because Lexicon and
    // Topics number their keys from 1; key 0 would have no entry there.
    before.data += testsupport::EncodeRecord(static_cast<std::uint16_t>(p + 1), "pair " + std::to_string(p));
    WriteListedPair(dir.Path(), p, before);
    expected[p] = ModelCompaction(kListedPairs[p].kind, before);
    lines[p] = CompactedText(kListedPairs[p].data, expected[p]);
  }
  testsupport::ProgramResult run = RunNotepackIn(dir.Path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(WithoutBanner(run.output), FinishedRun(PairLines(lines)));
  for (int p = 0; p < 9; ++p) {
    PairFiles after = ReadPair(dir.Path(), p);
    EXPECT_TRUE(SameBytes(after.data, expected[p].files.data)) << kListedPairs[p].data;
    EXPECT_TRUE(SameBytes(after.index, expected[p].files.index)) << kListedPairs[p].index;
  }
}

// The first run writes the index anew with all ones in the marker entry, and that alone makes the
// second run pass the pair by. A compaction that left the marker set would repeat the whole work
// every time.
TEST(NotepackRunTest, SecondRunFindsNothingToDo) {
  TempDir dir;
  WriteListedPair(dir.Path(), kTsk, EditedSample(PairKind::VerseKeyed));
  ASSERT_EQ(RunNotepackIn(dir.Path()).exitCode, 0);
  PairFiles once = ReadPair(dir.Path(), kTsk);
  testsupport::ProgramResult again = RunNotepackIn(dir.Path());
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(WithoutBanner(again.output), FinishedRun(PairLines({{kTsk, "Cleanup of TSK.DAT is not required.\n"}})));
  PairFiles twice = ReadPair(dir.Path(), kTsk);
  EXPECT_TRUE(SameBytes(twice.data, once.data));
  EXPECT_TRUE(SameBytes(twice.index, once.index));
}

TEST(NotepackRunTest, UnmodifiedConverterPairIsLeftAlone) {
  TempDir dir;
  PairFiles pair = testsupport::ConvertedPair(PairKind::VerseKeyed, {{0, "a"}, {7, "b"}});
  // The dead record is appended without setting the marker. The decision rests on the index alone,
  // so the data file is not searched for dead records and keeps this one.
  pair.data += testsupport::EncodeRecord(recordpair::kDeadKey, "dead but unmarked");
  WriteListedPair(dir.Path(), kTsk, pair);
  testsupport::ProgramResult run = RunNotepackIn(dir.Path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(WithoutBanner(run.output), FinishedRun(PairLines({{kTsk, "Cleanup of TSK.DAT is not required.\n"}})));
  PairFiles after = ReadPair(dir.Path(), kTsk);
  EXPECT_TRUE(SameBytes(after.data, pair.data));
  EXPECT_TRUE(SameBytes(after.index, pair.index));
}

// The marker is looked at before the data file: an unmodified index whose
// data file is missing is "not required", a marked or missing index whose data
// file is missing is "not found".
TEST(NotepackRunTest, NotRequiredIsDecidedBeforeNotFound) {
  PairFiles unmodified = testsupport::ConvertedPair(PairKind::VerseKeyed, {{0, "a"}});
  PairFiles marked = EditedSample(PairKind::VerseKeyed);
  struct Case {
    const char* what;
    const std::string* index;
    std::string line;
  } cases[] = {
      {"unmodified index", &unmodified.index, "Cleanup of TSK.DAT is not required.\n"},
      {"marked index", &marked.index, "TSK.DAT was not found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "TSK.NDX", *c.index);
    testsupport::ProgramResult run = RunNotepackIn(dir.Path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(WithoutBanner(run.output), FinishedRun(PairLines({{kTsk, c.line}})));
    // The index must stay as it is, marker included, and no empty data file may appear in place of
    // the missing one.
    EXPECT_TRUE(SameBytes(ReadFile(dir / "TSK.NDX"), *c.index));
    EXPECT_FALSE(FileExists(dir / "TSK.DAT"));
  }
}

// The access settings of this system that a replaced file can have (its
// owner may write it), each unlike what a new file gets: 0600, 0640, 0604
// on POSIX systems; hidden, system, both on Windows.
std::vector<testsupport::AccessSetting> KeptAccessSettings(const std::string& dir) {
  WriteFile(dir + "/new", "");
  const std::uint32_t fresh = testsupport::FileAccess(dir + "/new");
  std::vector<testsupport::AccessSetting> kept;
  for (const testsupport::AccessSetting& setting : testsupport::AccessSettings()) {
    if (setting.ownerMayWrite && setting.access != fresh) kept.push_back(setting);
  }
  return kept;
}

// The compacted files replace the old ones under their names; they keep the
// old files' access (a private pair stays private, a hidden one hidden). A
// pair without an index gets its new index with the data file's access. A
// file its owner may not write is never replaced (see the protection
// tests).
TEST(NotepackRunTest, ReplacedFilesKeepTheirPermissions) {
  TempDir dir;
  const std::vector<testsupport::AccessSetting> kept = KeptAccessSettings(dir.Path());
  // The table below uses kept[0] to kept[2], so fewer settings must end the test here.
  ASSERT_GE(kept.size(), 3u);
  // Each row refers to an element of kept, which must not change while the table is in use. The
  // two TSK files get different settings, to show that each keeps its own, while LEX.NDX expects
  // the setting of LEX.DAT, from which a newly built index takes it.
  const struct {
    const char* file;
    const testsupport::AccessSetting& setting;
  } files[] = {{"TSK.DAT", kept[0]}, {"TSK.NDX", kept[1]}, {"LEX.DAT", kept[2]}, {"LEX.NDX", kept[2]}};
  const PairFiles tsk = EditedSample(PairKind::VerseKeyed);
  const std::string lexData = EditedSample(PairKind::Lexicon).data;
  WriteListedPair(dir.Path(), kTsk, tsk);
  WriteFile(dir / "LEX.DAT", lexData);
  for (const auto& f : files) {
    // LEX.NDX does not exist yet and is passed over; it is in the table for the check after the
    // run.
    if (FileExists(dir / f.file)) {
      ASSERT_TRUE(testsupport::SetFileAccess(dir / f.file, f.setting.access));
    }
  }
  testsupport::ProgramResult run = RunNotepackIn(dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(SameBytes(ReadFile(dir / "TSK.DAT"), ModelCompaction(PairKind::VerseKeyed, tsk).files.data));
  EXPECT_TRUE(SameBytes(ReadFile(dir / "LEX.NDX"),
                        ModelCompaction(PairKind::Lexicon, {std::string(), lexData}).files.index));
  for (const auto& f : files) {
    EXPECT_EQ(testsupport::FileAccess(dir / f.file), f.setting.access) << f.file << " " << f.setting.name;
  }
}

// Without an index there is no marker to ask, so the pair is compacted as if it were marked. The
// empty string stands for the missing index in the model.
TEST(NotepackRunTest, MissingIndexIsBuiltFromTheDataFile) {
  TempDir dir;
  PairFiles before = EditedSample(PairKind::VerseKeyed);
  WriteFile(dir / "TSK.DAT", before.data);
  ModelResult expected = ModelCompaction(PairKind::VerseKeyed, {std::string(), before.data});
  testsupport::ProgramResult run = RunNotepackIn(dir.Path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(WithoutBanner(run.output), FinishedRun(PairLines({{kTsk, CompactedText("TSK.DAT", expected)}})));
  EXPECT_TRUE(SameBytes(ReadFile(dir / "TSK.NDX"), expected.files.index));
  EXPECT_TRUE(SameBytes(ReadFile(dir / "TSK.DAT"), expected.files.data));
}

TEST(NotepackRunTest, MissingDataFileIsReportedAndTheRunGoesOn) {
  TempDir dir;
  PairFiles tsk = EditedSample(PairKind::VerseKeyed);
  // The index keeps its marker through the run, so the pair still counts as modified should its
  // data file come back.
  WriteFile(dir / "TSK.NDX", tsk.index);  // marker set, no data file
  PairFiles lex = EditedSample(PairKind::Lexicon);
  WriteListedPair(dir.Path(), kLex, lex);
  ModelResult expected = ModelCompaction(PairKind::Lexicon, lex);
  testsupport::ProgramResult run = RunNotepackIn(dir.Path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(WithoutBanner(run.output), FinishedRun(PairLines({{kLex, CompactedText("LEX.DAT", expected)}})));
  EXPECT_TRUE(SameBytes(ReadFile(dir / "TSK.NDX"), tsk.index));
  EXPECT_FALSE(FileExists(dir / "TSK.DAT"));
  EXPECT_TRUE(SameBytes(ReadFile(dir / "LEX.DAT"), expected.files.data));
}

TEST(NotepackRunTest, EmptyDataFileWithSetMarker) {
  TempDir dir;
  PairFiles pair = testsupport::ConvertedPair(PairKind::VerseKeyed, {});
  // Entry 31103 is the marker of a verse-keyed index, and any offset other than all ones sets it;
  // 0 will do.
  testsupport::SetEntry(pair.index, 31103, 0);
  WriteListedPair(dir.Path(), kTsk, pair);
  testsupport::ProgramResult run = RunNotepackIn(dir.Path());
  EXPECT_EQ(run.exitCode, 0);
  // With no records the counter is still at its starting value of 1, so the bar is two backspaces
  // and no shade. The new index is all ones, which clears the marker as well.
  EXPECT_EQ(WithoutBanner(run.output),
            FinishedRun(PairLines({{kTsk, "Creating new index for TSK.DAT. Please wait...\n"
                                          "Processing Text. Please wait...\n\b\bOK!        \n"}})));
  EXPECT_TRUE(SameBytes(ReadFile(dir / "TSK.DAT"), ""));
  EXPECT_TRUE(SameBytes(ReadFile(dir / "TSK.NDX"), std::string(3889 * 32, '\xFF')));
}

TEST(NotepackRunTest, AnyKeyButEnterEndsTheRunTouchingNothing) {
  // The empty string is end of input, which must not pass for consent. The last case shows that
  // only the first key counts: the Enter after the space comes too late.
  for (std::string keys : {"x", "", "\x1b", " \n"}) {
    SCOPED_TRACE("keys \"" + keys + "\"");
    TempDir dir;
    PairFiles pair = EditedSample(PairKind::VerseKeyed);
    WriteListedPair(dir.Path(), kTsk, pair);
    testsupport::ProgramResult run = RunNotepackIn(dir.Path(), keys);
    EXPECT_EQ(run.exitCode, notepack::kExitDeclined);
    EXPECT_EQ(WithoutBanner(run.output), std::string(kWarningText) + "NOTEPACK TERMINATED\n");
    PairFiles after = ReadPair(dir.Path(), kTsk);
    EXPECT_TRUE(SameBytes(after.data, pair.data));
    EXPECT_TRUE(SameBytes(after.index, pair.index));
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
  }
}

TEST(NotepackRunTest, CarriageReturnCountsAsEnter) {
  TempDir dir;
  testsupport::ProgramResult run = RunNotepackIn(dir.Path(), "\r");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(WithoutBanner(run.output), FinishedRun(PairLines({})));
}

TEST(NotepackRunTest, HelpVersionAndBadArguments) {
  TempDir dir;
  PairFiles pair = EditedSample(PairKind::VerseKeyed);
  WriteListedPair(dir.Path(), kTsk, pair);
  const std::string program = testsupport::ProgramPath("notepack");
  // Enter waits on standard input in all of these runs. Should an argument be ignored and the
  // program go on to its warning, the key would be accepted and the pair compacted, which the
  // comparison at the end would catch.
  for (const char* flag : {"-h", "--help"}) {
    testsupport::ProgramResult help = testsupport::RunProgram(program, {flag}, dir.Path(), "\n");
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match only at the start, so the usage text must come first in the
    // output.
    EXPECT_EQ(help.output.rfind("Usage: notepack", 0), 0u) << help.output;
  }
  testsupport::ProgramResult version = testsupport::RunProgram(program, {"--version"}, dir.Path(), "\n");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "notepack 1.0\n");
  testsupport::ProgramResult bad = testsupport::RunProgram(program, {"TSK"}, dir.Path(), "\n");
  EXPECT_EQ(bad.exitCode, notepack::kExitUsage);
  EXPECT_NE(bad.output.find("TSK"), std::string::npos);
  PairFiles after = ReadPair(dir.Path(), kTsk);
  EXPECT_TRUE(SameBytes(after.data, pair.data)) << "no flag starts a compaction";
  EXPECT_TRUE(SameBytes(after.index, pair.index));
}

TEST(NotepackRunTest, FindsPairsWhateverTheCaseOfTheirNames) {
  TempDir dir;
  PairFiles pair = EditedSample(PairKind::VerseKeyed);
  testsupport::WritePairFiles(dir.Path(), "tsk.ndx", "Tsk.Dat", pair);
  ModelResult expected = ModelCompaction(PairKind::VerseKeyed, pair);
  testsupport::ProgramResult run = RunNotepackIn(dir.Path());
  EXPECT_EQ(run.exitCode, 0);
  // The message shows the name as found in the directory, Tsk.Dat, not the listed TSK.DAT.
  EXPECT_EQ(WithoutBanner(run.output), FinishedRun(PairLines({{kTsk, CompactedText("Tsk.Dat", expected)}})));
  EXPECT_TRUE(SameBytes(ReadFile(dir / "tsk.ndx"), expected.files.index));
  EXPECT_TRUE(SameBytes(ReadFile(dir / "Tsk.Dat"), expected.files.data));
  // The files keep their names. Where the file system ignores case TSK.NDX
  // names the same file, so the directory's own listing is asked.
  std::vector<std::string> names = platform::ListDirectory(dir.Path());
  // Sorted so that the order of the listing does not matter; capitals sort before small letters,
  // which puts Tsk.Dat first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Tsk.Dat", "tsk.ndx"}));
}

TEST(NotepackRunTest, KeepsWhatTheOldIndexHeldBeyondTheResetBlocks) {
  TempDir dir;
  PairFiles pair = EditedSample(PairKind::Lexicon);
  const std::string tail = "tail bytes the index held beyond its blocks";
  // The filler differs from all ones, so the check of the block at byte 1845 * 32 = 59040 can tell
  // a reset block from one that was copied. Bytes from 1846 * 32 = 59072 on lie past the reset and
  // must come through unchanged.
  pair.index.resize(1846 * 32, '\x5A');  // the converter wrote 1845 blocks; the last one is reset too
  pair.index += tail;
  WriteListedPair(dir.Path(), kLex, pair);
  ASSERT_EQ(RunNotepackIn(dir.Path()).exitCode, 0);
  std::string index = ReadFile(dir / "LEX.NDX");
  EXPECT_TRUE(SameBytes(index, ModelCompaction(PairKind::Lexicon, pair).files.index));
  ASSERT_EQ(index.size(), 1846u * 32 + tail.size());
  EXPECT_EQ(index.substr(1846 * 32), tail);
  EXPECT_EQ(index.substr(1845 * 32, 32), std::string(32, '\xFF'));
}

TEST(NotepackRunTest, StaleTemporaryFilesAreReplacedLinksAreNot) {
  TempDir dir;
  PairFiles pair = EditedSample(PairKind::VerseKeyed);
  WriteListedPair(dir.Path(), kTsk, pair);
  WriteFile(dir / "TEMP.VKI", "left by a killed run");
  WriteFile(dir / "TEMP.VKX", "left by a killed run");
  testsupport::ProgramResult run = RunNotepackIn(dir.Path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(SameBytes(ReadFile(dir / "TSK.DAT"), ModelCompaction(PairKind::VerseKeyed, pair).files.data));
  EXPECT_FALSE(HasTemporaryFiles(dir.Path()));

  // TEMP.VKI and TEMP.VKX are ordinary leftovers above and may be overwritten. Here one of them is
  // a link, and writing through it would destroy the file it points to, so the run has to fail
  // before it touches the pair.
  for (const char* name : {"TEMP.VKI", "TEMP.VKX"}) {
    SCOPED_TRACE(name);
    TempDir linked;
    WriteListedPair(linked.Path(), kTsk, pair);
    WriteFile(linked / "precious", "not ours");
    VP_REQUIRE_FACILITY(testsupport::Facility::kSymbolicLinks);
    ASSERT_TRUE(testsupport::MakeSymbolicLink(linked / "precious", linked / name));
    // The first Enter accepts the warning, the second answers the key prompt of the failure
    // message.
    testsupport::ProgramResult refused = RunNotepackIn(linked.Path(), "\n\n");
    EXPECT_EQ(refused.exitCode, notepack::kExitFailed);
    // TEMP.VKX is where the new index is written, and its failure is reported under the name of
    // the index it would replace.
    const std::string message = std::string(name) == "TEMP.VKI"
                                    ? "\nUnable to create \"TEMP.VKI\".  Press <Any Key>.\n"
                                    : "\nUnable to create new TSK.NDX.  Press <Any Key>.\n";
    EXPECT_NE(refused.output.find(message + "\n\aProgram Abnormally Terminated\n"), std::string::npos)
        << refused.output;
    EXPECT_TRUE(SameBytes(ReadFile(linked / "precious"), "not ours"));
    EXPECT_TRUE(SameBytes(ReadFile(linked / "TSK.DAT"), pair.data));
    EXPECT_TRUE(SameBytes(ReadFile(linked / "TSK.NDX"), pair.index));
    // Only the other temporary name is checked, since the test itself put this one there. With
    // TEMP.VKX refused, a TEMP.VKI already begun must be gone again.
    EXPECT_FALSE(FileExists(linked / (std::string(name) == "TEMP.VKI" ? "TEMP.VKX" : "TEMP.VKI")));
  }
}

// The texts that wait for a key are written as prompts (a terminal then
// sees them even when the output is redirected): the warning, and the
// message of a failure.
TEST(NotepackRunTest, TextsBeforeKeyReadsAreWrittenAsPrompts) {
  TempDir dir;
  WriteListedPair(dir.Path(), kTsk, EditedSample(PairKind::VerseKeyed));
  testsupport::FakeConsole console({platform::kKeyEnter, 'x'});
  notepack::NotepackOptions options;
  options.directory = dir.Path();
  // Reports no free space, so the run fails at its disk check without a full disk being needed.
  // Two keys are supplied because both the warning and the failure message wait for one.
  options.freeSpace = [](const std::string&) { return std::optional<std::uint64_t>(0); };  // too little
  EXPECT_EQ(notepack::RunNotepack(console, {}, options), notepack::kExitFailed);
  EXPECT_EQ(console.keysRead, 2);
  EXPECT_EQ(console.prompts,
            std::string(kWarningText) + "\nUnsufficient disk space to clean up Commentary. Press <Any Key>.\n");
}

// Inherits the constructors so that the keys can be passed as for FakeConsole; only the answers
// about the terminal differ, and they select the Unicode shades.
class Utf8Console : public testsupport::FakeConsole {
 public:
  using FakeConsole::FakeConsole;
  bool IsTerminal() const override { return true; }
  bool IsUtf8Terminal() const override { return true; }
};

class PlainTerminalConsole : public testsupport::FakeConsole {
 public:
  using FakeConsole::FakeConsole;
  bool IsTerminal() const override { return true; }
};

// The shades: characters a terminal can show (Unicode on a UTF-8 terminal,
// ASCII on another), the code-page bytes on a pipe; the bar ends where it
// started, for "OK!" to be written over it.
TEST(NotepackRunTest, ShadesSuitTheOutput) {
  TempDir dir;
  PairFiles pair = testsupport::ConvertedPair(PairKind::VerseKeyed, {});
  // Eleven records go past the first nine, so both shades appear: nine dark, ten backspaces, two
  // medium, three backspaces.
  for (int key = 0; key < 11; ++key) pair.data += testsupport::EncodeRecord(static_cast<std::uint16_t>(key), "v");
  testsupport::SetEntry(pair.index, 31103, 0);
  Utf8Console utf8({platform::kKeyEnter});
  PlainTerminalConsole plain({platform::kKeyEnter});
  testsupport::FakeConsole pipe({platform::kKeyEnter});
  struct Case {
    const char* what;
    testsupport::FakeConsole* console;
    std::string dark;
    std::string medium;
  } cases[] = {
      {"UTF-8 terminal", &utf8, "\xE2\x96\x93", "\xE2\x96\x92"},
      {"other terminal", &plain, "#", "-"},
      {"pipe", &pipe, "\xB2", "\xB1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pair is written again for each console, because the run before it compacted the pair and
    // cleared its marker; another run would then print no bar at all.
    WriteListedPair(dir.Path(), kTsk, pair);
    notepack::NotepackOptions options;
    options.directory = dir.Path();
    EXPECT_EQ(notepack::RunNotepack(*c.console, {}, options), 0);
    const std::string& output = c.console->output;
    const std::string before = "Processing Text. Please wait...\n", after = "OK!        \n";
    const std::size_t start = output.find(before) + before.size();
    const std::size_t end = output.find(after, start);
    ASSERT_NE(end, std::string::npos) << output;
    // Cuts out what lies between the line before the bar and the closing OK!, whose trailing
    // spaces wipe out the shades it does not cover itself.
    const std::string bar = output.substr(start, end - start);
    if (c.console == &pipe) {
      EXPECT_EQ(bar, ModelProgress(11)) << "every byte on a pipe";
    } else {
      // A terminal is not sent every step, but shows the same picture.
      EXPECT_EQ(RenderBar(bar, c.dark, c.medium), RenderBar(ModelProgress(11)));
    }
  }
}

}  // namespace
}  // namespace compactortest
