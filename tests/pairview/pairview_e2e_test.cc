// The built pairview on pairs that the built modconv writes: from modules
// with awkward lines (no corpora needed), and from the real corpora, whose
// text files are the truth: every Strong's number and every Nave's topic
// shows its entry, list and find agree with a scan, check passes before and
// after notepack, and export --module gives modconv back the same pair.
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recordpair/record_pair_reader.h"
#include "tests/support/compare.h"
#include "tests/support/json_parser.h"
#include "tests/support/pair_writer.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/v6_module_writer.h"

namespace {

using testsupport::ProgramPath;
using testsupport::ProgramResult;
using testsupport::RunProgram;
using testsupport::SameBytes;
using testsupport::TempDir;

ProgramResult Pairview(const std::vector<std::string>& args) { return RunProgram(ProgramPath("pairview"), args); }

// Creates the output directory before the run. The exit status is left for the caller to check.
ProgramResult Modconv(const std::string& modules, const std::string& out, int type) {
  testsupport::MakeDirectories(out);
  return RunProgram(ProgramPath("modconv"), {modules, out, std::to_string(type)});
}

// A text that does not parse is a test failure here but does not stop the test, so callers compare
// the number of values with what they expect before indexing into them.
std::vector<testsupport::JsonValue> JsonLines(const std::string& text) {
  std::vector<testsupport::JsonValue> values;
  std::string error;
  EXPECT_TRUE(testsupport::ParseJsonLines(text, &values, &error)) << error;
  return values;
}

// Every record of a pair by key, as a reader finds it through the index.
std::map<int, std::string> RecordsOf(const std::string& pair, recordpair::RecordClass c) {
  // Opens the pair, scans its data file, and then takes the records the index reaches under the
  // shift FindPlacement works out. A failed step is reported with its error text but does not end
  // the function.
  recordpair::PairReader reader;
  recordpair::PairLocation location;
  std::string error;
  std::map<int, std::string> records;
  EXPECT_TRUE(recordpair::OpenPair(pair, &c, &reader, &location, &error)) << error;
  recordpair::DataScan scan;
  EXPECT_TRUE(recordpair::ScanData(reader, &scan, &error)) << error;
  for (const auto& reached : recordpair::ReachedRecords(reader, scan, recordpair::FindPlacement(reader, scan).shift)) {
    // The text is copied into a string of its own because the reader and the scan end with this
    // function while the map is returned.
    records[reached.record.key] = std::string(reached.record.text);
  }
  return records;
}

// export --module into a new directory, then modconv on it; the exit
// status of the export.
int ExportAndConvert(const std::string& pair, const std::string& modules, const std::string& out, int type,
                     std::string* errors) {
  // The conversion runs even when the export returns a failure status: an export that had to leave
  // out some records still writes a module of the others, and AwkwardModule compares those.
  ProgramResult exported = Pairview({pair, "export", "--module", modules});
  *errors = exported.errors;
  ProgramResult converted = Modconv(modules, out, type);
  EXPECT_EQ(converted.exitCode, 0) << converted.output;
  return exported.exitCode;
}

// ---- Modules with awkward lines ----

// Lines with runs of blanks and backslashes at every distance from the
// piece boundaries modconv reads at, digits at the start, long lines.
std::string AwkwardLine(std::mt19937& random) {
  // Nine characters, with the blank three times and the backslash twice, so that doubles of them
  // come up often in a long line. The * and the 1 stand for themselves.
  static const char kAlphabet[] = "ab  \\\\*1 ";
  const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 700)(random);
  std::string line;
  for (std::size_t i = 0; i < length; ++i) {
    // The pick runs from 0 to 100 inclusive. 0 to 89 give a letter from c to v; 90 to 100 index
    // the alphabet by the remainder of 9, so 90 gives a, 92 a blank, 94 a backslash, 97 the digit,
    // and 99 starts again at a. The sizeof less 1 leaves out the terminating NUL, which must not
    // get into a line.
    const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, 100)(random);
    line += pick < 90 ? static_cast<char>('c' + pick % 20) : kAlphabet[pick % (sizeof kAlphabet - 1)];
  }
  return line;
}

// Writes a module of random lines, converts it, exports the pair as a module again and converts
// that. A record may be missing from the second pair only if the export named it in its errors;
// the rest must have the same text.
TEST(AwkwardModule, ExportGivesModconvBackThePairExceptTheRecordsItNames) {
  TempDir dir;
  // The fixed seed repeats the same lines on each run. Another standard library may draw other
  // numbers from the distributions, so the checks below allow for some named records instead of
  // expecting an exact count.
  std::mt19937 random(7);
  testsupport::V6ModuleWriter notes(dir / "bible", "NOTES", 'V');
  // Steps of 37 give 841 records, from 1 to 31081, spread over the whole range of verse numbers.
  // The check for more than 800 below leaves room for a few that do not reach the first pair.
  for (long number = 1; number <= 31102; number += 37) {
    std::vector<std::string> lines;
    const int count = std::uniform_int_distribution<int>(1, 4)(random);
    for (int i = 0; i < count; ++i) lines.push_back(testsupport::ProtectLine(AwkwardLine(random)));
    notes.AddRecord(number, lines);
  }
  notes.Write();
  ASSERT_EQ(Modconv(dir / "bible", dir / "first", 4).exitCode, 0);
  std::string errors;
  const int status = ExportAndConvert(dir / "first/COMMENT", dir / "module", dir / "second", 4, &errors);

  const auto first = RecordsOf(dir / "first/COMMENT", recordpair::RecordClass::VerseKeyed);
  const auto second = RecordsOf(dir / "second/COMMENT", recordpair::RecordClass::VerseKeyed);
  ASSERT_GT(first.size(), 800u);
  std::size_t named = 0;
  for (const auto& record : first) {
    // The blank and parenthesis after the key end the number: without them key 74 would also be
    // found in the message for record 740.
    const bool isNamed = errors.find("record " + std::to_string(record.first) + " (") != std::string::npos;
    named += isNamed ? 1 : 0;
    auto other = second.find(record.first);
    if (!isNamed) {
      ASSERT_NE(other, second.end()) << record.first;
      EXPECT_EQ(other->second, record.second) << record.first;
    } else {
      EXPECT_EQ(other, second.end()) << record.first;
    }
  }
  // The loop only looks up keys of the first pair. With each of those either present or named,
  // equal sums show that the second pair has no key of its own.
  EXPECT_EQ(second.size() + named, first.size());
  EXPECT_EQ(status, named == 0 ? 0 : 1) << errors;
  // The layouts leave very few records without a source form.
  EXPECT_LT(named, first.size() / 20) << errors;
  // The files can be compared byte by byte only when no record was left out, since a missing
  // record changes both the data and the index.
  if (named == 0) {
    EXPECT_TRUE(SameBytes(testsupport::ReadFile(dir / "second/COMMENT.VKC"), testsupport::ReadFile(dir / "first/COMMENT.VKC")));
    EXPECT_TRUE(SameBytes(testsupport::ReadFile(dir / "second/COMMENT.NDX"), testsupport::ReadFile(dir / "first/COMMENT.NDX")));
  }
}

// ---- The corpora ----

// An entry of a corpus file: its number (or place) and its text lines.
struct Entry {
  // Taken from the header line in the numbered corpora, otherwise the entry's place in the file
  // counted from 1.
  long number = 0;
  std::string title;  // "$$$TITLE" entries
  std::vector<std::string> lines;
};

// A line starting with $$$ opens an entry and the lines up to the next one belong to it; lines
// before the first are dropped. Numbered files must have a number after the $$$, or stol throws.
// In the others the rest of the header is the title. Empty lines are kept here and skipped by
// RecordText.
std::vector<Entry> ReadEntries(const std::string& path, bool numbered) {
  std::vector<Entry> entries;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary, so the CR of a CRLF line end is still there on every platform
    // and is taken off by hand.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 3, "$$$") == 0) {
      Entry entry;
      entry.number = numbered ? std::stol(line.substr(3)) : static_cast<long>(entries.size()) + 1;
      if (!numbered) {
        entry.title = line.substr(3);
        // The title is also the first line of the record's text, so the expected text has to begin
        // with it.
        entry.lines.push_back(entry.title);
      }
      entries.push_back(entry);
    } else if (!entries.empty()) {
      entries.back().lines.push_back(line);
    }
  }
  return entries;
}

// The record modconv makes of the lines (which the corpora give without
// runs of blanks or backslashes, so that cleaning only takes the blank that
// protects a leading digit): each line read in pieces of 199 characters, a
// piece that would take the record past 29,999 characters dropped, the
// lines joined by CR.
std::string RecordText(const std::vector<std::string>& lines) {
  // This is a second, independent account of the conversion, which the tests hold against what
  // pairview prints.
  std::string text;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    // The protecting blank and the line end both count towards the pieces. A line of 250
    // characters starting with a digit becomes 252: the first piece is the blank and 198
    // characters, the second the other 52 and the line end.
    const std::string source = (line[0] >= '0' && line[0] <= '9' ? " " : "") + line + "\n";
    bool lineHasText = false;
    for (std::size_t start = 0; start < source.size(); start += 199) {
      std::string piece = source.substr(start, 199);
      if (start == 0 && piece[0] == ' ') piece.erase(0, 1);
      // The line end is a piece of its own when the source before it fills whole pieces, as with a
      // line of 199 characters. It becomes a CR only if an earlier piece of the line was kept and
      // there is room for one more character.
      if (piece == "\n") {
        if (start > 0 && lineHasText && text.size() + 1 <= 29999) text += '\r';
        continue;
      }
      if (piece.back() == '\n') piece.back() = '\r';
      // Only this piece is dropped, and the loop goes on, because a shorter one may still fit.
      // With 29,900 characters in the text, a piece of 199 would make 30,099 and is left out,
      // while a following piece of 50 makes 29,950 and is kept.
      if (text.size() + piece.size() > 29999) continue;
      text += piece;
      lineHasText = true;
    }
  }
  // Each line brought its own CR, so the last one is removed to leave CRs only between lines.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// Turns the CRs of a record into the line feeds that show writes in its JSON text.
std::string Lines(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

// Modules from the corpora and their pairs, made once for the suite.
class Corpora : public testing::Test {
 protected:
  // Without the corpora this leaves dir_ null and makes no pairs; SetUp then skips each test
  // before it can use them.
  static void SetUpTestSuite() {
    data_ = testsupport::SharedDataDir();
    if (data_.empty()) return;
    dir_ = new TempDir;
    // RecordText does no cleaning of blanks or backslashes, so its results hold only for lines
    // without doubles and without a leading blank. This confirms that for the three corpora it is
    // used on; the KJV text is not among them.
    for (const char* file : {"strongs-hebrew.txt", "strongs-greek.txt", "naves.txt"}) {
      for (const Entry& entry : ReadEntries(data_ + "/" + file, std::string(file) != "naves.txt")) {
        for (const std::string& line : entry.lines) {
          ASSERT_EQ(line.find("  "), std::string::npos) << file;
          ASSERT_EQ(line.find("\\\\"), std::string::npos) << file;
          ASSERT_TRUE(line.empty() || line[0] != ' ') << file;
        }
      }
    }
    using testsupport::V6ModuleWriter;
    // Hebrew and Greek go into the same directory because one conversion of type 1 makes a single
    // LEX pair of both, with the Greek keys following the Hebrew ones.
    V6ModuleWriter hebrew(*dir_ / "lex", "HEBREW", 'H');
    hebrew.AddEntries(testsupport::ReadDollarCorpus(data_ + "/strongs-hebrew.txt", true));
    hebrew.Write();
    V6ModuleWriter greek(*dir_ / "lex", "GREEK", 'G');
    greek.AddEntries(testsupport::ReadDollarCorpus(data_ + "/strongs-greek.txt", true));
    greek.Write();
    V6ModuleWriter notes(*dir_ / "kjv", "NOTES", 'V');
    notes.AddEntries(testsupport::ReadVerseCorpus(data_ + "/kjv.tsv"));
    notes.Write();
    V6ModuleWriter topics(*dir_ / "topics", "TOPICS", 'T');
    topics.AddEntries(testsupport::ReadDollarCorpus(data_ + "/naves.txt", false));
    topics.Write();
    ASSERT_EQ(Modconv(*dir_ / "lex", *dir_ / "pairs", 1).exitCode, 0);
    ASSERT_EQ(Modconv(*dir_ / "kjv", *dir_ / "pairs", 4).exitCode, 0);
    ASSERT_EQ(Modconv(*dir_ / "topics", *dir_ / "pairs", 6).exitCode, 0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (data_.empty()) GTEST_SKIP() << "real corpora not found (set VP_SHARED_DATA or place shared/data beside the "
                                       "project); skipping";
  }

  // Takes a bare stem or a file name with its extension; the tests pass both to pairview.
  static std::string Pair(const std::string& name) { return *dir_ / ("pairs/" + name); }

  // `show` of many keys in few runs (a command line of Windows holds
  // 32767 characters): the JSON objects of all of them.
  static std::vector<testsupport::JsonValue> ShowAll(const std::string& pair, const std::vector<std::string>& keys) {
    std::vector<testsupport::JsonValue> all;
    // 2000 keys such as H1234, each with a blank, come to about 12,000 characters, well within the
    // limit. Runs are made in key order and their results appended, so the result at i belongs to
    // the key at i as long as the sizes agree.
    for (std::size_t from = 0; from < keys.size(); from += 2000) {
      std::vector<std::string> args{"--json", pair, "show"};
      args.insert(args.end(), keys.begin() + static_cast<std::ptrdiff_t>(from),
                  keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), from + 2000)));
      ProgramResult run = Pairview(args);
      EXPECT_EQ(run.exitCode, 0) << run.errors.substr(0, 500);
      for (auto& value : JsonLines(run.output)) all.push_back(std::move(value));
    }
    return all;
  }

  static std::string data_;
  // A pointer, so that the directory can be made in SetUpTestSuite and given up in
  // TearDownTestSuite instead of living until the program exits.
  static TempDir* dir_;
};

std::string Corpora::data_;
TempDir* Corpora::dir_ = nullptr;

// Asks for each number of both lexicons by its letter and compares label and text with the corpus
// entry at the same place.
TEST_F(Corpora, EveryStrongsNumberShowsItsEntry) {
  for (const char* letter : {"H", "G"}) {
    SCOPED_TRACE(letter);
    const auto entries =
        ReadEntries(data_ + (letter[0] == 'H' ? "/strongs-hebrew.txt" : "/strongs-greek.txt"), true);
    ASSERT_GT(entries.size(), 5000u);
    std::vector<std::string> keys;
    for (const Entry& entry : entries) keys.push_back(letter + std::to_string(entry.number));
    const auto shown = ShowAll(Pair("LEX"), keys);
    ASSERT_EQ(shown.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ASSERT_EQ(shown[i].Find("label")->text, keys[i]);
      ASSERT_EQ(shown[i].Find("text")->text, Lines(RecordText(entries[i].lines))) << keys[i];
    }
  }
  // A number the lexicon does not have.
  ProgramResult missing = Pairview({Pair("lex.ndx"), "show", "H9000"});
  // Greek numbers follow at 8853, so 9000 taken as a plain key would be G147. The program has to
  // refuse the number and print nothing instead of showing a Greek entry.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.output, "");
}

// The topics have no numbers of their own: the key is the entry's place in the file, counted from
// 1.
TEST_F(Corpora, EveryNavesTopicShowsItsTextByNumberAndByTitle) {
  const auto entries = ReadEntries(data_ + "/naves.txt", false);
  ASSERT_GT(entries.size(), 5000u);
  std::vector<std::string> keys;
  for (const Entry& entry : entries) keys.push_back(std::to_string(entry.number));
  const auto shown = ShowAll(Pair("TOPICS"), keys);
  ASSERT_EQ(shown.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ASSERT_EQ(shown[i].Find("text")->text, Lines(RecordText(entries[i].lines))) << entries[i].title;
    ASSERT_EQ(shown[i].Find("label")->text, entries[i].title);
  }
  // By title, in lower case: every topic of that title, this one among them.
  for (std::size_t i = 0; i < entries.size(); i += 97) {
    std::string lower = entries[i].title;
    // Only ASCII capitals are changed; other bytes of a title are passed as they are.
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    ProgramResult run = Pairview({"--json", Pair("TOPICS.DAT"), "show", lower});
    ASSERT_EQ(run.exitCode, 0) << lower << run.errors;
    bool found = false;
    // Several topics may share a title, so it is enough that this entry's key is among the
    // results.
    for (const auto& value : JsonLines(run.output)) found = found || static_cast<long>(value.Find("key")->number) == entries[i].number;
    EXPECT_TRUE(found) << lower;
  }
}

// The words of a text as find takes them: runs of letters, digits and
// non-ASCII bytes, in capitals.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  // The added blank ends the last word, which would otherwise never reach the set.
  for (char c : text + ' ') {
    // The cast is needed because char may be signed, and then bytes from 0x80 up would compare as
    // negative.
    const bool part = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      static_cast<unsigned char>(c) >= 0x80;
    if (part) {
      word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

TEST_F(Corpora, ListAndFindAgreeWithAScanOfTheLexicon) {
  // The map keeps its keys in ascending order, which is the order that list and find are both
  // expected to give.
  std::map<long, std::string> expected;  // key -> text
  for (const Entry& entry : ReadEntries(data_ + "/strongs-hebrew.txt", true)) {
    expected[entry.number] = RecordText(entry.lines);
  }
  for (const Entry& entry : ReadEntries(data_ + "/strongs-greek.txt", true)) {
    // G1 becomes key 8854, the first after the Hebrew range.
    expected[entry.number + 8853] = RecordText(entry.lines);
  }
  ProgramResult list = Pairview({"--json", Pair("LEX"), "list"});
  ASSERT_EQ(list.exitCode, 0);
  const auto listed = JsonLines(list.output);
  ASSERT_EQ(listed.size(), expected.size());
  auto it = expected.begin();
  for (const auto& value : listed) {
    const long key = it->first;
    ASSERT_EQ(value.Find("key")->number, key);
    ASSERT_EQ(value.Find("label")->text, key <= 8853 ? "H" + std::to_string(key) : "G" + std::to_string(key - 8853));
    // The listed length is one more than the length of the text.
    ASSERT_EQ(value.Find("length")->number, static_cast<double>(it->second.size() + 1));
    // For a record of one line find gives npos, and substr then takes the whole text.
    ASSERT_EQ(value.Find("firstLine")->text, it->second.substr(0, it->second.find('\r')));
    ++it;
  }

  struct Query {
    std::vector<std::string> words;
  };
  // Covers a whole word in either case, two words that must both occur, an asterisk at the end, at
  // the start and on both sides, and a word that mixes a letter with digits.
  const Query queries[] = {{{"love"}}, {{"LOVE", "god"}}, {{"charit*"}}, {{"*ness", "light"}}, {{"*ebe*"}},
                           {{"h430"}}};
  for (const Query& q : queries) {
    std::vector<std::string> args{"--json", Pair("LEX"), "find"};
    args.insert(args.end(), q.words.begin(), q.words.end());
    ProgramResult run = Pairview(args);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::vector<long> found;
    for (const auto& value : JsonLines(run.output)) found.push_back(static_cast<long>(value.Find("key")->number));
    std::vector<long> scanned;
    for (const auto& record : expected) {
      const std::set<std::string> words = Words(record.second);
      // A record counts when each pattern matches some word of it; the words need not be the same
      // or stand together.
      bool all = true;
      for (std::string pattern : q.words) {
        for (char& c : pattern) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        const bool start = pattern.front() == '*', end = pattern.back() == '*';
        // Strips the asterisks: CHARIT* gives CHARIT, *NESS gives NESS and *EBE* gives EBE.
        const std::string core = pattern.substr(start ? 1 : 0, pattern.size() - (start ? 1 : 0) - (end ? 1 : 0));
        bool any = false;
        for (const std::string& w : words) {
          const std::size_t at = w.find(core);
          // An asterisk on both sides accepts the core anywhere in the word, one at the end only
          // at position 0, and none only the whole word. For one at the start the tail is compared
          // directly, because find gives the first occurrence, which need not be the one at the
          // word's end.
          any = any || (start && end   ? at != std::string::npos
                        : end          ? at == 0
                        : start        ? at != std::string::npos && w.size() >= core.size() &&
                                      w.compare(w.size() - core.size(), core.size(), core) == 0
                                       : w == core);
        }
        all = all && any;
      }
      if (all) scanned.push_back(record.first);
    }
    EXPECT_EQ(found, scanned) << testing::PrintToString(q.words);
    // Without this a query that matches nothing would pass with two empty lists.
    EXPECT_FALSE(scanned.empty()) << testing::PrintToString(q.words);
  }
}

TEST_F(Corpora, CheckPassesOnFreshAndOnCompactedPairs) {
  for (const char* pair : {"LEX", "COMMENT", "TOPICS"}) {
    ProgramResult run = Pairview({Pair(pair), "check"});
    EXPECT_EQ(run.exitCode, 0) << pair << run.output.substr(0, 500);
    // Only the end of the output is compared, so other lines may come before the ok. After
    // notepack the whole output must be the ok line.
    EXPECT_EQ(run.output.substr(run.output.size() - 3), "ok\n") << pair;
  }
  // The notes edited as the viewer edits them, then compacted.
  TempDir edited;
  testsupport::PairFiles files{testsupport::ReadFile(Pair("COMMENT.NDX")), testsupport::ReadFile(Pair("COMMENT.VKC"))};
  testsupport::PairEditor editor(testsupport::PairKind::VerseKeyed, files);
  // Keys 0 to 31007 in steps of 101 are 308 rewritten records. Key 26136 is not one of them, so
  // deleting it makes the 309 dead records expected below.
  for (int key = 0; key < 31102; key += 101) editor.Rewrite(key, "note " + std::to_string(key));
  editor.Delete(26136);
  testsupport::WritePairFiles(edited.Path(), "COMMENT.NDX", "COMMENT.VKC", editor.Files());
  ProgramResult before = Pairview({"--json", edited / "COMMENT", "info"});
  const auto info = JsonLines(before.output);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_TRUE(info[0].Find("markerSet")->boolean);
  EXPECT_EQ(info[0].Find("deadRecords")->number, 309);
  EXPECT_EQ(Pairview({edited / "COMMENT", "check"}).exitCode, 0);

  // notepack gets no file arguments, only the directory of the edited pair and a line end as its
  // input.
  ProgramResult compacted = RunProgram(ProgramPath("notepack"), {}, edited.Path(), "\n");
  ASSERT_EQ(compacted.exitCode, 0) << compacted.output;
  ProgramResult after = Pairview({edited / "COMMENT", "check"});
  EXPECT_EQ(after.output, "ok\n");
  // Key 1 was not rewritten, so it must still show the verse text after compacting.
  EXPECT_EQ(Pairview({edited / "COMMENT", "show", "Gen 1:2"}).output,
            "And the earth was without form, and void; and darkness was upon the face of the deep. And the Spirit "
            "of God moved upon the face of the waters.\n");
  // Genesis 1 to 3 have 31, 25 and 24 verses, so 4:22 is the 102nd verse and its key, counted from
  // 0, is 101.
  EXPECT_EQ(Pairview({edited / "COMMENT", "show", "Gen 4:22"}).output, "note 101\n");  // key 101
  // The record deleted above, key 26136, must stay missing after compacting.
  EXPECT_EQ(Pairview({edited / "COMMENT", "show", "John 3:16"}).exitCode, 1);
}

// Here, unlike with the awkward lines, no record may be left out: the export has to succeed and
// both files have to match byte for byte.
TEST_F(Corpora, ExportModuleGivesModconvBackTheSamePair) {
  struct Case {
    const char* stem;
    const char* data;
    int type;
  };
  // The type must be the one the suite made the pair with. The data file is named separately
  // because its extension differs between the kinds of pair.
  for (const Case& c : {Case{"LEX", "LEX.DAT", 1}, Case{"COMMENT", "COMMENT.VKC", 4}, Case{"TOPICS", "TOPICS.DAT", 6}}) {
    SCOPED_TRACE(c.stem);
    TempDir dir;
    std::string errors;
    EXPECT_EQ(ExportAndConvert(Pair(c.stem), dir / "module", dir / "pair", c.type, &errors), 0) << errors;
    EXPECT_TRUE(SameBytes(testsupport::ReadFile(dir / ("pair/" + std::string(c.data))), testsupport::ReadFile(Pair(c.data))));
    EXPECT_TRUE(SameBytes(testsupport::ReadFile(dir / ("pair/" + std::string(c.stem) + ".NDX")),
                          testsupport::ReadFile(Pair(std::string(c.stem) + ".NDX"))));
  }
}

TEST_F(Corpora, ExportWritesEveryRecordAsTsv) {
  ProgramResult run = Pairview({Pair("COMMENT"), "export"});
  ASSERT_EQ(run.exitCode, 0);
  std::ifstream kjv(data_ + "/kjv.tsv", std::ios::binary);
  std::string row;
  std::size_t at = 0, rows = 0;
  while (std::getline(kjv, row)) {
    std::vector<std::string> fields;
    // Cuts the row at its first three tabs into book, chapter and verse; whatever follows the
    // third is the text, further tabs included. Each row needs those three tabs, since a search
    // that fails would send the next field back to the row's start.
    for (std::size_t from = 0, i = 0; i < 3; ++i) {
      const std::size_t tab = row.find('\t', from);
      fields.push_back(row.substr(from, tab - from));
      from = tab + 1;
      if (i == 2) fields.push_back(row.substr(from));
    }
    // The KJV text holds two double blanks, which modconv makes single.
    std::string text = fields[3];
    // Takes one blank at a time until no double is left, so that a run of any length ends as a
    // single blank.
    for (std::size_t p; (p = text.find("  ")) != std::string::npos;) text.erase(p, 1);
    const std::string book = fields[0];
    const std::string line = book + " " + fields[1] + ":" + fields[2] + "\t" + text + "\n";
    // Compares at the running offset, so the records have to come in corpus order with nothing
    // between them.
    ASSERT_EQ(run.output.compare(at, line.size(), line), 0) << line;
    at += line.size();
    ++rows;
  }
  // Guards against a corpus that is empty or cut short, for which the loop alone would pass. The
  // next check then shows that the export wrote nothing after the last verse.
  EXPECT_EQ(rows, 31102u);
  EXPECT_EQ(at, run.output.size());
}

}  // namespace
