// Online Bible routines, search and references: the filtering of a verse's
// tokens by verse part, alternation and phase; verse sets as bitmaps from the
// supplemental files, word patterns, cross references and numbers; verse
// text assembled from tokens and small database accessors.
//
// A token list is an array of 16-bit elements: element 0 the count n,
// elements 1 to n the kept tokens in text order. The filter state
// (filterMode, filterCounter, filterFlags, markerPhase) lives in the current
// DatabaseRecord and carries from one FilterVerseTokens call to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace olb {

// Filters the raw token bytes that fill the memory of `list` from its first
// byte (`length` bytes) and writes the token list over them; the memory must
// hold length + 1 elements. Keeps the tokens of the verse parts whose bits
// are set in partFlags (bit 0 part 0, bit 1 part 1, bit 2 part 2; a part from
// 3 on is kept exactly when part 2 is), the main text and the alternative and
// phase that the filter state selects, and number tokens only when
// keepNumbers is exactly 1. A trailing kept separator is removed. The filter
// state is continued, not reset.
void FilterVerseTokens(std::uint16_t* list, std::size_t length, std::uint16_t partFlags, std::uint8_t keepNumbers);

// The same filter from separate input bytes into `list` (room for
// length + 1 elements); `raw` and `list` must not overlap.
void FilterTokenBytes(const unsigned char* raw, std::size_t length, std::uint16_t partFlags,
                      std::uint8_t keepNumbers, std::uint16_t* list);

// Reads verse `verse` (from 1) from TEXT.DAT, sets filterCounter = 0,
// filterFlags = flags, markerPhase = 0, filterMode = mode, and filters it
// into `list`, which is resized to hold the count and the kept tokens.
void ReadFilteredVerse(std::uint16_t verse, std::vector<std::uint16_t>& list, std::uint16_t partFlags,
                       std::uint8_t flags, std::uint8_t mode, std::uint8_t keepNumbers);

// 1 when the filter state keeps `token`, 0 when it drops it; advances
// filterCounter at alternation tokens and markerPhase at phase tokens.
std::uint16_t TokenPassesFilter(std::uint16_t token);

// 1 when the phase rules (text kind 4) keep `token`, 0 when they drop it;
// advances markerPhase at the phase token 4.
std::uint16_t TokenPassesPhase(std::uint16_t token);

// ---- Saving and restoring the filter state ----

// Everything the filter reads and advances from one verse to the next: the
// four state fields of the current database. A caller that filters verses
// out of their turn saves the state a verse is entered with and restores it
// later, and so gets what filtering the verses in turn would give.
struct FilterState {
  std::uint8_t filterMode = 0;
  std::uint8_t filterCounter = 0;
  std::uint8_t filterFlags = 0;
  std::uint8_t markerPhase = 0;
};

bool operator==(const FilterState& a, const FilterState& b);
bool operator!=(const FilterState& a, const FilterState& b);

// The filter state of the current database (all zero when none is current).
FilterState SaveFilterState();

// Puts a saved state back into the current database.
void RestoreFilterState(const FilterState& state);

// ---- Word search and verse maps ----
//
// A verse list here is a std::vector<std::uint16_t> in the decoder's form:
// element 0 the count n, elements 1 to n the verse numbers. A list that did
// not fit (count 0xFFFF from the decoder) is given as the 32000 numbers it
// holds, with count 32000.
//
// The supplemental files are NAME.WDS and NAME.XRF, NAME being
// `supplementalName` (SCHOLAR unless a program sets it), looked for in the
// database directory and then in `supplementalDir` (see tallygen's
// word_index_build.h for their format).

// One bit per verse 1 to 31104: verse v is bit (v - 1) % 8 of byte
// (v - 1) / 8, the lowest verse of a byte in its least significant bit.
constexpr std::size_t kVerseBitmapSize = 3888;
constexpr std::uint16_t kBitmapLastVerse = 31104;
using VerseBitmap = std::array<unsigned char, kVerseBitmapSize>;

// The eight single-bit masks 1, 2, 4, ..., 128.
extern const std::uint8_t bitMasks[8];

// Sets the bit of `verse`; a verse outside 1 to 31104 is skipped.
void MarkVerse(VerseBitmap& bitmap, std::uint16_t verse);
// True when the bit of `verse` is set (false outside 1 to 31104).
bool VerseMarked(const VerseBitmap& bitmap, std::uint16_t verse);
// Clears every bit.
void ClearVerseBitmap(VerseBitmap& bitmap);

// The directory searched for the supplemental files when the database
// directory holds none, used as a prefix: a non-empty value ends with a
// separator ('/' or '\'). Empty means no such directory (never the current
// directory, which may hold another database's files); empty at the start,
// and the library never writes it. Any length.
extern std::string supplementalDir;

// The name of the supplemental files without their extension: WordVerseMap
// and everything built on it read NAME.WDS and NAME.XRF. SCHOLAR at the
// start (empty reads as SCHOLAR); the library never writes it.
extern std::string supplementalName;

// Clears the bitmap and marks the verses of word token `token` (the word
// becomes the current word) in which it stands in verse part part - 1
// (part 1 to 4; part 4 covers parts 3 and later), as the supplemental files
// record it. Without usable supplemental data for this word (no readable
// NAME.WDS, a token below the file's first token or beyond its words, a
// map missing or shorter than the list needs, no NAME.XRF beside the
// .WDS) every verse of the word's list is marked. A part outside 1 to 4
// marks nothing when the supplemental data is there.
void WordVerseMap(std::uint16_t token, VerseBitmap& bitmap, std::uint16_t part);

// Match types of SearchWords.
constexpr std::uint16_t kMatchSuffix = 1;     // the first occurrence ends at the word's end
constexpr std::uint16_t kMatchPrefix = 2;     // the first occurrence is at the word's start
constexpr std::uint16_t kMatchSubstring = 3;  // the pattern occurs anywhere

// ORs into `result` the WordVerseMap (same part) of every word that matches
// `pattern` (used as given, so only a pattern in capitals can match): the
// words are the tokens 257 up to min(257 + dictionarySize, firstNumberToken)
// - 1 whose text begins with a letter, each matched by its text in ASCII
// capitals. `result` is not cleared first. `work` is left holding the map of
// the last matching word (unchanged when none matches). A type other than
// 1, 2 or 3 matches nothing.
void SearchWords(const std::string& pattern, std::uint16_t matchType, VerseBitmap& result, VerseBitmap& work,
                 std::uint16_t part);

// Renders the tokens from `first` up to `end` - 1 one after another, each
// left in the current word exactly as TokenToText leaves it, and calls
// visit(token) after each. In a dictionary of compressed spellings each
// block is decoded once, not once per word, so a walk over the whole
// dictionary costs about what reading it once does.
void WalkWordTokens(std::uint32_t first, std::uint32_t end, const std::function<void(std::uint16_t)>& visit);

// The dictionary entries of the words that begin with a letter: first is
// the first such entry, tokenOffset 257 (entry e has token e + 257), last the
// entry below the lookup of "zzz" that begins with a letter, or the entry
// that lookup lands on when it begins with a letter itself. A dictionary
// without such an entry gives first 1, last 0.
void AlphabeticWordRange(std::uint16_t& first, std::uint16_t& last, std::uint16_t& tokenOffset);

// Reads dictionary entry `entry` (it becomes the current word) and copies
// its spelling, as the dictionary presents it, into `text`. Returns 0.
int WordSpelling(std::uint16_t entry, std::string& text);

// Reads the current word's verse list from XREF.DAT into `list` (count in
// element 0, list order, duplicates kept). Returns the count, also stored
// in `count`.
std::uint16_t ReadWordVerses(std::uint16_t& count, std::vector<std::uint16_t>& list);

// Marks in `bitmap` (not cleared first) the cross references of `verse`
// from CXREF/CXREF.DAT and CXREF/CXREFNDX.DAT beside the database
// directory. Returns 1 when references were marked, -1 when the verse has
// none, 0 when a CXREF file cannot be opened (bitmap unchanged). Leaves
// entrySize of slot 9 set from CXREFNDX.DAT's header.
int CrossReferenceMap(std::uint16_t verse, VerseBitmap& bitmap);

// Clears the bitmap and marks the verses of item `number` of XREFNDXS.DAT
// that lie in the first section (firstSection nonzero: 1 to
// secondSectionStart - 1) or the second (secondSectionStart to lastVerse).
// Without XREFNDXS.DAT the bitmap stays empty.
void NumberVerseMap(std::uint16_t number, VerseBitmap& bitmap, std::uint8_t firstSection);

// Keeps, in order, the numbers v of the list with low <= v <= high, and
// makes their number the count; the vector is resized to count + 1.
void KeepRange(std::vector<std::uint16_t>& list, std::uint16_t low, std::uint16_t high);

// The item of a verse in CXREFNDX.DAT, which numbers the verses from the
// start of the second section round to the end of the first (16-bit).
std::uint16_t CrossReferencePosition(std::uint16_t verse);

// The path of database file `fileNumber` (0 to 9) in the parent of
// `directory`: the directory cut at its last separator, joined with the
// file's name with '/' and found case-insensitively (CXREF/CXREF.DAT for
// file 8). A directory without a separator gives the bare name
// ("CXREF/CXREF.DAT"); a trailing separator is ignored.
void SiblingFilePath(int fileNumber, std::string& path, const std::string& directory);

// ---- Verse text assembly and database details ----
//
// A token list is the filter's: element 0 the count n, elements 1 to n the
// tokens (fewer when the vector is shorter). A position is an index into it
// from 1.

// Forms the text TokenToText gives every special token and every word of
// the current database's dictionary, once, and keeps it with the database:
// the verse text assembled from then on (GetVerseText, JoinVerseText,
// NextTextPiece) takes a token's text from memory instead of decoding a
// spelling block for each word again, for a caller about to assemble many
// verses. The texts are the same; the one difference is that the current
// word is then changed only by the tokens still formed by TokenToText:
// number tokens and tokens past the dictionary. Returns 1 when the texts
// are held, 0 when the memory could not be had (the assembly decodes as
// before).
int LoadWordTexts();

// Drops the texts LoadWordTexts holds for the current database.
void ReleaseWordTexts();

// Reads verse `verse` with ReadFilteredVerse (part flags, flags, mode 0,
// keepNumbers) and joins its pieces into `text` (JoinVerseText). No length
// limit.
void GetVerseText(std::string& text, std::uint16_t verse, std::uint16_t partFlags, std::uint8_t keepNumbers,
                  std::uint8_t flags);

// As GetVerseText, but the text is appended to what `text` holds: for a
// caller that collects many verses in one buffer.
void AppendVerseText(std::string& text, std::uint16_t verse, std::uint16_t partFlags, std::uint8_t keepNumbers,
                     std::uint8_t flags);

// The pieces of the list, each behind one blank, into `text` (empty for an
// empty list).
void JoinVerseText(const std::vector<std::uint16_t>& list, std::string& text);

// As JoinVerseText, but the text is appended to what `text` holds: for a
// caller that collects many verses' lines in one buffer.
void AppendJoinedVerseText(const std::vector<std::uint16_t>& list, std::string& text);

// The piece that starts at `position`: control tokens, at most one word and
// the attachments after it (a part separator at the start is "\r\n").
// Moves `position` to the first token of the next piece, n + 1 at the end
// (also when it is already beyond the list, which gives the empty text; a
// position of 0 reads as 1). The text is the library's, overwritten at the
// next call; a piece has no length limit. Lists are read up to their
// 65534th token, so that the position after the end fits 16 bits
// (JoinVerseText has no such limit).
const std::string& NextTextPiece(std::uint16_t& position, const std::vector<std::uint16_t>& list);

// Reads the raw token bytes of `count` consecutive verses from `firstVerse`
// in one read of TEXT.DAT: lengths receives each verse's length, text the
// bytes from the first verse's start to the end of the run (verse
// firstVerse + i begins at lengths[0] + ... + lengths[i - 1] when the verses
// lie back to back). The lengths never sum beyond text.size(). Count 0
// gives empty buffers. Verses beyond 65535 are not read.
void ReadVerseRun(std::vector<unsigned char>& text, std::vector<std::uint16_t>& lengths, std::uint16_t firstVerse,
                  std::uint16_t count);

// The three parts of database `database`'s identifier, in small letters
// (empty strings for a number that names no open database).
void DatabaseIdParts(int database, std::string& a, std::string& b, std::string& c);

// The directory of database `database` as given to OpenDatabase, without a
// trailing separator (empty for a number that names no open database).
// Returns 0.
int DatabaseDirectory(int database, std::string& path);

// Turns a length-prefixed string (byte 0 the length n, bytes 1 to n the
// characters) into its characters: n = 0 gives the empty string, and a
// length beyond the bytes present takes the bytes present.
void UnpackCountedString(std::string& text);

}  // namespace olb
