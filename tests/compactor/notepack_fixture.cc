/*
 * Builds edited sample pairs, moves pairs between memory and a test directory, and runs the
 * compactor on them. A test usually makes a pair, writes it under the names of a listed position,
 * runs the program and reads the same position back to compare the bytes. The compactor can be
 * started as a separate program or called in-process with a fake console, which also gives the
 * exit status and the number of keys read. No state is kept between calls; everything passes
 * through the directory and the returned values.
 */
#include "tests/compactor/notepack_fixture.h"

#include "compactor/notepack.h"
#include "tests/support/fake_console.h"
#include "tests/support/temp_dir.h"

namespace compactortest {

using testsupport::PairEditor;
using testsupport::TextRecord;

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Reports the sizes and the first differing offset instead of the contents, which may be large
  // and binary. If one string is the beginning of the other, the offset is the shorter length.
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at byte " << at;
}

PairFiles EditedSample(PairKind kind) {
  std::vector<TextRecord> records;
  switch (kind) {
    case PairKind::VerseKeyed:
      records = {{0, "In the beginning"}, {1, "And the earth\rwas without form"}, {2, "Light"},
                 {5, "Evening and morning"}, {31101, "Amen."}};
      break;
    case PairKind::Lexicon:
      records = {{1, "father"}, {2, "to perish"}, {8853, "last Hebrew"}, {8854, "alpha"}, {14752, "last Greek"}};
      break;
    case PairKind::Topics:
      records = {{1, "AARON"}, {2, "ABADDON"}, {100, "ALTAR"}, {32767, "ZUZIMS"}};
      break;
  }
  // The edits below use the first three records and the last, so each kind must list at least
  // three; a new kind without a case above would index an empty vector.
  PairEditor editor(kind, testsupport::ConvertedPair(kind, records));
  int first = records[0].key;
  int second = records[1].key;
  int third = records[2].key;
  editor.Rewrite(first, records[0].text + "\rA note.");
  editor.Delete(second);
  // Two live records now share a key. Both must be kept, and as entries are set in file order, the
  // index ends up pointing to the later one.
  editor.AppendDuplicate(third, "a second live copy");
  editor.Rewrite(first, records[0].text + "\rA longer note\rover two lines.");
  editor.Rewrite(records.back().key, "re-written last record");
  return editor.Files();
}

PairFiles LargeVersePair(int verses, int rounds, unsigned seed) {
  std::vector<TextRecord> records;
  // Spreads the keys evenly from 0 to 31101. With 3000 verses they run 0, 10, 20, 31 and so on,
  // and number 2999 gets 31101. The divisor is 1 for a single verse to avoid dividing by zero.
  // Above 31102 verses, keys would repeat.
  for (int key = 0; key < verses; ++key)
    records.push_back({key * 31101 / (verses > 1 ? verses - 1 : 1),
                       "Verse " + std::to_string(key) + "\r" + std::string(static_cast<std::size_t>(180 + key % 40), static_cast<char>('a' + key % 26))});
  return testsupport::HeavilyEdited(PairKind::VerseKeyed, testsupport::ConvertedPair(PairKind::VerseKeyed, records),
                                    records, rounds, seed);
}

// The position must be from 0 to 8, as the table is indexed unchecked.
PairFiles ReadPair(const std::string& dir, int listed) {
  return {testsupport::ReadFile(dir + "/" + kListedPairs[listed].index),
          testsupport::ReadFile(dir + "/" + kListedPairs[listed].data)};
}

void WriteListedPair(const std::string& dir, int listed, const PairFiles& files) {
  testsupport::WritePairFiles(dir, kListedPairs[listed].index, kListedPairs[listed].data, files);
}

testsupport::ProgramResult RunNotepackIn(const std::string& dir, const std::string& keys) {
  return testsupport::RunProgram(testsupport::ProgramPath("notepack"), {}, dir, keys);
}

InProcessRun RunInProcess(const std::string& dir, std::deque<int> keys) {
  testsupport::FakeConsole console(std::move(keys));
  notepack::NotepackOptions options;
  options.directory = dir;
  InProcessRun run;
  run.status = notepack::RunNotepack(console, {}, options);
  // The banner is checked and cut off here, so callers compare only what follows it.
  run.output = WithoutBanner(console.output);
  run.keysRead = console.keysRead;
  return run;
}

std::string PairLines(const std::map<int, std::string>& lines) {
  std::string out;
  // Follows the order in which the pairs are processed, whatever the caller names; a position
  // outside 0 to 8 in the map is ignored.
  for (int p = 0; p < 9; ++p) {
    auto found = lines.find(p);
    out += found != lines.end() ? found->second : std::string(kListedPairs[p].data) + " was not found.\n";
  }
  return out;
}

bool HasTemporaryFiles(const std::string& dir) {
  return testsupport::FileExists(dir + "/TEMP.VKI") || testsupport::FileExists(dir + "/TEMP.VKX");
}

}  // namespace compactortest
