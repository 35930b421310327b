// Decoding: block indexes, verse lists, token streams, the dictionary and the
// text of a token.
#include "olbroutines/decoding.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "olbroutines/database.h"
#include "olbroutines/le_bytes.h"
#include "platform/ascii.h"

namespace olb {

namespace {

// The raw bytes of one verse list, read apart from the list they expand into.
unsigned char rawListBuffer[0x10000 + 1];


// The entry size of an index file of the current database. OpenDatabase
// admits only the sizes the decoders read, and no header byte gives more
// than kMaxEntrySize: a kBlockBufferSize buffer always holds the entry and
// the marker of a short read.
std::uint16_t EntrySizeOf(int file) {
  std::uint16_t size = currentDatabase->entrySize[file];
  assert(size <= kMaxEntrySize);
  return size;
}

}  // namespace

void ReadIndexBlock(int file, std::uint16_t item, unsigned char* block, std::uint16_t entrySize) {
  std::uint16_t number = static_cast<std::uint16_t>(static_cast<std::uint16_t>(item + 31) / 32);
  ReadDatabaseFileAt(file, entrySize, block, static_cast<std::uint32_t>(number) * entrySize);
}

std::uint16_t DecodeBlockItemBytes(std::uint16_t partSize, std::uint16_t item, std::uint32_t* offset,
                                   const unsigned char* part, std::uint8_t mask) {
  PartView view{part, partSize};
  unsigned k = (item - 1u) & 31u;
  std::uint32_t sum = view.U24(0);
  for (unsigned j = 0; j < k; ++j) sum += view.Byte(3 + j) & mask;
  *offset = sum;
  return static_cast<std::uint16_t>(view.Byte(3 + k) & mask);
}

std::uint16_t DecodeBlockItem12Bit(std::uint16_t partSize, std::uint16_t item, std::uint32_t* offset,
                                   const unsigned char* part) {
  PartView view{part, partSize};
  unsigned k = (item - 1u) & 31u;
  auto increment = [&](unsigned j) -> std::uint32_t {
    unsigned at = 3 + 3 * (j / 2);
    if (j % 2 == 0) return view.Byte(at) + 256u * (view.Byte(at + 1) & 0x0F);
    return (view.Byte(at + 1) >> 4) + 16u * view.Byte(at + 2);
  };
  std::uint32_t sum = view.U24(0);
  for (unsigned j = 0; j < k; ++j) sum += increment(j);
  *offset = sum;
  return static_cast<std::uint16_t>(increment(k));
}

std::uint16_t DecodeBlockItemWords(std::uint16_t partSize, std::uint16_t item, std::uint32_t* offset,
                                   const unsigned char* part) {
  PartView view{part, partSize};
  unsigned k = (item - 1u) & 31u;
  std::uint32_t sum = view.U24(0);
  for (unsigned j = 0; j < k; ++j) {
    auto increment = static_cast<std::int16_t>(view.U16(3 + 2 * j));
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(increment));
  }
  *offset = sum;
  return view.U16(3 + 2 * k);
}

std::uint16_t DecodeBlockItem(std::uint16_t partSize, std::uint16_t item, std::uint32_t* offset,
                              const unsigned char* part, std::uint8_t mask) {
  if (partSize == 35) return DecodeBlockItemBytes(partSize, item, offset, part, mask);
  if (partSize == 51) return DecodeBlockItem12Bit(partSize, item, offset, part);
  return DecodeBlockItemWords(partSize, item, offset, part);
}

void DecodeBlockItems(std::uint16_t partSize, const unsigned char* part, std::uint8_t mask,
                      std::uint32_t offsets[32], std::uint16_t lengths[32]) {
  PartView view{part, partSize};
  std::uint32_t sum = view.U24(0);
  for (unsigned k = 0; k < 32; ++k) {
    std::uint16_t length = 0;
    std::uint32_t increment = 0;
    if (partSize == 35) {
      length = static_cast<std::uint16_t>(view.Byte(3 + k) & mask);
      increment = length;
    } else if (partSize == 51) {
      unsigned at = 3 + 3 * (k / 2);
      length = static_cast<std::uint16_t>(k % 2 == 0 ? view.Byte(at) + 256u * (view.Byte(at + 1) & 0x0F)
                                                     : (view.Byte(at + 1) >> 4) + 16u * view.Byte(at + 2));
      increment = length;
    } else {
      length = view.U16(3 + 2 * k);
      // The 16-bit increments are summed sign-extended, the length is the
      // stored value.
      increment = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(length)));
    }
    offsets[k] = sum;
    lengths[k] = length;
    sum += increment;
  }
}

std::uint16_t LocateItem(std::uint16_t item, int file, std::uint32_t* offset) {
  std::uint16_t size = 0;
  if (currentDatabase != nullptr && file >= 0 && file < kFileSlots) size = EntrySizeOf(file);
  unsigned char block[kBlockBufferSize];
  ReadIndexBlock(file, item, block, size);
  return DecodeBlockItem(size, item, offset, block, 255);
}

std::uint16_t ExpandVerseList(std::uint16_t* list, std::uint16_t rawLength, const unsigned char* raw) {
  list[0] = kListDidNotFit;
  if (rawLength == 0) {
    list[0] = 0;
    return 0;
  }
  if ((raw[0] & 0x80) == 0) {
    unsigned count = rawLength / 2u;
    unsigned kept = count > kVerseListCapacity ? kVerseListCapacity : count;
    for (unsigned i = 0; i < kept; ++i) list[1 + i] = platform::LoadU16(raw + 2 * i);
    if (count > kVerseListCapacity) return kListDidNotFit;
    list[0] = static_cast<std::uint16_t>(count);
    return list[0];
  }
  unsigned n = 0;
  std::uint16_t value = 0;
  std::size_t i = 0;
  while (i < rawLength) {
    unsigned char b0 = raw[i];
    if (b0 & 0x80) {
      if (i + 1 >= rawLength) break;  // a two-byte element cut short ends the list
      value = static_cast<std::uint16_t>(raw[i + 1] * 128u + (b0 & 0x7Fu));
      i += 2;
    } else {
      value = static_cast<std::uint16_t>(value + b0);
      i += 1;
    }
    if (n + 1 > kVerseListCapacity) return kListDidNotFit;
    list[++n] = value;
  }
  list[0] = static_cast<std::uint16_t>(n);
  return list[0];
}

namespace {

// For eight bytes of a packed verse list, indexed by their top bits (bit k
// for byte k) times two plus whether the bytes before them end in a run of
// odd length: the pairs completed within the eight (bits 0-2), whether
// they end in a run of odd length (bit 3) and how many have the top bit
// (bits 4-7). See VerseListCount.
using RunTable = std::array<std::uint8_t, 512>;

RunTable MakeRunTable() {
  RunTable table{};
  for (unsigned index = 0; index < table.size(); ++index) {
    unsigned odd = index & 1u;
    unsigned pairs = 0, high = 0;
    for (unsigned k = 0; k < 8; ++k) {
      unsigned top = (index >> (1 + k)) & 1u;
      pairs += odd & top;
      odd = (odd ^ 1u) & top;
      high += top;
    }
    table[index] = static_cast<std::uint8_t>(pairs | (odd << 3) | (high << 4));
  }
  return table;
}

// The top bit of each of eight bytes, as bit k of the result for byte k.
unsigned TopBitsOf(const unsigned char* bytes) {
  std::uint64_t eight = platform::LoadU32(bytes) | (std::uint64_t{platform::LoadU32(bytes + 4)} << 32);
  // Each top bit moved to the bottom of its byte, then all gathered into
  // the top byte by one multiplication (no two terms meet in one bit).
  std::uint64_t ones = (eight >> 7) & 0x0101010101010101ull;
  return static_cast<unsigned>((ones * 0x0102040810204080ull) >> 56);
}

// The top bits of 64 bytes, bit k of the result for byte k.
std::uint64_t TopBitsOf64(const unsigned char* bytes) {
  std::uint64_t bits = 0;
  for (unsigned j = 0; j < 8; ++j) bits |= std::uint64_t{TopBitsOf(bytes + 8 * j)} << (8 * j);
  return bits;
}

// The number of bits set.
unsigned CountBits(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

// Of 64 bytes of a packed list whose top bits are `high`, the bytes that
// start a pair (bit k for byte k). `*odd` tells whether the first of them
// is the second byte of a pair begun before them (the bytes before end in
// a run of odd length), and becomes whether the byte after them is. In a
// run of bytes of 128 or more, pairs start at the run's first byte (unless
// it is a second byte) and at every other byte after it, so which places
// hold second bytes depends on whether the run starts at an odd or an even
// place: adding the starts at odd places to the runs carries a bit through
// each such run to the place after it, which marks the runs of the two
// kinds for all 64 bytes at once.
std::uint64_t PairStarts(std::uint64_t high, unsigned* odd) {
  constexpr std::uint64_t kEvenPlaces = 0x5555555555555555ull;
  const std::uint64_t carried = *odd;
  const std::uint64_t candidates = high & ~carried;  // a second byte starts nothing
  const std::uint64_t afterCandidate = (candidates << 1) | carried;
  const std::uint64_t oddRunStarts = candidates & ~kEvenPlaces & ~afterCandidate;
  const std::uint64_t evenRuns = candidates + oddRunStarts;  // odd runs carried past their end
  *odd = evenRuns < candidates ? 1u : 0u;                      // carried past the 64th byte
  // The second bytes: after a candidate, at the places whose parity is
  // not that of its run's start.
  const std::uint64_t seconds = (kEvenPlaces ^ (evenRuns << 1)) & afterCandidate;
  return high & ~seconds;
}

}  // namespace

std::uint16_t VerseListCount(std::uint16_t rawLength, const unsigned char* raw) {
  if (rawLength == 0) return 0;
  if ((raw[0] & 0x80) == 0) {
    unsigned count = rawLength / 2u;
    return count > kVerseListCapacity ? kListDidNotFit : static_cast<std::uint16_t>(count);
  }
  // One element per byte below 128, one per pair led by a byte of 128 or
  // more; a pair cut short by the end ends the list, as in ExpandVerseList.
  // A byte below 128 always ends an element (alone or as a pair's second
  // byte), so each run of r bytes of 128 or more starts an element and
  // makes r / 2 pairs of its own; when r is odd its last byte takes the
  // byte after the run, or is cut short by the end. The count is therefore
  // the bytes below 128 plus r / 2 for each run, which needs no walk from
  // element to element. The count only grows as the list is read, so a
  // list too long is one whose whole count passes the capacity.
  static const RunTable table = MakeRunTable();
  unsigned high = 0;   // bytes of 128 or more
  unsigned pairs = 0;  // pairs within runs of them
  unsigned odd = 0;    // 1 when the bytes so far end in a run of odd length
  std::size_t i = 0;
  // Long lists 64 bytes at a time. Of their bytes of 128 or more only those
  // that start a pair are counted in `high` (high - pairs is what counts).
  for (; i + 64 <= rawLength; i += 64) high += CountBits(PairStarts(TopBitsOf64(raw + i), &odd));
  for (; i + 8 <= rawLength; i += 8) {
    unsigned step = table[(TopBitsOf(raw + i) << 1) | odd];
    pairs += step & 7u;
    odd = (step >> 3) & 1u;
    high += step >> 4;
  }
  for (; i < rawLength; ++i) {
    unsigned top = raw[i] >> 7;
    pairs += odd & top;
    odd = (odd ^ 1u) & top;
    high += top;
  }
  unsigned n = rawLength - high + pairs;
  return n > kVerseListCapacity ? kListDidNotFit : static_cast<std::uint16_t>(n);
}

void ReadVerseList(int file, std::uint16_t rawLength, std::uint16_t* list, std::uint32_t offset) {
  if (rawLength == 0) {
    list[0] = 0;
    return;
  }
  ReadDatabaseFileAt(file, rawLength, rawListBuffer, offset);
  ExpandVerseList(list, rawLength, rawListBuffer);
}

void DecodeTokens(const unsigned char* bytes, std::size_t length, bool wide, std::vector<std::uint16_t>& tokens) {
  tokens.clear();
  std::size_t end = wide ? length & ~static_cast<std::size_t>(1) : length;
  std::size_t i = 0;
  while (i < end) tokens.push_back(NextToken(bytes, end, &i, wide));
}

std::size_t ReadVerseBytes(std::uint16_t verse, std::vector<unsigned char>& bytes) {
  if (currentDatabase == nullptr) {
    bytes.clear();
    return 0;
  }
  std::uint32_t offset = 0;
  std::uint16_t length = LocateItem(verse, kTextndxSlot, &offset);
  bytes.resize(static_cast<std::size_t>(length) + 1);
  ReadDatabaseFileAt(kTextSlot, length, bytes.data(), offset);
  bytes.resize(length);
  return length;
}

namespace {

// One step of the replay of a compressed block: control byte c keeps
// (c >> 5) characters of the word in `destination` and appends the next
// (c & 31) characters of the block from *from.
void ReplayWord(const unsigned char* block, std::size_t blockSize, char* destination, unsigned c, std::size_t* from) {
  std::size_t at = c >> 5;
  for (unsigned a = 0; a < (c & 31u) && *from < blockSize; ++a) {
    char ch = static_cast<char>(block[(*from)++]);
    if (at < kWordTextSize - 1) destination[at++] = ch;
  }
  destination[at] = 0;
}

// A replayed spelling as the current word gets it: a small first letter
// makes the length negative and, unless the database is case-sensitive,
// becomes a capital.
void FinishSpelling(const DatabaseRecord& db, char* wordText, std::int8_t* spellingLength) {
  *spellingLength = static_cast<std::int8_t>(std::strlen(wordText));
  if (platform::IsAsciiSmall(wordText[0])) {
    *spellingLength = static_cast<std::int8_t>(-*spellingLength);
    if (!db.caseSensitive()) wordText[0] = static_cast<char>(wordText[0] - 32);
  }
}

}  // namespace

void ExpandSpellings(const unsigned char* block, std::size_t blockSize, char* destination, std::uint16_t entry,
                     const unsigned char* controlBytes, std::size_t controlCount) {
  std::size_t words = (entry & 31u) + 1u;
  if (words > controlCount) words = controlCount;
  std::size_t from = 0;
  for (std::size_t w = 0; w < words; ++w) ReplayWord(block, blockSize, destination, controlBytes[w], &from);
}

void ReadWord(std::uint16_t entry) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return;
  const std::uint16_t size = EntrySizeOf(kXrefndxSlot);
  unsigned char block[kBlockBufferSize] = {};
  unsigned char control = 0;
  bool fixed = size == 7;
  if (fixed) {
    ReadDatabaseFileAt(kXrefndxSlot, 14, block, 7u * entry);
    db->xrefOffset = LoadU24(block);
    control = block[3];
    db->tokensOffset = LoadU24(block + 4);
    db->xrefLength =
        static_cast<std::uint16_t>(platform::LoadU16(block + 7) - static_cast<std::uint16_t>(db->xrefOffset));
    // The entry's own control byte gives the spelling's length.
    if (db->spellingBlockSize == 0) db->spellingLength = static_cast<std::int8_t>(control & 31);
  } else {
    // A block entry is the 35-byte spelling part and the verse-list part.
    assert(size >= 35 + 35);
    std::uint16_t item = static_cast<std::uint16_t>(entry + 1);
    ReadIndexBlock(kXrefndxSlot, item, block, size);
    std::uint16_t listPart = static_cast<std::uint16_t>(size - 35);
    db->xrefLength = DecodeBlockItem(listPart, item, &db->xrefOffset, block + 35, 255);
    if (db->spellingBlockSize == 0) {
      db->spellingLength = static_cast<std::int8_t>(DecodeBlockItem(35, item, &db->tokensOffset, block, 31));
    } else {
      db->tokensOffset = LoadU24(block);
    }
  }
  std::memset(db->wordText, 0, sizeof db->wordText);
  if (db->spellingBlockSize == 0) {
    int length = db->spellingLength < 0 ? -db->spellingLength : db->spellingLength;
    if (length > kWordTextSize - 1) length = kWordTextSize - 1;
    ReadDatabaseFileAt(kTokensSlot, static_cast<std::size_t>(length), reinterpret_cast<unsigned char*>(db->wordText),
                       db->tokensOffset);
    db->wordText[length] = 0;
    return;
  }
  ReadDatabaseFileAt(kTokensSlot, db->spellingBlockSize, db->spellingBlockBuffer, db->tokensOffset);
  if (fixed) {
    // Each fixed entry is the first word of a block of its own.
    unsigned char own = static_cast<unsigned char>(control & 31);
    ExpandSpellings(db->spellingBlock, db->spellingBlockSize, db->wordText, 0, &own, 1);
  } else {
    ExpandSpellings(db->spellingBlock, db->spellingBlockSize, db->wordText, entry, block + 3, 32);
  }
  FinishSpelling(*db, db->wordText, &db->spellingLength);
}

namespace {

DictionaryWord CurrentWord(const DatabaseRecord& db) {
  DictionaryWord word;
  std::memcpy(word.wordText, db.wordText, sizeof word.wordText);
  word.spellingLength = db.spellingLength;
  word.tokensOffset = db.tokensOffset;
  word.xrefOffset = db.xrefOffset;
  word.xrefLength = db.xrefLength;
  return word;
}

void RestoreCurrentWord(DatabaseRecord& db, const DictionaryWord& word) {
  std::memcpy(db.wordText, word.wordText, sizeof word.wordText);
  db.spellingLength = word.spellingLength;
  db.tokensOffset = word.tokensOffset;
  db.xrefOffset = word.xrefOffset;
  db.xrefLength = word.xrefLength;
}

// True when ReadWord takes entry's block the way a walk of the blocks does:
// the block layout with compressed spellings, and a block number that the
// 16-bit item arithmetic does not wrap for any entry of the block (from
// entry 65504 on it gives block 0).
bool BlockWalkApplies(const DatabaseRecord& db, std::uint32_t entry) {
  return db.entrySize[kXrefndxSlot] != 7 && db.spellingBlockSize != 0 && (entry & ~31u) + 32 + 31 <= 0xFFFF;
}

// The verse list of dictionary entry `entry` of an index block: in the
// layout of 16-bit lengths the walker's running offset and the entry's
// length, in the others decoded from the block. Returns its length.
inline std::uint16_t ItemList(bool lengthSteps, std::uint16_t listPart, const unsigned char* block,
                              std::uint32_t entry, std::uint32_t offset, std::uint16_t length,
                              std::uint32_t* xrefOffset) {
  if (lengthSteps) {
    *xrefOffset = offset;
    return length;
  }
  return DecodeBlockItem(listPart, static_cast<std::uint16_t>(entry + 1), xrefOffset, block + 35, 255);
}

// Reads the dictionary block of `entry` into `block` and the spellings it
// replays into db.spellingBlockBuffer; returns the size of the block's part
// of verse-list places (its entry size less the 35 bytes before it).
std::uint16_t ReadDictionaryBlock(DatabaseRecord& db, std::uint32_t entry, unsigned char* block) {
  const std::uint16_t size = EntrySizeOf(kXrefndxSlot);
  ReadIndexBlock(kXrefndxSlot, static_cast<std::uint16_t>(entry + 1), block, size);
  ReadDatabaseFileAt(kTokensSlot, db.spellingBlockSize, db.spellingBlockBuffer, LoadU24(block));
  return static_cast<std::uint16_t>(size - 35);
}

// The verse-list places of a block's entries, taken in order. In the layout
// of 16-bit lengths an item's offset is the sum of the lengths before it:
// summed as the block is walked, not anew for each.
class BlockLists {
 public:
  BlockLists(const unsigned char* block, std::uint16_t listPart, std::uint32_t entry)
      : block_(block), listPart_(listPart), lengthSteps_(listPart != 35 && listPart != 51),
        lists_{block + 35, listPart}, offset_(lists_.U24(0)), blockStart_(entry & ~31u) {}
  std::uint32_t BlockStart() const { return blockStart_; }
  // The next entry's list (entry k of the block, each k in turn): its length,
  // and its offset in *xrefOffset when `wanted` (the entries before the one
  // a walk starts at are only stepped over).
  std::uint16_t Next(std::uint32_t k, bool wanted, std::uint32_t* xrefOffset) {
    const std::uint16_t length = lengthSteps_ ? lists_.U16(3 + 2 * k) : 0;
    const std::uint32_t offset = offset_;
    offset_ += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(length)));
    if (!wanted) return 0;
    return ItemList(lengthSteps_, listPart_, block_, blockStart_ + k, offset, length, xrefOffset);
  }

 private:
  const unsigned char* block_;
  std::uint16_t listPart_;
  bool lengthSteps_;
  PartView lists_;
  std::uint32_t offset_;
  std::uint32_t blockStart_;
};

// The entries from `entry` to the end of its block or to `end`, appended
// to `words`: the block, its spellings and their replay are read once.
// Returns the entry after the last one appended.
std::uint32_t ReadBlockWords(DatabaseRecord& db, std::uint32_t entry, std::uint32_t end,
                             std::vector<DictionaryWord>& words) {
  unsigned char block[kBlockBufferSize] = {};
  const std::uint16_t listPart = ReadDictionaryBlock(db, entry, block);
  const std::uint32_t tokensOffset = LoadU24(block);
  char replay[kWordTextSize] = {};
  std::size_t from = 0;
  BlockLists lists(block, listPart, entry);
  const std::uint32_t blockStart = lists.BlockStart();
  for (std::uint32_t k = 0; k < 32 && blockStart + k < end; ++k) {
    ReplayWord(db.spellingBlock, db.spellingBlockSize, replay, block[3 + k], &from);
    DictionaryWord word;
    word.xrefLength = lists.Next(k, blockStart + k >= entry, &word.xrefOffset);
    if (blockStart + k < entry) continue;
    word.tokensOffset = tokensOffset;
    std::memcpy(word.wordText, replay, sizeof replay);
    FinishSpelling(db, word.wordText, &word.spellingLength);
    words.push_back(word);
  }
  return std::min<std::uint32_t>(blockStart + 32, end);
}

// The run of entries from `first`, a block at a time where the block walk
// applies and through ReadWord elsewhere; the current word is left as it was.
// `readBlock(db, entry, end, out)` appends a block's entries and returns the
// entry after them; `fromCurrent(db)` is one entry from the current word.
template <typename Item, typename BlockReader, typename FromCurrent>
void WalkEntries(std::uint32_t first, std::uint32_t count, std::vector<Item>& out,
                 BlockReader readBlock, FromCurrent fromCurrent) {
  out.clear();
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return;
  const std::uint32_t end = std::min<std::uint32_t>(first + count, 0x10000);
  out.reserve(end > first ? end - first : 0);
  const DictionaryWord saved = CurrentWord(*db);
  for (std::uint32_t entry = first; entry < end;) {
    if (BlockWalkApplies(*db, entry)) {
      entry = readBlock(*db, entry, end, out);
    } else {
      ReadWord(static_cast<std::uint16_t>(entry));
      out.push_back(fromCurrent(*db));
      ++entry;
    }
  }
  RestoreCurrentWord(*db, saved);
}

}  // namespace

void ReadWords(std::uint32_t first, std::uint32_t count, std::vector<DictionaryWord>& words) {
  WalkEntries(first, count, words, ReadBlockWords, [](const DatabaseRecord& db) { return CurrentWord(db); });
}

namespace {

// The entries from `entry` to the end of its block or to `end`, appended
// to `places` as ReadBlockWords would give them, but with only the first
// character of each spelling followed through the replay. Returns the
// entry after the last one appended.
std::uint32_t ReadBlockPlaces(DatabaseRecord& db, std::uint32_t entry, std::uint32_t end,
                              std::vector<WordPlace>& places) {
  unsigned char block[kBlockBufferSize] = {};
  const std::uint16_t listPart = ReadDictionaryBlock(db, entry, block);
  const std::size_t blockSize = db.spellingBlockSize;
  // The replay's first character: a word that keeps none of the previous
  // one starts with its first new character, or is empty.
  char first = 0;
  std::size_t from = 0;
  BlockLists lists(block, listPart, entry);
  const std::uint32_t blockStart = lists.BlockStart();
  for (std::uint32_t k = 0; k < 32 && blockStart + k < end; ++k) {
    const unsigned c = block[3 + k];
    const std::size_t added = std::min<std::size_t>(c & 31u, blockSize - from);
    if ((c >> 5) == 0) first = added > 0 ? static_cast<char>(db.spellingBlock[from]) : '\0';
    from += added;
    if (blockStart + k < entry) {
      lists.Next(k, false, nullptr);
      continue;
    }
    // Filled in place: a place put together first and then copied in
    // stalls on its parts' stores, for every entry.
    WordPlace& place = places.emplace_back();
    place.xrefLength = lists.Next(k, true, &place.xrefOffset);
    // As FinishSpelling presents it.
    place.firstCharacter = platform::IsAsciiSmall(first) && !db.caseSensitive() ? static_cast<char>(first - 32) : first;
  }
  return std::min<std::uint32_t>(blockStart + 32, end);
}

}  // namespace

void ReadWordPlaces(std::uint32_t first, std::uint32_t count, std::vector<WordPlace>& places) {
  WalkEntries(first, count, places, ReadBlockPlaces, [](const DatabaseRecord& db) {
    return WordPlace{db.xrefOffset, db.xrefLength, db.wordText[0]};
  });
}

void NormalizeWord(char* spelling) {
  if (std::strstr(spelling, "LORD") != nullptr) return;
  if (std::strstr(spelling, "GOD") != nullptr) return;
  if (currentDatabase != nullptr && currentDatabase->caseSensitive()) return;
  for (char* p = spelling; *p; ++p)
    *p = platform::AsciiCapital(*p);
  if (*spelling == 0) return;
  for (char* p = spelling + 1; *p; ++p)
    *p = platform::AsciiSmall(*p);
}

namespace {

// Byte-by-byte comparison as unsigned values up to wordText's NUL.
int CompareSpelling(const char* spelling, const char* word) {
  for (std::size_t i = 0;; ++i) {
    auto a = static_cast<unsigned char>(spelling[i]);
    auto b = static_cast<unsigned char>(word[i]);
    if (a != b) return a < b ? -1 : 1;
    if (b == 0) return 0;
  }
}

}  // namespace

std::uint16_t SearchDictionary(const char* spelling, std::uint8_t* found) {
  DatabaseRecord* db = currentDatabase;
  *found = 0;
  if (db == nullptr) return kFirstWordToken;
  std::uint16_t lo = 0;
  std::uint16_t hi = db->dictionarySize;
  std::uint16_t mid = hi;
  while (hi > 1 && hi - lo > 1) {
    mid = static_cast<std::uint16_t>((static_cast<std::uint32_t>(lo) + hi) / 2);
    ReadWord(mid);
    int order = CompareSpelling(spelling, db->wordText);
    if (order < 0) {
      hi = mid;
    } else if (order > 0) {
      lo = mid;
    } else {
      *found = 1;
      return static_cast<std::uint16_t>(mid + kFirstWordToken);
    }
  }
  std::uint16_t candidate = mid == lo ? hi : lo;
  ReadWord(candidate);
  *found = CompareSpelling(spelling, db->wordText) == 0 ? 1 : 0;
  return static_cast<std::uint16_t>(candidate + kFirstWordToken);
}

std::uint16_t FindWord(const char* spelling, std::uint8_t* found) {
  char copy[kWordTextSize];
  std::size_t n = 0;
  while (n < kWordTextSize - 1 && spelling[n] != 0) {
    copy[n] = spelling[n];
    ++n;
  }
  copy[n] = 0;
  NormalizeWord(copy);
  return SearchDictionary(copy, found);
}

void SpecialTokenToText(std::uint16_t token) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return;
  const unsigned char* entry = db->specialTokenText(token & 127);
  unsigned n = entry[0] > 9 ? 9 : entry[0];
  std::memcpy(db->wordText, entry + 1, n);
  db->wordText[n] = 0;
  if (!db->caseSensitive() && db->keepCase(token & 127) == 0 && platform::IsAsciiCapital(db->wordText[0]))
    db->wordText[0] = static_cast<char>(db->wordText[0] + 32);
}

void TokenToText(std::uint16_t token) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return;
  if (db->numberTokensShown() && token >= db->firstNumberToken()) {
    auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(token - db->firstNumberToken()));
    if (d >= 0) {
      std::snprintf(db->wordText, sizeof db->wordText, "<%d>", static_cast<int>(d));
    } else {
      std::snprintf(db->wordText, sizeof db->wordText, "(-%d)", -static_cast<int>(d));
    }
    return;
  }
  db->wordText[0] = 0;
  if (token < 128) {
    SpecialTokenToText(token);
    return;
  }
  ReadWord(static_cast<std::uint16_t>(token - kFirstWordToken));
  if (!db->caseSensitive() && db->spellingLength < 0) {
    db->spellingLength = static_cast<std::int8_t>(-db->spellingLength);
    if (std::strcmp(db->wordText, "LORD") != 0 && std::strcmp(db->wordText, "GOD") != 0 &&
        platform::IsAsciiCapital(db->wordText[0]))
      db->wordText[0] = static_cast<char>(db->wordText[0] + 32);
  }
}

}  // namespace olb
