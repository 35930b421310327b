// A writer of Online Bible database directories (the dbwriter library), for
// the olbmake tool, the tests and the benchmarks. It encodes every file with
// its own code (it shares nothing with the olbroutines readers), in any
// layout the readers accept,
// and reports what it wrote: the dictionary entry of every word, the tokens
// of every verse, and so which word stands in which part of which verse.
//
// Files written (upper-case names, or lower-case on request):
//   VERSION.DAT  1427 bytes of parameters and special-token texts
//   ID.DAT       the identifier and CR LF
//   TEXT.DAT     the token bytes of every verse, one run after the other
//   TEXTNDX.DAT  block index of TEXT.DAT, 32 verses to a block
//   TOKENS.DAT   spellings, whole or prefix-compressed in blocks of 32
//   XREF.DAT     the verse list of every word (plain or packed), then the
//                verse lists of the numbers
//   XREFNDX.DAT  dictionary index: block layout or the fixed 7-byte layout
//   XREFNDXS.DAT block index over the numbers' verse lists (optional)
// and, in a directory CXREF beside the database directory (optional):
//   CXREF.DAT    the cross references of every verse, as verse lists
//   CXREFNDX.DAT block index of CXREF.DAT in the cross-reference order
// Each file is written to NAME.olbmake-tmp beside its name (NAME.1.olbmake-tmp
// and so on when that name is taken) and renamed into place when all are
// complete and on the disk, the old files kept as NAME.olbmake-old until the
// last rename, so that a failure or a stop leaves them as they were.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dbwriter {

// Special tokens with a meaning of their own (0-4 are control tokens, below
// the default first printed token 5).
constexpr std::uint16_t kAlternationToken = 0;   // switches main text / alternatives
constexpr std::uint16_t kCapitalFirstToken = 1;  // the next word starts with a capital
constexpr std::uint16_t kAllCapitalsToken = 2;   // the next word is written in capitals
constexpr std::uint16_t kSeparatorToken = 3;     // ends a verse part
constexpr std::uint16_t kPhaseToken = 4;         // advances the phase (text kind 4)
constexpr std::uint16_t kFirstPunctuationToken = 10;  // ParseVerseText assigns from here

// One element of a verse.
struct VerseItem {
  enum Kind { kWord, kSpecial, kNumber };
  Kind kind = kWord;
  std::string word;         // kWord: the word as it stands in the text
  std::uint16_t value = 0;  // kSpecial: the token (0-127); kNumber: the number d
  // kWord: put the word into the dictionary exactly as written, without the
  // folding and the capital token of a folded dictionary.
  bool asWritten = false;
};

VerseItem Word(const std::string& word);
VerseItem WordAsWritten(const std::string& word);
VerseItem Special(std::uint16_t token);
VerseItem Number(std::uint16_t number);

using Verse = std::vector<VerseItem>;

struct SpecialTokenText {
  std::string text;       // up to 9 bytes
  bool keepCase = false;  // the text keeps its capital in a folded database
};

// What the database holds.
struct DatabaseSpec {
  std::vector<Verse> verses;                          // verse v at [v - 1]
  std::map<std::uint16_t, SpecialTokenText> specials;  // texts of special tokens 0-127
  std::vector<std::string> extraWords;                // dictionary words in no verse
  // XREFNDXS.DAT items given outright (item n from 1: its verses, any
  // order), joined with the verses of the number tokens <n> of the text.
  std::map<std::uint16_t, std::vector<std::uint16_t>> numberedVerses;
  // Cross references: verse v (from 1) -> the verses it refers to (any
  // order). Written as CXREF/CXREF.DAT and CXREF/CXREFNDX.DAT in a
  // directory CXREF beside the database's when not empty (or when
  // Layout::withCxref is set).
  std::map<std::uint16_t, std::vector<std::uint16_t>> crossReferences;
  // The first verse of the second section as the text tells it (ReadVerseTsv:
  // the first verse of Matthew); 0 when it does not. Layout's value wins.
  std::uint16_t secondSectionStart = 0;
};

enum class ListForm {
  kPlain,   // 16-bit numbers (a list whose first number's low byte is 128 or more is packed)
  kPacked,  // 7-bit groups with deltas
  kMixed,   // plain and packed by turns
};

// How the files are laid out.
struct Layout {
  int textndxEntrySize = 67;      // 35 (8-bit lengths), 51 (12-bit) or 67 (16-bit)
  int xrefndxEntrySize = 102;     // 7 (fixed layout) or 35 + 35, 51 or 67
  bool compressedSpellings = true;
  int spellingBlockSize = 0;      // bytes read per compressed block; 0 = the smallest that works
  bool caseSensitive = false;     // false: a folded dictionary
  ListForm lists = ListForm::kPacked;
  bool wideTokens = false;        // 16-bit tokens instead of one/two-byte codes
  bool numberTokensShown = true;
  std::uint16_t firstNumberToken = 23900;  // as stored; 0 stores 0 (the reader's default applies)
  std::uint8_t textKind = 0;
  std::uint16_t firstPrintedToken = 5;
  std::uint16_t secondSectionStart = 0;    // 0: the DatabaseSpec's, else the verse after the last
  bool withXrefndxs = true;
  bool lowerCaseNames = false;
  bool withCxref = false;         // write CXREF even without cross references
  int cxrefndxEntrySize = 67;     // 35, 51 or 67
  std::string id = "TEST-DB_1";
};

// One dictionary entry as the readers must see it.
struct WrittenEntry {
  std::string stored;         // the spelling in TOKENS.DAT
  std::string presented;      // what ReadWord leaves in wordText
  int spellingLength = 0;     // what ReadWord leaves in spellingLength
  std::string text;           // what TokenToText leaves in wordText
  std::vector<std::uint16_t> verses;  // the verse list, ascending
  bool packed = false;        // the list's on-disk form
  std::uint32_t xrefOffset = 0;
  std::uint16_t xrefLength = 0;
  std::uint32_t tokensOffset = 0;
  bool filler = false;        // the fixed layout's entry 0, made of the header
};

// What was written.
struct WrittenDatabase {
  std::vector<WrittenEntry> dictionary;                 // entry e (token e + 257) at [e]
  std::vector<std::vector<std::uint16_t>> verseTokens;  // tokens of verse v at [v - 1]
  std::vector<std::vector<unsigned char>> verseBytes;   // TEXT.DAT bytes of verse v at [v - 1]
  // XREFNDXS item d: the verses with the number token <d> and those the
  // spec lists under d, ascending.
  std::map<std::uint16_t, std::vector<std::uint16_t>> numberVerses;
  std::map<std::uint16_t, std::vector<std::uint16_t>> crossReferences;  // verse v: its references, ascending
  std::string cxrefDirectory;                           // where CXREF was written, "" when it was not
  std::uint16_t firstNumberToken = 23900;               // the effective first number token
  Layout layout;

  // The token of a dictionary word by its presented spelling; 0 when absent.
  std::uint16_t TokenOf(const std::string& presented) const;
  // The token the text uses for a word as written in a verse (after folding),
  // 0 when the word is not in the dictionary.
  std::uint16_t TokenOfTextWord(const std::string& word) const;
  // The parts of verse v (from 1) in which the token stands: bit p for part
  // p (the number of separator tokens before it), bit 3 for parts 3 and up.
  // Meaningful for verses without alternation or phase tokens.
  std::uint8_t PartMask(std::uint16_t token, std::uint16_t verse) const;
  // For every token of the text: its verses and part masks, in verse order.
  std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::uint8_t>>> PartMaps() const;
};

// Writes the database into `directory` (which must exist). Returns false with
// a message in *error when the content does not fit the layout (a verse list
// or verse too long for the index's increments, a word over 31 characters,
// too many words for the token range, ...) or a file cannot be written.
bool WriteDatabase(const std::string& directory, const DatabaseSpec& spec, const Layout& layout,
                   WrittenDatabase* written, std::string* error);

// Cross references by a rule that needs no other source: every two verses
// that share a word (compared in small letters) found in at most
// `mostVerses` verses refer to each other.
std::map<std::uint16_t, std::vector<std::uint16_t>> SharedRareWordReferences(const DatabaseSpec& spec,
                                                                             std::size_t mostVerses);

// Splits verse text into items: runs of ASCII letters are words, '|' a part
// separator, '^' an alternation token, '~' a phase token, "<digits>" a
// number; any other character that is not white space is a punctuation
// mark, stored as an attachment token that keeps the spacing around it
// (assigned from 10 up and registered in spec.specials; see verse_tsv.cc).
// Returns false, with the reason in *error when given, when a number does
// not fit 16 bits or more special tokens would be needed than there are.
bool ParseVerseText(const std::string& text, DatabaseSpec& spec, Verse* verse, std::string* error = nullptr);

// How the verses of a TSV are numbered.
enum class TsvNumbering {
  kByLine,  // verse n is the nth verse line
  // By each line's reference ("John", 3, 16) in the 31102-verse canon when
  // the book field of the first verse line names a book of the canon (a name
  // or an abbreviation olbquery accepts); by line otherwise. The verses are
  // then the canon's 31102, those no line gives empty, and the second
  // section starts at Matthew 1:1 (23146).
  kByReference,
};

struct TsvOptions {
  // Take Strong's tags ("{H430}", "{G2316}", after words) out of the text
  // into spec.numberedVerses.
  bool numbers = false;
  // With `numbers`: each tag also stays where it stood as a number token
  // (<430>), so that the text shows it when numbers are asked for.
  bool numberTokens = false;
  TsvNumbering numbering = TsvNumbering::kByLine;
};

// What reading a TSV has to tell besides an error.
struct TsvReport {
  bool byReference = false;        // the verses were placed by their references
  std::vector<std::string> notes;  // one sentence each, without a program name
};

// Reads a TSV of verses, "book\tchapter\tverse\ttext" per line, into an
// empty spec, encoding each verse with ParseVerseText; a first line whose
// chapter and verse fields are not numbers is a header and is skipped. By
// reference (TsvNumbering), a reference outside the canon, a verse given
// twice or a later line that names no book is an error; a verse numbered
// one past the end of its chapter, as some translations number a verse the
// canon counts in the one before (3 John 1:15), is joined to that verse.
// False with a message ("path:line: why") on error; the notes go to
// *report when given.
bool ReadVerseTsv(const std::string& path, DatabaseSpec& spec, std::string* error,
                  const TsvOptions& options = TsvOptions(), TsvReport* report = nullptr);

}  // namespace dbwriter
