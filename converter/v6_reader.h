// Reads the source files of a V6 text module and hands their records to the
// pair writer.
//
// A source file is DOS text. A line that begins with a digit is a header: its
// leading digits are the number of the record whose text lines follow, up to
// the next header or the end of the file. Lines before the first header
// belong to no record. Lines are read in pieces of at most 199 characters;
// a piece that continues a long line is text of that line (or the ignored
// rest of a header line), never a header of its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "recordpair/record_pair_writer.h"
#include "converter/source_paths.h"
#include "platform/console.h"

namespace modconv {

// The longest record text, without its NUL.
constexpr std::size_t kMaxText = recordpair::kMaxRecordText - 1;
// The line reader's buffer: pieces of 199 characters and a NUL.
constexpr std::size_t kLineBuffer = 200;
// The source file is read in fills of this size.
constexpr std::size_t kSourceFill = 1 << 16;

// What one run of the converter shares between its groups.
struct ConverterRun {
  explicit ConverterRun(platform::Console& out)
      : console(out), pair(out), text(kMaxText + kLineBuffer), source(kSourceFill) {}

  platform::Console& console;
  std::string basePath;  // the module tree's base directory
  int style = 0;         // kOldStyle or kNewStyle
  recordpair::PairWriter pair;
  SourceLocator sources;
  // The record being assembled: textLength bytes, at most kMaxText. The
  // room after them takes the next piece, cleaned, before it is known to fit.
  std::vector<char> text;
  std::size_t textLength = 0;
  std::vector<char> source;  // the read buffer of the source files
};

// The parameters of one group loop (see the file types in modconv.cc).
struct GroupParams {
  int module;
  long base;       // number base: added to n for key and entry
  long floor;      // a record is written only if n > floor
  long limit;      // upper bound of keys (Word Pictures) and the duplicate rule
  long keyOffset;  // added to the key
  long low;        // lower bound of keys (Word Pictures)
};

// How reading a group ended.
enum class GroupOutcome {
  kDone,         // read, or skipped as missing: go on with the next group
  kPairDeleted,  // a write failed: the pair has been deleted; stop
  kPairKept,     // the source cannot be read: stop, the pair is still open
};

// Cleans one piece of a line in place: each pair of backslashes becomes an
// asterisk (left to right), runs of spaces become one space, and one leading
// space is removed unless the piece continues a physical line (the pieces
// before it went without a newline). Returns the new length.
std::size_t CleanLine(char* line, std::size_t length, bool continuesLine = false);

// The value of the digits at the start of `line` (at least one), held at
// 999999999 when it is larger: such numbers fit no index.
long ParseRecordNumber(const char* line, std::size_t length);

// Reads the group at `offset` (ConvertGroup). Every outcome but kDone has
// printed its message.
GroupOutcome ConvertGroup(ConverterRun& run, const GroupParams& params, long offset);

}  // namespace modconv
