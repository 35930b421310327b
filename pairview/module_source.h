// V6 module source text for records of a pair: the files that modconv reads
// back into the same records.
//
// modconv reads a source line in pieces of at most 199 characters (the line
// end counted) and cleans each piece by itself: pairs of backslashes become
// '*', runs of blanks become one, and the first piece of a line loses one
// leading blank; a first piece that starts with a digit is a record header.
// A text line is written so that this gives it back: a line that starts
// with a digit gets a leading blank, and where the text holds two blanks or
// two backslashes in a row (which modconv keeps only across a piece
// boundary) the pieces are laid so that a boundary falls between them,
// padding earlier pieces with blanks that the cleaning removes again.
#pragma once

#include <string>
#include <string_view>

#include "recordpair/record_pair.h"

namespace pairview {

// Characters of a source line that modconv reads as one piece.
constexpr std::size_t kSourcePiece = 199;
// Characters of a record's text that modconv holds, its last CR included.
constexpr std::size_t kRecordTextLimit = recordpair::kMaxRecordText - 1;

// The source line (without its line end) from which modconv reads back
// exactly `line` into a record that holds `textSoFar` characters; false
// when there is none (an empty line, a line end, NUL or Ctrl-Z in it, pairs
// that no piece layout separates, or a leading blank, which modconv leaves
// only after dropping the start of a line at the record's limit).
bool SourceLineFor(std::string_view line, std::size_t textSoFar, std::string* source);

// What modconv makes of one physical source line (given without its line
// end) read into a record that holds `textSoFar` characters: the text it
// adds, each physical line ended by CR; "" when the line adds nothing; "\n"
// when it would be read as a header.
std::string ReadBackLine(std::string_view source, std::size_t textSoFar = 0);

// The record text's source lines, each ended by CR LF; false when a line
// has no source form, or the text is longer than modconv takes.
bool RecordSource(std::string_view text, std::string* source);

// The module of a pair that modconv writes: its source directory name and
// file letter for a key, and the record number the source uses.
struct ModuleSlot {
  std::string moduleName;  // "HEBREW", "NOTES", ...
  char fileLetter = 'V';
  long number = 0;  // the record's number in the source module
};

// Where key `key` of a pair of modconv file type 1 to 9 comes from; false
// when no group loop of that type reads such a key.
bool ModuleSlotOf(int modconvType, long key, ModuleSlot* slot);

// The new-layout path of the group file that holds `number`, relative to
// the module base: "HEBREW.030/H03000".
std::string GroupFilePath(const std::string& moduleName, char fileLetter, long number);

}  // namespace pairview
