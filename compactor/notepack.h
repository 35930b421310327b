// NOTEPACK, the commentary compactor.
//
// A run shows a warning, waits for Enter, then walks the nine commentary-class
// record-file pairs of one directory in a fixed order. Each pair whose index
// carries a set modification marker (or has no readable marker) is compacted:
// its live records are copied, in order, into a new data file and its index is
// rebuilt from their keys. Both new files are written beside the files they
// replace as temporary files, flushed to the disk and then renamed into
// place, the data file first and the index second, so that an interruption
// at any moment leaves either the old pair or the new data file with the old,
// still marked, index (which the next run compacts again). A pair file that
// is a symbolic link is compacted where it points: the link stays, the file
// it names is replaced, its temporary file written beside it. A pair that
// the user may not write is left alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recordpair/record_pair.h"
#include "platform/console.h"

namespace notepack {

// Exit statuses of a run.
constexpr int kExitOk = 0;        // "Finished OK!"
constexpr int kExitFailed = 1;    // "Program Abnormally Terminated"
constexpr int kExitUsage = 2;     // an argument that the program does not take
constexpr int kExitDeclined = 3;  // a key other than Enter at the warning

// The temporary files, in the pair's directory: the new data file and the
// new index before they are renamed into place.
constexpr char kDataTemporary[] = "TEMP.VKI";
constexpr char kIndexTemporary[] = "TEMP.VKX";

// One entry of the fixed pair list.
struct PairEntry {
  const char* indexFile;
  const char* dataFile;
  recordpair::RecordClass recordClass;
  int blocksWritten;  // 32-byte all-ones blocks at the start of the new index
  int entryShift;     // the index entry of key k is k + entryShift
};

constexpr int kPairCount = 9;
extern const PairEntry kPairList[kPairCount];

struct NotepackOptions {
  // The directory that holds the pairs and receives the temporary files.
  std::string directory = ".";
  // Bytes free for new files in a directory; nullopt when unknown (the copy
  // then goes ahead and its writes are the guard).
  std::function<std::optional<std::uint64_t>(const std::string& dir)> freeSpace;
};

// The whole program: arguments (-h/--help, --version, nothing else), the
// warning and its key press, then CompactPair for each pair in order.
// Returns the exit status.
int RunNotepack(platform::Console& console, const std::vector<std::string>& args,
                const NotepackOptions& options = NotepackOptions());

// Compacts pair `pair` (0 to 8) of the list when it needs it. Returns 1 to go
// on with the next pair, 0 after a failure that ends the run (the message has
// been shown and confirmed by a key).
int CompactPair(int pair, platform::Console& console, const NotepackOptions& options);

}  // namespace notepack
