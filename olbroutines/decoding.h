// Online Bible routines, decoding: the packed encodings of the database
// files (block indexes, verse lists, token streams), the word dictionary with
// lookup by spelling, and the text of a token.
//
// Everything works on `currentDatabase` (database.h) and reads through
// ReadDatabaseFileAt. Nothing is reported: a short or hostile file decodes to
// a defined result inside the buffers, never outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "olbroutines/database.h"
#include "platform/byte_coding.h"

namespace olb {

// The largest entry an index file can declare (XREFNDX.DAT: 255 + 255), and
// a block buffer that holds it and the 127 marker of a short read.
constexpr std::size_t kMaxEntrySize = 510;
constexpr std::size_t kBlockBufferSize = kMaxEntrySize + 2;

// A verse list: element 0 the count, elements 1 to count the numbers.
// It holds up to 32000 numbers; count 0xFFFF marks a list that did not fit.
constexpr std::uint16_t kVerseListCapacity = 32000;
constexpr std::size_t kVerseListElements = kVerseListCapacity + 1;
constexpr std::uint16_t kListDidNotFit = 0xFFFF;

// The first word token: dictionary entry e has token e + 257.
constexpr std::uint16_t kFirstWordToken = 257;

// Special tokens (0 to 127) that steer how verse text is read.
constexpr std::uint16_t kAlternationToken = 0;   // switches between main text and alternatives
constexpr std::uint16_t kCapitalFirstToken = 1;  // the next word starts with a capital
constexpr std::uint16_t kAllCapitalsToken = 2;   // the next word is written in capitals
constexpr std::uint16_t kSeparatorToken = 3;     // ends a verse part (the record's partSeparator)
constexpr std::uint16_t kPhaseToken = 4;         // advances the phase in phased texts

// Values of VERSION.DAT's text kind that change the filter's rules.
constexpr std::uint8_t kMarkedAlternationsText = 2;  // separator and phase tokens act as alternations
constexpr std::uint8_t kPhasedText = 4;              // phase tokens select phase 1 or 2

// ---- Packed number lists ----

// The little-endian three-byte number at p, widened to 32 bits.
using platform::LoadU24;

// Reads the entrySize bytes of the block of `file` (a block-index slot) that
// holds `item` (from 1): block (item + 31) / 32 at offset block * entrySize.
// `block` must hold entrySize + 1 bytes.
void ReadIndexBlock(int file, std::uint16_t item, unsigned char* block, std::uint16_t entrySize);

// Decodes item `item` (from 1; its place in the block is (item - 1) & 31) of
// a block part of `partSize` bytes at `part`: stores the item's offset (the
// block's three-byte base plus the lengths of the items before it) and
// returns its length. The decoder follows from the part size: 35 one-byte
// increments (AND mask), 51 12-bit increments, any other size 16-bit
// increments summed sign-extended. Only the partSize bytes are read: an
// increment or base byte that would lie beyond them counts as 0.
std::uint16_t DecodeBlockItem(std::uint16_t partSize, std::uint16_t item, std::uint32_t* offset,
                              const unsigned char* part, std::uint8_t mask);
// The three decoders DecodeBlockItem chooses from; same arguments.
std::uint16_t DecodeBlockItemBytes(std::uint16_t partSize, std::uint16_t item, std::uint32_t* offset,
                                   const unsigned char* part, std::uint8_t mask);
std::uint16_t DecodeBlockItem12Bit(std::uint16_t partSize, std::uint16_t item, std::uint32_t* offset,
                                   const unsigned char* part);
std::uint16_t DecodeBlockItemWords(std::uint16_t partSize, std::uint16_t item, std::uint32_t* offset,
                                   const unsigned char* part);

// The length and (through `offset`) the offset of `item` in the block-index
// file `file`, using the current database's entrySize of that file.
std::uint16_t LocateItem(std::uint16_t item, int file, std::uint32_t* offset);

// All 32 items of a block part at once, each exactly as DecodeBlockItem
// decodes it: offsets[k] and lengths[k] for the item at place k of the
// block. For a caller that walks the items in order, which item by item
// would sum the increments before each again.
void DecodeBlockItems(std::uint16_t partSize, const unsigned char* part, std::uint8_t mask,
                      std::uint32_t offsets[32], std::uint16_t lengths[32]);

// Expands `rawLength` raw bytes of an on-disk verse list into `list`
// (kVerseListElements elements): plain (first byte's top bit clear) gives
// rawLength / 2 numbers; packed gives one number per element. A list of more
// than 32000 numbers keeps its first 32000 and the count 0xFFFF; a packed
// list whose last element is cut short ends before it. Returns the count
// stored in list[0]. `raw` must not overlap `list`.
std::uint16_t ExpandVerseList(std::uint16_t* list, std::uint16_t rawLength, const unsigned char* raw);

// The count ExpandVerseList stores in list[0] for the same raw bytes
// (kListDidNotFit for a list of more than 32000 numbers), without
// expanding the list: for a caller that needs only the lengths of many.
std::uint16_t VerseListCount(std::uint16_t rawLength, const unsigned char* raw);

// Reads the verse list of `rawLength` bytes at `offset` of list file `file`
// (XREF.DAT, CXREF.DAT) and expands it into `list` (kVerseListElements
// elements). A raw length of 0 gives count 0 without a read.
void ReadVerseList(int file, std::uint16_t rawLength, std::uint16_t* list, std::uint32_t offset);

// ---- Token streams (TEXT.DAT) ----

// The token at bytes[*position] of a verse's token bytes, advancing
// *position: with `wide` a 16-bit word, otherwise one byte below 128 or two
// bytes whose first has its top bit set (b1 * 128 + (b0 & 0x7F)). A token
// cut short by the end (a lone last byte) reads its missing byte as 0.
// Requires *position < length.
// Defined here so that the filter's loop over a verse inlines it.
inline std::uint16_t NextToken(const unsigned char* bytes, std::size_t length, std::size_t* position, bool wide) {
  std::size_t i = *position;
  unsigned b0 = bytes[i];
  if (wide) {
    // A checked read: a word cut short by the end reads its missing byte as 0.
    unsigned b1 = i + 1 < length ? bytes[i + 1] : 0;
    *position = i + 2;
    return static_cast<std::uint16_t>(b0 | (b1 << 8));
  }
  // Without a branch on the width, which text mixes unpredictably: the
  // second byte is read (from inside the stream) either way and counts
  // only behind a first byte with its top bit set.
  const unsigned two = b0 >> 7;
  const bool inside = i + 1 < length;
  const unsigned b1 = bytes[inside ? i + 1 : i] & (inside ? 0xFFu : 0u);
  *position = i + 1 + two;
  return static_cast<std::uint16_t>((b0 & 0x7Fu) + ((b1 << 7) & (0u - two)));
}

// All tokens of a verse's bytes, in order, replacing `tokens`. A stray last
// byte of an odd-length wide stream is dropped.
void DecodeTokens(const unsigned char* bytes, std::size_t length, bool wide, std::vector<std::uint16_t>& tokens);

// Reads the token bytes of verse `verse` (from 1) of the current database
// into `bytes` (resized to the verse's length) through TEXTNDX.DAT and
// TEXT.DAT. Returns the length.
std::size_t ReadVerseBytes(std::uint16_t verse, std::vector<unsigned char>& bytes);

// ---- Word dictionary ----

// Reads dictionary entry `entry` (from 0) into the current word: wordText,
// spellingLength, tokensOffset, xrefOffset, xrefLength. An entry beyond the
// dictionary decodes from whatever the reads deliver.
void ReadWord(std::uint16_t entry);

// A dictionary entry as ReadWord leaves it in the current word.
struct DictionaryWord {
  char wordText[kWordTextSize];
  std::int8_t spellingLength;
  std::uint32_t tokensOffset;
  std::uint32_t xrefOffset;
  std::uint16_t xrefLength;
};

// Entries first to first + count - 1 into `words`, each exactly as ReadWord
// gives it, for a caller that walks much of the dictionary: a compressed
// block of 32 spellings is read and replayed once for all its entries
// instead of once for each. The current word is left as it was.
void ReadWords(std::uint32_t first, std::uint32_t count, std::vector<DictionaryWord>& words);

// Where a dictionary entry's verse list lies and how its spelling begins,
// as ReadWord leaves them in the current word.
struct WordPlace {
  std::uint32_t xrefOffset = 0;
  std::uint16_t xrefLength = 0;
  char firstCharacter = 0;  // wordText[0]: 0 for an empty spelling
};

// Entries first to first + count - 1 into `places`, each as ReadWords gives
// it, for a caller that needs only where the lists lie and the first
// character of each spelling (which entries begin with a letter): no
// spelling is formed beyond its first character. The current word is left
// as it was.
void ReadWordPlaces(std::uint32_t first, std::uint32_t count, std::vector<WordPlace>& places);

// Replays the compressed words 0 to (entry & 31) of a block into
// `destination` (kWordTextSize bytes), leaving the last of them: each control
// byte c keeps (c >> 5) characters of the previous word and appends the next
// (c & 31) characters of the block. `controlCount` control bytes are
// available (fewer are used when fewer are given); characters beyond
// `blockSize` are not taken and the word is cut at 31 characters.
void ExpandSpellings(const unsigned char* block, std::size_t blockSize, char* destination, std::uint16_t entry,
                     const unsigned char* controlBytes, std::size_t controlCount);

// Changes a NUL-terminated spelling in place into the form the dictionary
// presents: unchanged when it contains "LORD" or "GOD" or the database is
// case-sensitive; otherwise a capital first letter and small letters after.
void NormalizeWord(char* spelling);

// Binary search of the dictionary for a normalised spelling. Returns the
// token of the match (found = 1) or of a neighbouring entry (found = 0);
// afterwards the current word is the entry whose token was returned.
std::uint16_t SearchDictionary(const char* spelling, std::uint8_t* found);

// Normalises a copy of the spelling (cut at 31 characters) and searches for
// it. The caller's spelling is not changed.
std::uint16_t FindWord(const char* spelling, std::uint8_t* found);

// ---- Verse text ----

// Puts the text of a token into the current database's wordText: "<d>" or
// "(-d)" for number tokens (when numberTokensShown), the special token's text
// for tokens below 128, otherwise the word of entry token - 257 with its
// stored case restored (loading the whole current word).
void TokenToText(std::uint16_t token);

// The text of special token `token` (0 to 127) into wordText; a length byte
// above 9 is cut at 9 characters.
void SpecialTokenToText(std::uint16_t token);

}  // namespace olb
