// What a compaction must make of a pair and print, worked out record by
// record from the data file alone; the tests compare the program with it.
#pragma once

#include <ostream>
#include <string>

#include "tests/support/pair_writer.h"

namespace compactortest {

using testsupport::PairFiles;
using testsupport::PairKind;

// The fixed list of pairs, in the order they are processed.
struct ListedPair {
  const char* index;
  const char* data;
  PairKind kind;
};
extern const ListedPair kListedPairs[9];

struct ModelResult {
  PairFiles files;
  long recordsRead = 0;         // headers read, one shade each
  long unindexed = 0;           // live records kept without an entry
  std::size_t droppedBytes = 0; // a cut header or live record at the end
};

// The compacted pair: live records in order; the old index with its first
// 3889, 1846 or 4097 blocks reset to all ones, then each live record's entry
// (key, or key - 1 for lexicon and topics) set to its new offset unless it
// falls outside those blocks or on the marker.
ModelResult ModelCompaction(PairKind kind, const PairFiles& before);

// The progress bar for that many records, backspaces included.
std::string ModelProgress(long records);

// What a terminal shows of a progress bar: the shade in each of its ten
// cells (0 none, 1 dark, 2 medium) and the cursor's column. Backspaces stop
// at the first column, as at the start of a line.
struct BarPicture {
  int cells[10] = {};
  int cursor = 0;
  bool valid = true;  // false when the bytes hold anything but shades and backspaces
  bool operator==(const BarPicture& other) const;
};
std::ostream& operator<<(std::ostream& out, const BarPicture& picture);

// Plays a bar's bytes on such a terminal, with the given shade characters.
BarPicture RenderBar(const std::string& bytes, const std::string& dark = "\xB2",
                     const std::string& medium = "\xB1");

// The picture the full output shows after `records` steps, before the bar
// is finished.
BarPicture ModelPictureAfter(long records);

// What is printed for one pair that gets compacted.
std::string CompactedText(const std::string& dataName, const ModelResult& result);

// The warning as printed after the banner, line end included.
extern const char kWarningText[];

// The output of a run less its banner line; fails the test when the banner is
// not "\n    NOTEPACK.EXE ...\n".
std::string WithoutBanner(const std::string& output);

// The output expected after the banner of a confirmed run with these pair
// lines, ending "Finished OK!".
std::string FinishedRun(const std::string& pairLines);

}  // namespace compactortest
