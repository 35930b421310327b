// The writer of record-file pairs (layout in recordpair/record_pair.h).
//
// One pair is written per run. The data file is appended through a buffer;
// the index is kept in memory and written back whole, in place over the
// all-ones index that CreateRecordPair laid down, when the pair is closed or
// the run stops early (SaveRecordIndex). The files on disk are the same as if
// every entry had been written as its record was appended.
//
// Both files are new: created exclusively under their own names (an existing
// file is never overwritten) and registered with the signal clean-up until
// the pair is closed, its data on the disk before the index that points at
// it; a failed write, or a stop, removes the unfinished pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recordpair/record_pair.h"
#include "platform/console.h"
#include "platform/file_replacement.h"
#include "platform/files.h"

namespace recordpair {

// The state of the one pair being written.
struct PairWriter {
  explicit PairWriter(platform::Console& out) : console(&out) {}

  platform::Console* console;
  std::string dataPath;
  std::string indexPath;
  int recordCount = 0;  // N of the class
  std::unique_ptr<platform::FileReplacement> files;  // the data file, then the index
  platform::File* dataFile = nullptr;
  platform::File* indexFile = nullptr;
  std::unique_ptr<platform::BufferedWriter> data;
  std::vector<std::uint32_t> index;  // every entry written to the index file
  std::uint64_t dataSize = 0;        // bytes appended to the data file
  bool open = false;                 // both files exist and are being filled
};

// Creates both files (dataPath and indexPath must be set), writes the
// all-ones index of B = (n + 1) div 8 + 1 blocks and prints the initialising
// message. Returns 1, or 0 after printing why (nothing is left on disk then,
// except existing files that were refused).
int CreateRecordPair(PairWriter& pair, int n);

// Appends one record: `text` holds `length` bytes and may end in one CR or LF,
// which is dropped. Returns 1 when the record was written or discarded (a
// second definition, or an entry outside 0..N), 0 after a failed write (the
// pair has been deleted).
int AppendRecord(PairWriter& pair, const char* text, std::size_t length, long key, long entry, int limit);

// Writes the buffered data to the data file, so that a full disk shows
// before the next group is read. Returns 1, or 0 after a failed write (the
// pair has been deleted).
int FlushRecordData(PairWriter& pair);

// Writes buffered data and the in-memory index to the files. Returns 1, or 0
// after a failed write (the pair has been deleted).
int SaveRecordIndex(PairWriter& pair);

// Saves as above and closes both files. Returns 1, or 0 as above.
int CloseRecordPair(PairWriter& pair);

// Closes and deletes both files; returns 0.
int AbortRecordPair(PairWriter& pair);

}  // namespace recordpair
