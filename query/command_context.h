// What every olbquery command works with: the open database, the output
// streams and the form of the output, and the helpers the commands share
// for arguments, verse sets and notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "olbroutines/search.h"
#include "query/olbquery.h"
#include "query/word_index.h"

namespace query {

// Raised by a command: what to print on the error stream and the status.
struct Failure {
  int status = kExitOk;
  std::string message;
};

struct Context {
  Context(std::ostream& output, std::ostream& errors) : out(output), err(errors) {}
  std::ostream& out;
  std::ostream& err;
  int database = 0;
  bool canon = false;  // numbered as the 31102-verse canon: references apply
  bool json = false;   // results as JSON Lines, for scripts
  std::string directory;
  std::string supplemental;  // --supplemental as given, "" for none
  bool indexChecked = false;
  WordIndex index;
  int status = kExitOk;  // the status of a command that finished but found a fault
  std::vector<std::uint16_t> versesPastText;  // verses read whose bytes lie past TEXT.DAT
  int textSizeKnown = 0;  // 1: textSize holds TEXT.DAT's size; -1: it cannot be told
  std::uint64_t textSize = 0;
  Failure failure;
};

constexpr const char* kProgram = "olbquery";

// Long outputs are collected and written in pieces of about this size.
constexpr std::size_t kOutputPiece = 1 << 16;

// A decimal number 0 to `maximum`; false for anything else.
bool ParseNumber(const std::string& text, unsigned long maximum, unsigned long* value);

bool AllDigits(const std::string& text);

// Records the failure in the context and returns false.
bool Fail(Context& ctx, int status, const std::string& message);

// A 16-bit (or smaller) numeric argument of a command; a usage error
// otherwise.
bool NumberArgument(Context& ctx, const std::string& text, const char* what, unsigned long low, unsigned long high,
                    std::uint16_t* value);

// A verse: its number in the database, or a reference when the database has
// the canon. A verse that the database does not have is an error.
bool VerseArgument(Context& ctx, const std::string& text, std::uint16_t* verse);

// A verse line's start: the number, then the reference when there is one.
void AppendVerse(const Context& ctx, std::string& text, std::uint16_t verse);
std::string VerseLine(const Context& ctx, std::uint16_t verse);

// One verse of a verse set: "NUMBER [REFERENCE]" or, for scripts, its JSON
// object; with `text`, the verse's one-line text after a blank, or as
// "text".
void AppendVerseSetLine(const Context& ctx, std::string& out, std::uint16_t verse, const std::string* text);

// The end of a verse set: "N verses" (nothing in JSON Lines).
void AppendVerseCount(const Context& ctx, std::string& out, std::size_t count);

// How PrintVerseSet shows a verse set.
struct VerseSetForm {
  bool withText = false;   // each verse's one-line text after its number
  bool countOnly = false;  // the count alone: {"verses":N} in JSON Lines
};

// Every marked verse, ascending, then the count line.
void PrintVerseSet(Context& ctx, const olb::VerseBitmap& bitmap, const VerseSetForm& form = VerseSetForm());

// A note for the user on the error stream; the output is unchanged.
void Note(Context& ctx, const std::string& text);

// Called for every verse a command reads: a verse whose bytes lie past the
// end of TEXT.DAT reads as empty or cut short, and the run must not end as
// if it had been read.
void ReadingVerse(Context& ctx, std::uint16_t verse);

// Names each verse that could not be read whole; kExitFailure when any.
int ReportVersesPastText(Context& ctx);

// The word index, looked for and checked once by the first command that
// uses it, and handed to the library's word search.
const WordIndex& PrepareWordIndex(Context& ctx);

// The note of a word index that is missing or does not fit, with what that
// means for the command's answer (`withoutIndex` when none was found,
// `unfit` when it does not fit; either may be empty); nothing for an index
// that fits.
void NoteWordIndex(Context& ctx, const std::string& withoutIndex, const std::string& unfit);

// For the library's own word search, which uses what it finds.
void NoteSupplementalFiles(Context& ctx);

// A verse's text on one line: the blank that opens every joined text
// dropped, a part break shown as "|" (as olbmake writes it) and any other
// line break or tab as a blank.
std::string OneLineText(const std::string& text);

// Commands that read many words or verses hold the small index files in
// memory, so that a word's spelling (TOKENS.DAT, XREFNDX.DAT) and a verse's
// place (TEXTNDX.DAT) are not read from the disk again and again.
void CacheIndexFiles(const Context& ctx, bool verses);

// The text from `from` to the end of `line` made one line in place, as
// OneLineText makes it.
void MakeOneLine(std::string& line, std::size_t from);

// For a command that assembles the text of many verses: TEXT.DAT read once
// and every word's text decoded once, instead of a read per verse and a
// spelling block per token. Outputs are the same either way.
void PrepareManyVerses(const Context& ctx);

}  // namespace query
