// The build of the word file (.WDS) and the verse-map file (.XRF).
//
// Both files are little-endian and have no signature. W is the number of
// words written, t0 the token of the first of them:
//
//   .WDS  offset 0       16 bits  t0, the token of the first word with an entry
//         2 + 4k         32 bits  .XRF offset of the map of word t0 + k (k < W)
//         2 + 4W         32 bits  length of the .XRF file
//   .XRF  the W maps, one after the other in dictionary order. The map of a
//         word whose verse list holds n verses is (n + 1) / 2 bytes; the
//         verse at position j of the list (from 1) owns the low nibble of
//         byte (j - 1) / 2 when j is odd, the high nibble when j is even.
//         Bit p of the nibble is set when the word's token stands in part p
//         of that verse's filtered token list (parts divided by the part
//         separator); an occurrence in part 3 or later sets bit 3.
//
// The words are the run of dictionary entries from the first whose spelling
// begins with a letter up to the entry before the next one that does not, or
// to the end of the dictionary; entry s has the token s + 257. The verses are
// filtered with flags 7 and mode 0, all verse parts and no number tokens,
// and the filter state carries on from verse to verse in the order in which
// the words and their verse lists are walked, as if every verse of every
// list were filtered in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "olbroutines/decoding.h"

#include "platform/console.h"
#include "platform/files.h"
#include "wordindex/output_files.h"

namespace wordindex {

struct BuildOptions {
  // The number of (word, verse) pairs read before they are processed, which
  // bounds the build's memory. Tests make it small so that the carried
  // filter state crosses the boundaries; the files never depend on it.
  std::size_t chunkPairs = std::size_t{1} << 23;
  // The runs a chunk's verses are scanned in at the same time, each on a
  // processor of its own; 0 lets the build choose (one for a small chunk, a
  // text that is not plain, or one that cannot be held in memory). Tests
  // set it; the files never depend on it.
  unsigned scanParts = 0;
};

struct BuildOutcome {
  enum Status {
    kComplete,       // every word written, the final length too
    kNoLetterWord,   // no dictionary entry begins with a letter
    kListTooLong,    // a verse list did not fit 32000 verses (`word` names it)
    kWriteFailed,    // a writer reported a failed write
  };
  Status status = kComplete;
  std::string word;
};

// The words a build of the current database gives maps to: the token of
// the first (the word file's first 16 bits) and how many there are (a word
// file of W words is 2 + 4 * (W + 1) bytes). `found` is false when no entry
// begins with a letter, and the build writes nothing.
struct WordRun {
  bool found = false;
  std::uint16_t firstToken = 0;
  std::uint32_t words = 0;
};

// Walks the dictionary of the current database (selected, main files open)
// as the build does, without reading a verse.
WordRun FindWordRun();

// The same run, from the entries a build walks read into `entries` first
// (entry s at entries[s], each as olb::ReadWords gives it): for a caller
// that goes on to look at every entry of the run.
WordRun FindWordRun(std::vector<olb::DictionaryWord>& entries);

// Calls visit(entry) for the dictionary entries from `first` up to `end` - 1
// in turn, each made the current word first (its verse list's place as
// ReadWord sets it, its spelling in the case the text shows, which leaves a
// letter a letter), until visit returns false. The blocks of compressed
// spellings are decoded once each, not once per entry.
void WalkEntries(std::uint32_t first, std::uint32_t end, const std::function<bool(std::uint32_t)>& visit);

// Writes both files of the current database (selected, main files open)
// through the two writers, printing the "Processing approx" line, the cache
// messages and the progress counter. Holds the index caches while it runs;
// the TEXTNDX.DAT cache stays.
BuildOutcome WriteWordIndex(platform::Console& console, platform::BufferedWriter& wds, platform::BufferedWriter& xrf,
                            const BuildOptions& options = BuildOptions());

// WriteWordIndex into the temporary files of `files`, then the renames over
// the empty outputs. On a failure prints its message (olbpath names the
// database), removes the new files and returns false.
bool BuildWordIndex(platform::Console& console, OutputFiles& files, const std::string& olbpath,
                    const BuildOptions& options = BuildOptions());

}  // namespace wordindex
