// pairview in-process on small pairs written by the tests' pair writer:
// finding records by key on every class and placement, list and find,
// check on sound and damaged pairs, the TSV export and the JSON lines.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compactor/notepack.h"
#include "pairview/pairview.h"
#include "query/versification.h"
#include "recordpair/record_pair_reader.h"
#include "tests/support/fake_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/json_parser.h"
#include "tests/support/pair_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::FakeConsole;
using testsupport::PairFiles;
using testsupport::PairKind;
using testsupport::TempDir;
using testsupport::TextRecord;

// Everything a caller could observe from one run. The status starts at -1 so that an Outcome
// nobody filled in does not look like a successful run, whose status is 0.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Calls the command's entry point directly, with `args` holding only the arguments and no program
// name. Standard output is taken from the fake console and errors from a separate stream, so a
// test can check that a message went to the right one.
Outcome Pairview(const std::vector<std::string>& args) {
  FakeConsole console;
  std::ostringstream err;
  Outcome run;
  run.status = pairview::RunPairview(args, console, err);
  run.out = console.output;
  run.err = err.str();
  return run;
}

// The same run with the data file read into memory, not mapped: a file
// system of the tests maps nothing.
Outcome PairviewReadingWhole(const std::vector<std::string>& args) {
  // The hook has to be a named local: it must stay installed until Pairview has returned, and a
  // temporary would be gone before the run starts.
  auto unmapped = platform::ScopedFaultHook([](platform::FileOp, const std::string&) { return false; });
  return Pairview(args);
}

// Errors count too, so two runs are equal only when they also complain in the same words.
bool operator==(const Outcome& a, const Outcome& b) {
  return a.status == b.status && a.out == b.out && a.err == b.err;
}

// A parse error is recorded as a test failure, but the function still returns whatever was parsed.
// Callers that index the result therefore assert its size first.
std::vector<testsupport::JsonValue> JsonLines(const std::string& text) {
  std::vector<testsupport::JsonValue> values;
  std::string error;
  EXPECT_TRUE(testsupport::ParseJsonLines(text, &values, &error)) << error << "\n" << text;
  return values;
}

// Keys count verses from 0, so John 3:16, verse 26137, has key 26136, and 31101 is the last verse.
// Key 2 is left out on purpose, which makes Genesis 1:3 the verse without a note. Lines inside a
// text are separated by a carriage return alone.
const std::vector<TextRecord> kVerses = {
    {0, "In the beginning\rGod created"}, {1, "And the earth"}, {26136, "For God so loved\rthe world"},
    {31101, "The grace of our Lord"}};
// Hebrew numbers are their own keys, 1 to 8853, and Greek numbers follow on: G26 has key 8853 + 26
// = 8879. Key 2 is missing, so H2 can serve as the number without a record.
const std::vector<TextRecord> kLexicon = {
    {1, "father"}, {430, "elohim\rgods"}, {8853, "last Hebrew"}, {8853 + 26, "agape\rlove"}, {14752, "last"}};
// The first line of a topic is its title, which is also its label and what a search by title
// compares. The mixed case of "Abaddon" matters to the any-case lookups.
const std::vector<TextRecord> kTopics = {
    {0, "ZERO\rtopic zero"}, {1, "AARON\rbrother of Moses"}, {2, "Abaddon\rthe angel"}, {32767, "LAST\rend"}};

// Writes the index as stem.NDX and the data file as stem plus `dataExt`, which includes its dot.
// The returned path has no extension, and the files live only as long as `dir` does, so the
// TempDir must outlive each use of the path.
std::string WritePair(const TempDir& dir, const std::string& stem, const std::string& dataExt,
                      const PairFiles& files) {
  testsupport::WritePairFiles(dir.Path(), stem + ".NDX", stem + dataExt, files);
  return dir / stem;
}

// ---- show ----

struct ShowCase {
  // Becomes the test's name suffix, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  PairKind kind;
  // Pairview takes the record class from this name, so it has to be a known name of the same class
  // as `kind`.
  const char* stem;
  const char* key;
  const char* text;  // "" when there is no record
};

// A bare number is a key, not a verse or Greek number: "0" is Genesis 1:1 and "8879" is the same
// record as "G26". The rows with empty text cover a gap in the records, a reference that does not
// exist, and keys outside the class's range.
const ShowCase kShowCases[] = {
    {"VerseReference", PairKind::VerseKeyed, "COMMENT", "John 3:16", "For God so loved\nthe world\n"},
    {"VerseAbbreviated", PairKind::VerseKeyed, "TSK", "Jn 3:16", "For God so loved\nthe world\n"},
    {"VerseKeyNumber", PairKind::VerseKeyed, "TSK", "0", "In the beginning\nGod created\n"},
    {"VerseLast", PairKind::VerseKeyed, "TSK", "Rev 22:21", "The grace of our Lord\n"},
    {"VerseWithoutNote", PairKind::VerseKeyed, "TSK", "Gen 1:3", ""},
    {"VerseNoSuchReference", PairKind::VerseKeyed, "TSK", "Gen 51:1", ""},
    {"LexiconHebrew", PairKind::Lexicon, "LEX", "H430", "elohim\ngods\n"},
    {"LexiconHebrewLowerCase", PairKind::Lexicon, "LEX", "h1", "father\n"},
    {"LexiconLastHebrew", PairKind::Lexicon, "LEX", "H8853", "last Hebrew\n"},
    {"LexiconGreek", PairKind::Lexicon, "LEX", "G26", "agape\nlove\n"},
    {"LexiconKey", PairKind::Lexicon, "LEX", "8879", "agape\nlove\n"},
    {"LexiconLastKey", PairKind::Lexicon, "LEX", "14752", "last\n"},
    {"LexiconMissing", PairKind::Lexicon, "LEX", "H2", ""},
    {"LexiconKeyZero", PairKind::Lexicon, "LEX", "0", ""},
    {"TopicNumber", PairKind::Topics, "TOPICS", "1", "AARON\nbrother of Moses\n"},
    {"TopicZero", PairKind::Topics, "TOPICS", "0", "ZERO\ntopic zero\n"},
    {"TopicLast", PairKind::Topics, "TOPICS", "32767", "LAST\nend\n"},
    {"TopicTitleAnyCase", PairKind::Topics, "TOPICS", "aBaDdOn", "Abaddon\nthe angel\n"},
    {"TopicMissingTitle", PairKind::Topics, "TOPICS", "Moses", ""},
    {"TopicTooLarge", PairKind::Topics, "TOPICS", "99999", ""},
};

class ShowTest : public testing::TestWithParam<ShowCase> {};

// Writes a fresh pair for each row and asks for one key. With a single key the text is printed
// bare, without a label line, and its carriage returns come out as line feeds.
TEST_P(ShowTest, FindsTheRecordOfTheKey) {
  const ShowCase& c = GetParam();
  TempDir dir;
  const std::vector<TextRecord>& records =
      c.kind == PairKind::VerseKeyed ? kVerses : c.kind == PairKind::Lexicon ? kLexicon : kTopics;
  const std::string pair =
      WritePair(dir, c.stem, std::string(c.stem) == "COMMENT" ? ".VKC" : ".DAT",
                testsupport::ConvertedPair(c.kind, records));
  Outcome run = Pairview({pair, "show", c.key});
  // A key without a record must fail the run, leave standard output empty and repeat the key as it
  // was typed in the message.
  if (c.text[0] == '\0') {
    EXPECT_EQ(run.status, pairview::kExitFailure);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.key), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.status, pairview::kExitOk) << run.err;
    EXPECT_EQ(run.out, c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ShowTest, testing::ValuesIn(kShowCases),
                         [](const testing::TestParamInfo<ShowCase>& param) { return param.param.name; });

// With more than one key each text is preceded by a "== " line. A missing key does not stop the
// run: H2 is reported as an error and sets the exit status, yet G26 after it is still printed.
TEST(Show, SeveralKeysInOneRunEachUnderItsLabel) {
  TempDir dir;
  const std::string pair = WritePair(dir, "LEX", ".DAT", testsupport::ConvertedPair(PairKind::Lexicon, kLexicon));
  Outcome run = Pairview({pair, "show", "H1", "H2", "G26"});
  EXPECT_EQ(run.status, pairview::kExitFailure);  // H2 has no record
  EXPECT_EQ(run.out, "== H1\nfather\n== G26\nagape\nlove\n");
  EXPECT_NE(run.err.find("no record for H2"), std::string::npos) << run.err;

  Outcome json = Pairview({"--json", pair, "show", "H430", "G26"});
  ASSERT_EQ(json.status, pairview::kExitOk);
  const auto values = JsonLines(json.out);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].Find("key")->number, 430);
  EXPECT_EQ(values[0].Find("label")->text, "H430");
  // The length counts the NUL that ends the stored text: "elohim", a carriage return and "gods"
  // make 6 + 1 + 4 = 11 bytes, and the NUL makes 12.
  EXPECT_EQ(values[0].Find("length")->number, 12);
  EXPECT_EQ(values[0].Find("text")->text, "elohim\ngods");
  EXPECT_EQ(values[1].Find("label")->text, "G26");
}

// Runs notepack in-process on `dir` (Enter at its warning).
void Compact(const TempDir& dir) {
  // The compactor waits for a key at its warning, so the console is loaded with the one Enter it
  // needs. The pair is rewritten in place in `dir`. The ASSERT below leaves only this helper; the
  // calling test runs on after a failure.
  FakeConsole console({platform::kKeyEnter});
  notepack::NotepackOptions options;
  options.directory = dir.Path();
  ASSERT_EQ(notepack::RunNotepack(console, {}, options), notepack::kExitOk) << console.output;
}

// Runs the same questions twice on one pair, before and after compaction. Lookups must give the
// same answers although the index entries have moved, so pairview has to recognise the placement
// from the pair itself.
TEST(Show, FindsTopicsBeforeAndAfterNotepackMovesThemToEntryKMinusOne) {
  TempDir dir;
  testsupport::PairEditor editor(PairKind::Topics, testsupport::ConvertedPair(PairKind::Topics, kTopics));
  // The rewrite gives the pair a longer text for key 2. Its listed length is 7 + 1 + 20 bytes plus
  // the NUL, which is the 29 expected in both rounds.
  editor.Rewrite(2, "Abaddon\rthe angel of the pit");
  const std::string pair = WritePair(dir, "TOPICS", ".DAT", editor.Files());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "as the viewer left it" : "after notepack");
    Outcome info = Pairview({pair, "info"});
    EXPECT_NE(info.out.find(round == 0 ? "placement: key k in entry k\n" : "placement: key k in entry k-1\n"),
              std::string::npos)
        << info.out;
    EXPECT_EQ(Pairview({pair, "show", "1"}).out, "AARON\nbrother of Moses\n");
    EXPECT_EQ(Pairview({pair, "show", "abaddon"}).out, "Abaddon\nthe angel of the pit\n");
    EXPECT_EQ(Pairview({pair, "show", "32767"}).out, "LAST\nend\n");
    Outcome list = Pairview({pair, "list"});
    // Topic 0 is the one difference between the rounds. It drops out of the list once it has no
    // entry, while `check` still reports the pair as sound.
    EXPECT_EQ(list.out, round == 0 ? "0\tZERO\t16\tZERO\n1\tAARON\t23\tAARON\n2\tAbaddon\t29\tAbaddon\n"
                                     "32767\tLAST\t9\tLAST\n"
                                   // The compactor gives topic 0 no entry (k - 1 is -1).
                                   : "1\tAARON\t23\tAARON\n2\tAbaddon\t29\tAbaddon\n32767\tLAST\t9\tLAST\n");
    EXPECT_EQ(Pairview({pair, "check"}).status, pairview::kExitOk);
    // Compacts only after the first round, so the second one reads the files that notepack wrote.
    if (round == 0) Compact(dir);
  }
}

// Uses the library call, not the command line. VerseNote takes a verse number counted from 1 and
// looks up the key one below it, so 26137 finds the record with key 26136. The text comes back as
// stored, with its carriage returns.
TEST(VerseNote, GivesTheNoteOfAVerseNumber) {
  TempDir dir;
  const std::string pair = WritePair(dir, "COMMENT", ".VKC", testsupport::ConvertedPair(PairKind::VerseKeyed, kVerses));
  recordpair::PairReader reader;
  recordpair::PairLocation location;
  std::string error;
  // The pair is opened through its data file, by a lower-case name although the file was written
  // in upper case.
  ASSERT_TRUE(recordpair::OpenPair(dir / "comment.vkc", nullptr, &reader, &location, &error)) << error;
  std::string text;
  ASSERT_TRUE(recordpair::VerseNote(reader, 26137, &text));
  EXPECT_EQ(text, "For God so loved\rthe world");
  EXPECT_TRUE(recordpair::VerseNote(reader, 1, &text));
  EXPECT_EQ(text, "In the beginning\rGod created");
  // No note is found for numbers just outside the range (0 and 31103), for a negative one, or for
  // verse 3, which is in range but has no record.
  for (int verse : {0, 3, 31103, -1}) EXPECT_FALSE(recordpair::VerseNote(reader, verse, &text)) << verse;
}

// ---- list and find ----

const std::vector<TextRecord> kSearchable = {
    {0, "Light and darkness\rThe lights"}, {1, "delight in the LORD"}, {2, "Darkness was upon the deep"},
    {3, "no match here"}};

// The columns are key, label, stored length with its NUL, and first line. Key 0 shows that the two
// differ: its length of 30 covers both lines (18 + 1 + 10 + 1), while the last column stops at the
// carriage return.
TEST(ListAndFind, ListGivesEveryRecordInKeyOrder) {
  TempDir dir;
  const std::string pair = WritePair(dir, "TSK", ".DAT", testsupport::ConvertedPair(PairKind::VerseKeyed, kSearchable));
  Outcome run = Pairview({pair, "list"});
  EXPECT_EQ(run.out,
            "0\tGenesis 1:1\t30\tLight and darkness\n1\tGenesis 1:2\t20\tdelight in the LORD\n"
            "2\tGenesis 1:3\t27\tDarkness was upon the deep\n3\tGenesis 1:4\t14\tno match here\n");
  const auto values = JsonLines(Pairview({"--json", pair, "list"}).out);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0].Find("firstLine")->text, "Light and darkness");
  EXPECT_EQ(values[3].Find("label")->text, "Genesis 1:4");
}

// A record must match each of `words` to be found; `keys` lists the matches in key order.
struct FindCase {
  std::vector<std::string> words;
  std::vector<int> keys;
};

// A word matches only a whole word unless a star stands at its start or end. So "dark" finds
// nothing, "light*" leaves out "delight", and "*light" takes it in. "DARKNESS" with "light" gives
// key 0 alone, because record 2 has the first word but not the second.
TEST(ListAndFind, FindMatchesWordsAnyCaseAndPatterns) {
  TempDir dir;
  const std::string pair = WritePair(dir, "TSK", ".DAT", testsupport::ConvertedPair(PairKind::VerseKeyed, kSearchable));
  const FindCase cases[] = {
      {{"darkness"}, {0, 2}},          {{"DARKNESS", "light"}, {0}},   {{"light*"}, {0}},
      {{"*light"}, {0, 1}},            {{"*ligh*"}, {0, 1}},           {{"lord", "delight"}, {1}},
      {{"dark"}, {}},                  {{"the", "deep"}, {2}},        {{"lights"}, {0}},
  };
  for (const FindCase& c : cases) {
    std::vector<std::string> args{"--json", pair, "find"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    Outcome run = Pairview(args);
    // Finding nothing is still a success: the "dark" case expects this status with no keys.
    EXPECT_EQ(run.status, pairview::kExitOk) << run.err;
    std::vector<int> keys;
    for (const auto& value : JsonLines(run.out)) keys.push_back(static_cast<int>(value.Find("key")->number));
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.words);
  }
  // With --text the last column holds the whole text on one line, with " | " where the carriage
  // return was.
  Outcome text = Pairview({pair, "find", "--text", "lights"});
  EXPECT_EQ(text.out, "0\tGenesis 1:1\t30\tLight and darkness | The lights\n");
  // A star in the middle of a word is refused as a usage error, not searched for literally.
  EXPECT_EQ(Pairview({pair, "find", "a*b"}).status, pairview::kExitUsage);
  // An unknown option is refused too; it is neither shortened to --text nor taken as a word to
  // find.
  EXPECT_EQ(Pairview({pair, "find", "--texts", "a"}).status, pairview::kExitUsage);
}

// ---- check ----

struct Damage {
  const char* name;
  PairKind kind;
  // Damages the sound pair in memory before it is written. It is a plain function pointer, so the
  // lambdas in the table cannot capture anything.
  void (*make)(PairFiles& files);
  // Must be the complete wording without the "problem: " prefix, since the test compares it with a
  // whole line and with a whole JSON string.
  const char* problem;  // the problem's line
  int problems = 1;     // how many the damage makes
};

// Adds bytes to the data file only. No index entry points at the new record until the caller sets
// one with the returned offset. On the pair of kVerses the first record appended lands at offset
// 108.
std::uint32_t Append(PairFiles& files, const std::string& record) {
  // Taken before the bytes are added, while the size is still the offset where the new record will
  // start.
  const auto offset = static_cast<std::uint32_t>(files.data.size());
  files.data += record;
  return offset;
}

// The records of kVerses lie at 0, 33, 51 and 82; the data file is 108 bytes.
const Damage kDamages[] = {
    {"EntryPastTheDataFile", PairKind::VerseKeyed, [](PairFiles& f) { testsupport::SetEntry(f.index, 1, 5000); },
     "entry 1: offset 5000 lies past the end of the data file (108 bytes)"},
    {"EntryInsideARecord", PairKind::VerseKeyed, [](PairFiles& f) { testsupport::SetEntry(f.index, 1, 35); },
     "entry 1: offset 35 is not at a record header (it lies inside the record at offset 33)"},
    {"RecordOverlappingAnother", PairKind::VerseKeyed,
     [](PairFiles& f) {
       // A complete record for key 1: a 4-byte header, "zz" and a NUL, 7 bytes in all. It is
       // hidden in the text of the outer record.
       const std::string inner = testsupport::EncodeRecord(1, "zz");
       // The outer record has key 2 and a text of 7 + 1 = 8 bytes, so it fills offsets 108 to 119.
       // Its text ends in a NUL, which keeps a missing terminator from being reported as a second
       // problem.
       const std::uint32_t outer =
           Append(f, testsupport::EncodeRawRecord(2, static_cast<std::uint16_t>(inner.size() + 1), inner + '\0'));
       // Skips the outer header, so entry 1 points at offset 112, where the inner record starts.
       // Its key is right for entry 1, which leaves the overlap as the only thing to report.
       testsupport::SetEntry(f.index, 1, outer + 4);
     },
     "entry 1: the record at offset 112 overlaps the record at offset 108"},
    {"KeyOfAnotherEntry", PairKind::VerseKeyed, [](PairFiles& f) { testsupport::SetEntry(f.index, 5, 0); },
     "entry 5: the record at offset 0 has key 0, which belongs in entry 0"},
    {"LexiconKeyInItsOwnEntry", PairKind::Lexicon, [](PairFiles& f) { testsupport::SetEntry(f.index, 1, 0); },
     "entry 1: the record at offset 0 has key 1, which belongs in entry 0"},
    {"LengthPastTheFile", PairKind::VerseKeyed,
     [](PairFiles& f) { Append(f, testsupport::EncodeRawRecord(7, 500, "short")); },
     "record at offset 108: its length 500 runs past the end of the data file (117 bytes); the rest of the "
     "file is not read as records"},
    {"TextWithoutNul", PairKind::VerseKeyed,
     [](PairFiles& f) { testsupport::SetEntry(f.index, 8, Append(f, testsupport::EncodeRawRecord(8, 3, "abc"))); },
     "record at offset 108 (key 8): its text does not end in a NUL"},
    {"TextWithLineFeed", PairKind::VerseKeyed,
     [](PairFiles& f) { testsupport::SetEntry(f.index, 9, Append(f, testsupport::EncodeRecord(9, "a\nb"))); },
     "record at offset 108 (key 9): its text holds a line feed"},
    {"EntryAtADeadRecord", PairKind::VerseKeyed,
     [](PairFiles& f) { testsupport::SetEntry(f.index, 9, Append(f, testsupport::EncodeRecord(0xFFFF, "old"))); },
     "entry 9: points at the dead record at offset 108"},
    {"TopicsMixingPlacements", PairKind::Topics,
     [](PairFiles& f) { testsupport::SetEntry(f.index, 10, Append(f, testsupport::EncodeRecord(11, "ELEVEN"))); },
     "the index mixes placements: 4 entries hold key k in entry k, 1 in entry k-1", 2},
    {"StrayBytesAtTheEnd", PairKind::VerseKeyed, [](PairFiles& f) { f.data += std::string("\x01\x00", 2); },
     "the data file ends in 2 bytes at offset 108 that are not a whole record header"},
    {"IndexTooShort", PairKind::VerseKeyed, [](PairFiles& f) { f.index.resize(100); },
     "the index holds 100 bytes, fewer than the 124416 of entries 0 to 31103 (the modification "
     "marker is the last)"},
};

class CheckDamage : public testing::TestWithParam<Damage> {};

// Shows first that the pair passes `check` undamaged, so that whatever is reported later comes
// from the damage. Then the damaged pair is checked as text and as JSON, read by the other
// commands, and read once more without mapping.
TEST_P(CheckDamage, IsNamedAsAProblem) {
  const Damage& d = GetParam();
  const std::vector<TextRecord>& records =
      d.kind == PairKind::VerseKeyed ? kVerses : d.kind == PairKind::Lexicon ? kLexicon : kTopics;
  PairFiles files = testsupport::ConvertedPair(d.kind, records);
  const char* stem = d.kind == PairKind::VerseKeyed ? "TSK" : d.kind == PairKind::Lexicon ? "LEX" : "TOPICS";
  // The sound and the damaged pair use the same file names, so each gets its own directory.
  TempDir sound;
  const Outcome before = Pairview({WritePair(sound, stem, ".DAT", files), "check"});
  ASSERT_EQ(before.status, pairview::kExitOk);
  ASSERT_EQ(before.out.substr(before.out.size() - 3), "ok\n");
  d.make(files);
  TempDir dir;
  const std::string pair = WritePair(dir, stem, ".DAT", files);
  Outcome run = Pairview({pair, "check"});
  EXPECT_EQ(run.status, pairview::kExitFailure);
  // The prefix and the line feed pin the message to a whole line; a longer message that merely
  // starts the same way does not pass.
  EXPECT_NE(run.out.find("problem: " + std::string(d.problem) + "\n"), std::string::npos) << run.out;
  // The line feed in front pins the number, so that 12 problems cannot pass for 2. The word stays
  // plural for a count of 1.
  EXPECT_NE(run.out.find("\n" + std::to_string(d.problems) + " problems\n"), std::string::npos) << run.out;

  const auto values = JsonLines(Pairview({"--json", pair, "check"}).out);
  // A check gives one JSON object for the whole pair, not one for each problem.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_FALSE(values[0].Find("ok")->boolean);
  bool named = false;
  // The strings in the JSON array carry no "problem: " prefix.
  for (const auto& problem : values[0].Find("problems")->items) named = named || problem.text == d.problem;
  EXPECT_TRUE(named);
  // Every other command reads the damaged pair without failing on it.
  for (const char* command : {"info", "list", "export"}) EXPECT_EQ(Pairview({pair, command}).status, 0) << command;
  // Mapped or read whole, the data file gives the same answers.
  for (const char* command : {"check", "info", "list", "export"}) {
    // Compares status, output and errors together. On damaged pairs this matters most, since both
    // ways of reading must stop at the same end of the data.
    EXPECT_TRUE(Pairview({pair, command}) == PairviewReadingWhole({pair, command})) << command;
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, CheckDamage, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& param) { return param.param.name; });

TEST(Check, EditsOfTheViewerAreFactsNotProblems) {
  testsupport::PairEditor editor(PairKind::VerseKeyed, testsupport::ConvertedPair(PairKind::VerseKeyed, kVerses));
  // The old record of key 1 stays in the data file as a dead one: 4 + 13 + 1 = 18 bytes at offset
  // 33, the figures in the first note.
  editor.Rewrite(1, "And the earth was without form");
  // Adds a second live record for a key that already has one. The entry moves to the new copy, so
  // the older one at offset 51 is live but no longer reached.
  editor.AppendDuplicate(26136, "For God so loved the world");
  TempDir dir;
  const std::string pair = WritePair(dir, "TSK", ".DAT", editor.Files());
  Outcome run = Pairview({pair, "check"});
  EXPECT_EQ(run.status, pairview::kExitOk);
  // Three notes and still "ok" with a successful status: notes do not count as problems.
  EXPECT_EQ(run.out,
            "note: 1 dead records, 18 bytes\n"
            "note: the modification marker is set: notepack would compact the pair\n"
            "note: the live record at offset 51 (key 26136, John 3:16) is reached by no entry; notepack would "
            "index it again\n"
            "ok\n");
  // Five live records for four keys, because both copies of John 3:16 count.
  Outcome info = Pairview({pair, "info"});
  EXPECT_NE(info.out.find("live records: 5\ndead records: 1\ndead bytes: 18\nmarker: set"), std::string::npos)
      << info.out;
  // The same notes as the facts of the JSON object, in the same order.
  auto jsonFacts = [&pair] {
    // Runs the check anew at each call, so the same lambda serves before and after compaction. If
    // the output does not have the expected shape it returns an empty list, and the comparison
    // then fails with both lists printed.
    std::vector<std::string> facts;
    const auto values = JsonLines(Pairview({"--json", pair, "check"}).out);
    if (values.size() == 1 && values[0].Find("facts") != nullptr) {
      for (const auto& fact : values[0].Find("facts")->items) facts.push_back(fact.text);
    }
    return facts;
  };
  const std::string unreachedBefore =
      "the live record at offset 51 (key 26136, John 3:16) is reached by no entry; notepack would index it again";
  EXPECT_EQ(jsonFacts(), (std::vector<std::string>{"1 dead records, 18 bytes",
                                                   "the modification marker is set: notepack would compact the pair",
                                                   unreachedBefore}));
  // notepack keeps both live copies and indexes the last one.
  Compact(dir);
  // The dead 18 bytes are gone, so the older copy has moved from offset 51 to 33, right behind the
  // 33-byte record of key 0. The marker's note is gone as well, but this copy is still reached by
  // no entry.
  EXPECT_EQ(Pairview({pair, "check"}).out,
            "note: the live record at offset 33 (key 26136, John 3:16) is reached by no entry; notepack would "
            "index it again\nok\n");
  EXPECT_EQ(jsonFacts(), (std::vector<std::string>{"the live record at offset 33 (key 26136, John 3:16) is reached "
                                                   "by no entry; notepack would index it again"}));
  // Lookup goes through the index, so it gives the newer text and not the first live copy in the
  // file.
  EXPECT_EQ(Pairview({pair, "show", "John 3:16"}).out, "For God so loved the world\n");
}

// ---- export ----

TEST(Export, WritesLabelAndEscapedTextPerRecord) {
  TempDir dir;
  const std::string pair =
      WritePair(dir, "LEX", ".DAT", testsupport::ConvertedPair(PairKind::Lexicon, {{1, "a\tb\\c\rd"}, {8854, "alpha"}}));
  // Tabs and line ends separate the fields and records of the export, so inside a text they are
  // written as escapes, and the backslash is doubled to keep these unambiguous. Key 8854 is
  // labelled G1, being 8853 + 1.
  EXPECT_EQ(Pairview({pair, "export"}).out, "H1\ta\\tb\\\\c\\rd\nG1\talpha\n");
  Outcome toFile = Pairview({pair, "export", dir / "out.tsv"});
  EXPECT_EQ(toFile.status, pairview::kExitOk) << toFile.err;
  EXPECT_EQ(testsupport::ReadFile(dir / "out.tsv"), "H1\ta\\tb\\\\c\\rd\nG1\talpha\n");
  ASSERT_EQ(Pairview({"--json", pair, "export", dir / "out.jsonl"}).status, pairview::kExitOk);
  const auto values = JsonLines(testsupport::ReadFile(dir / "out.jsonl"));
  ASSERT_EQ(values.size(), 2u);
  // The JSON export turns the carriage return into a line feed, as `show` does, where the TSV
  // keeps it as an escaped \r.
  EXPECT_EQ(values[0].Find("text")->text, "a\tb\\c\nd");
  EXPECT_EQ(values[1].Find("label")->text, "G1");
  // Nothing is overwritten: an existing file, nor a file of the pair.
  EXPECT_EQ(Pairview({pair, "export", dir / "out.tsv"}).status, pairview::kExitFailure);
  // The data file is copied beforehand, since the refusal alone would not show that its bytes were
  // left untouched.
  const std::string data = testsupport::ReadFile(dir / "LEX.DAT");
  Outcome own = Pairview({pair, "export", dir / "LEX.DAT"});
  EXPECT_EQ(own.status, pairview::kExitFailure);
  EXPECT_EQ(testsupport::ReadFile(dir / "LEX.DAT"), data);
}

// Every byte that a field escapes, at each place of an eight-byte word and
// after texts of every length up to two words, alone among letters and next
// to the bytes that are close to them but stand as they are (the other
// control bytes, '[' and ']', bytes of UTF-8).
TEST(Export, EscapesEachEscapedByteWhereverItStands) {
  struct Escape {
    char byte;
    const char* escaped;
  };
  const Escape escapes[] = {{'\r', "\\r"}, {'\n', "\\n"}, {'\t', "\\t"}, {'\\', "\\\\"}};
  // Sixteen plain letters, so that two full words without anything to escape follow the escaped
  // byte.
  const std::string letters = "bcdefghijklmnopq";
  // The explicit length takes the 12 bytes written here and the literal's closing NUL, so a NUL is
  // also among the bytes that must pass unchanged.
  const std::string nearby = std::string("\x01\x08\x0b\x0c\x0e\x1f[]\x7f\xc3\xa9z", 13);
  std::vector<TextRecord> records;
  std::string expected;
  // Starts at 1, the first Hebrew number. The 137 records made below stay far under 8854, so each
  // label is "H" and the key.
  int key = 1;
  // Adds a record and its expected line together. The key goes up only in the second statement,
  // after both have used it, and because keys only rise, `expected` is already in the order of the
  // export.
  auto add = [&](const std::string& text, const std::string& escaped) {
    records.push_back({key, text});
    expected += "H" + std::to_string(key++) + "\t" + escaped + "\n";
  };
  for (const Escape& e : escapes) {
    // Lengths 0 to 16 put the byte at each of the eight places in a word, in the first word and
    // the second, and at the start of a third.
    for (std::size_t before = 0; before <= 16; ++before) {
      const std::string lead(before, 'a');
      add(lead + e.byte + letters, lead + e.escaped + letters);
      // The bytes are doubled first because one copy is 13 long and up to 16 are needed.
      const std::string mixed = (nearby + nearby).substr(0, before);
      add(mixed + e.byte + nearby, mixed + e.escaped + nearby);
    }
  }
  // A text with nothing to escape must come out exactly as it went in.
  add(nearby + nearby, nearby + nearby);
  TempDir dir;
  const std::string pair = WritePair(dir, "LEX", ".DAT", testsupport::ConvertedPair(PairKind::Lexicon, records));
  const Outcome run = Pairview({pair, "export"});
  EXPECT_EQ(run.status, pairview::kExitOk) << run.err;
  EXPECT_EQ(run.out, expected);
}

// Verse labels come a chapter at a time: each verse of a chapter, the
// chapter's last and the next one's first, across books, the Bible's last
// verse, and a key past it.
TEST(Export, LabelsEveryVerseByItsReference) {
  std::vector<TextRecord> records;
  // Each edge has a key on both sides: 30 and 31 for a chapter, 1532 and 1533 for a book, 31101
  // and 31102 for the end of the Bible.
  for (int key : {0, 1, 9, 10, 30, 31, 1532, 1533, 23144, 31100, 31101, 31102}) {
    records.push_back({key, "v" + std::to_string(key)});
  }
  TempDir dir;
  const std::string pair = WritePair(dir, "TSK", ".DAT", testsupport::ConvertedPair(PairKind::VerseKeyed, records));
  std::string expected;
  for (const TextRecord& r : records) {
    // Verse numbers count from 1 and keys from 0, hence the added 1. A key that is no verse is
    // labelled with "#" and its number.
    const std::string label = r.key < recordpair::kVerseKeyedRecords
                                  ? query::ReferenceText(static_cast<std::uint16_t>(r.key + 1))
                                  : "#" + std::to_string(r.key);
    expected += label + "\t" + r.text + "\n";
  }
  // The expected labels come from the query library, so these two checks against written-out
  // references make sure that the expectation itself is right at a chapter's end and at a book's
  // end.
  EXPECT_NE(expected.find("Genesis 1:31\tv30\nGenesis 2:1\tv31\n"), std::string::npos) << expected;
  EXPECT_NE(expected.find("Genesis 50:26\tv1532\nExodus 1:1\tv1533\n"), std::string::npos) << expected;
  EXPECT_EQ(Pairview({pair, "export"}).out, expected);
}

// A topic's title is its label, escaped as its text is.
TEST(Export, EscapesTheTitlesOfTopics) {
  TempDir dir;
  const std::string pair = WritePair(dir, "TOPICS", ".DAT",
                                     testsupport::ConvertedPair(PairKind::Topics, {{1, "A\tB\\C\rthe text"}}));
  // The title appears twice: once as the label, cut at the carriage return, and once as the first
  // line of the full text. Both are escaped alike, so a tab in a title does not add a column.
  EXPECT_EQ(Pairview({pair, "export"}).out, "A\\tB\\\\C\tA\\tB\\\\C\\rthe text\n");
}

// UXREF is a name pairview knows and can otherwise export, so the refusal concerns only the
// --module form.
TEST(Export, ModuleIsRefusedForPairsModconvDoesNotWrite) {
  TempDir dir;
  const std::string pair = WritePair(dir, "UXREF", ".DAT", testsupport::ConvertedPair(PairKind::VerseKeyed, kVerses));
  Outcome run = Pairview({pair, "export", "--module", dir / "module"});
  EXPECT_EQ(run.status, pairview::kExitFailure);
  EXPECT_NE(run.err.find("modconv writes no pair named UXREF"), std::string::npos) << run.err;
  // The refusal has to come before anything is created, leaving no empty directory behind.
  EXPECT_FALSE(testsupport::FileExists(dir / "module"));
}

// ---- names and arguments ----

TEST(Names, EitherFileOrTheStemInAnyCaseNamesThePair) {
  TempDir dir;
  WritePair(dir, "LEX", ".DAT", testsupport::ConvertedPair(PairKind::Lexicon, kLexicon));
  // The files on disk are LEX.NDX and LEX.DAT; the names cover the stem and both files, in upper,
  // lower and mixed case.
  for (const char* name : {"LEX", "lex", "LEX.NDX", "lex.ndx", "Lex.Dat"}) {
    Outcome run = Pairview({dir / name, "show", "H1"});
    EXPECT_EQ(run.out, "father\n") << name << ": " << run.err;
  }
  // A known stem does not help when the extension is that of neither file.
  Outcome wrong = Pairview({dir / "LEX.TXT", "info"});
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.err.find("is not a pair"), std::string::npos) << wrong.err;
  // TSK is a known name, so this gets past the naming rules and fails only when the files are
  // opened.
  Outcome missing = Pairview({dir / "TSK", "info"});
  EXPECT_EQ(missing.status, pairview::kExitFailure);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

// Keeps two separate tables in step. It goes one way only: each pair the compactor lists must be
// known here with the same class and data file, but a name known only to pairview goes unnoticed.
TEST(Names, TheKnownPairsHaveTheClassesOfTheCompactorsList) {
  for (const notepack::PairEntry& listed : notepack::kPairList) {
    const std::string index = listed.indexFile;
    // The compactor lists whole file names, while pairview looks up the stem, so the name is cut
    // at its first dot.
    const std::string stem = index.substr(0, index.find('.'));
    const recordpair::PairName* known = recordpair::FindPairName(stem);
    ASSERT_NE(known, nullptr) << stem;
    EXPECT_EQ(known->recordClass, listed.recordClass) << stem;
    EXPECT_EQ(stem + known->dataExtension, listed.dataFile);
    // The compactor places topics one entry lower than the converter.
    EXPECT_EQ(listed.entryShift, known->recordClass == PairKind::Topics ? recordpair::kKeyMinusOne
                                                                        : recordpair::ConverterShift(known->recordClass))
        << stem;
  }
}

// The class decides how keys are read and placed, and it normally comes from the name. For an
// unknown name the run stops with a usage error that lists the known ones, unless --class gives
// it, as a separate argument or after an equals sign.
TEST(Names, AnUnknownNameNeedsItsClass) {
  TempDir dir;
  WritePair(dir, "MYNOTES", ".DAT", testsupport::ConvertedPair(PairKind::VerseKeyed, kVerses));
  Outcome refused = Pairview({dir / "MYNOTES", "info"});
  EXPECT_EQ(refused.status, pairview::kExitUsage);
  EXPECT_NE(refused.err.find("LEX, LEX2, TSK, COMMENT, PNT, TOPICS, TOPICS2, MARGINOT, RWP, COMMENTW, UXREF"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Pairview({"--class", "verse", dir / "MYNOTES", "show", "Gen 1:2"}).out, "And the earth\n");
  // The class is accepted, so this is a failed lookup and not a usage error. A lexicon keeps key 1
  // in entry 0, and in this verse pair entry 0 holds the record of key 0.
  EXPECT_EQ(Pairview({"--class=lexicon", dir / "MYNOTES", "show", "1"}).status, pairview::kExitFailure);
}

TEST(Arguments, BadCommandLinesAreUsageErrors) {
  TempDir dir;
  const std::string pair =
      WritePair(dir, "LEX", ".DAT", testsupport::ConvertedPair(PairKind::Lexicon, kLexicon));
  // Covers missing parts (no arguments, no command, no key, an option without its value), unknown
  // ones, and too many operands.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {pair},
      {pair, "nosuch"},
      {pair, "show"},
      {pair, "info", "extra"},
      {"--class", "poetry", pair, "info"},
      {"--class"},
      {"--frobnicate", pair, "info"},
      {pair, "export", "--module"},
      {pair, "export", "a", "b"},
  };
  for (const auto& line : lines) {
    Outcome run = Pairview(line);
    EXPECT_EQ(run.status, pairview::kExitUsage) << testing::PrintToString(line);
    // The hint belongs to usage errors as a whole, whatever the message before it says.
    EXPECT_NE(run.err.find("Try 'pairview --help'."), std::string::npos);
  }
  // Help is asked for, so it goes to standard output and succeeds without a pair being named.
  Outcome help = Pairview({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--json", "--class", "--text", "--module", "info", "show", "list", "find", "check",
                             "export"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

// A byte that is not part of valid UTF-8 is read as one Latin-1 character, while sequences that
// are already valid stay as they are.
TEST(Json, TextsThatAreNotUtf8StayValidJson) {
  TempDir dir;
  const std::string pair = WritePair(
      dir, "TSK", ".DAT", testsupport::ConvertedPair(PairKind::VerseKeyed, {{0, "caf\xe9 \"quoted\" \x01\x7f \xc3\xa9t\xc3"}}));
  const auto values = JsonLines(Pairview({"--json", pair, "show", "0"}).out);
  ASSERT_EQ(values.size(), 1u);
  // The lone E9 became C3 A9 and the C3 at the very end, with nothing after it, became C3 83. The
  // C3 A9 between them was valid and was not converted a second time. The quotes and the control
  // byte come back unchanged from the parser.
  EXPECT_EQ(values[0].Find("text")->text, "caf\xc3\xa9 \"quoted\" \x01\x7f \xc3\xa9t\xc3\x83");
}

}  // namespace
