/*
 * Walks the dictionary's first unbroken run of words that begin with a letter and, for each word,
 * marks which parts of its listed verses hold its token. The finished maps are joined in one
 * string, while the other takes the run's first token and then the offset at which each map
 * starts. The steps share olb::currentDatabase and read the current word and the place of its
 * verse list from that record, so a database must be selected first.
 */
#include "tests/wordindex/literal_build.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/files.h"

namespace wordindex_test {

namespace {

const std::uint8_t bitMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void PutU16(std::string& out, std::uint16_t v) {
  unsigned char b[2];
  platform::StoreU16(b, v);
  out.append(reinterpret_cast<char*>(b), 2);
}

void PutU32(std::string& out, std::uint32_t v) {
  unsigned char b[4];
  platform::StoreU32(b, v);
  out.append(reinterpret_cast<char*>(b), 4);
}

// The token bytes of verse v: its TEXTNDX.DAT block, the item decoded from
// it, then that many bytes of TEXT.DAT. `buffer` gets room for the token
// list that replaces them.
std::size_t ReadVerseTokens(std::vector<std::uint16_t>& buffer, std::uint16_t v) {
  olb::DatabaseRecord& db = *olb::currentDatabase;
  std::uint16_t z = db.entrySize[olb::kTextndxSlot];
  // Verses 1 to 32 give block 1 and verse 33 gives block 2, so the read at z * b skips the first z
  // bytes of the file.
  std::uint16_t b = static_cast<std::uint16_t>((v + 31) / 32);
  unsigned char entry[olb::kBlockBufferSize] = {};
  olb::ReadDatabaseFileAt(olb::kTextndxSlot, z, entry, static_cast<std::uint32_t>(z) * b);
  std::uint32_t offset = 0;
  std::uint16_t length = olb::DecodeBlockItem(z, v, &offset, entry, 255);
  buffer.assign(length + 1u, 0);
  olb::ReadDatabaseFileAt(olb::kTextSlot, length, reinterpret_cast<unsigned char*>(buffer.data()), offset);
  return length;
}

}  // namespace

bool LiteralBuild(std::string& wds, std::string& xrf) {
  olb::DatabaseRecord& db = *olb::currentDatabase;
  wds.clear();
  xrf.clear();
  olb::SetTextFilter(7, 0);
  // The walk stays inside the dictionary and inside the 16-bit tokens.
  std::uint32_t end = std::min<std::uint32_t>(db.dictionarySize, 65536 - 257);
  std::uint32_t s0 = 0;
  while (s0 < end) {
    olb::ReadWord(static_cast<std::uint16_t>(s0));
    if (IsLetter(db.wordText[0])) break;
    ++s0;
  }
  if (s0 >= end) return false;
  PutU16(wds, static_cast<std::uint16_t>(s0 + 257));
  olb::LoadIndexCaches(1);
  olb::LoadFileCache(olb::kTextndxSlot, olb::textndxSizes[olb::CurrentDatabaseNumber()]);

  std::vector<std::uint16_t> verseList(olb::kVerseListElements, 0);
  std::vector<std::uint16_t> verse;
  bool complete = true;
  for (std::uint32_t s = s0;; ++s) {
    // Written before both end checks, so the last word's offset is followed by one more, the total
    // length of the maps.
    PutU32(wds, static_cast<std::uint32_t>(xrf.size()));
    if (s >= end) break;
    olb::ReadWord(static_cast<std::uint16_t>(s));
    if (!IsLetter(db.wordText[0])) break;
    // The word's own token: entry s stands in the text as s + 257.
    std::uint16_t t = static_cast<std::uint16_t>(s + 257);
    olb::TokenToText(t);
    olb::ReadVerseList(olb::kXrefSlot, db.xrefLength, verseList.data(), db.xrefOffset);
    std::uint16_t n = verseList[0];
    if (n == olb::kListDidNotFit) {
      complete = false;
      break;
    }
    // Four bits a verse, two verses a byte: three verses take 2 bytes and leave the last high half
    // zero.
    std::string map((n + 1u) / 2, '\0');
    for (std::uint16_t j = 1; j <= n; ++j) {
      std::uint16_t v = verseList[j];
      std::size_t length = ReadVerseTokens(verse, v);
      // Must run for each verse in list order, as its state carries over; afterwards verse[0] is
      // the token count.
      olb::FilterVerseTokens(verse.data(), length, 7, 0);
      unsigned p = 0;
      for (std::uint16_t i = 1; i <= verse[0]; ++i) {
        if (verse[i] == db.partSeparator) {
          ++p;
        } else if (verse[i] == t) {
          std::size_t at = (j - 1u) / 2;
          // For the fourth listed verse and its third part, j = 4 and p = 2 set bit 6 of byte 1.
          // Parts past the fourth share the fourth's bit.
          map[at] = static_cast<char>(map[at] | bitMasks[4u * ((j - 1u) % 2) + std::min(p, 3u)]);
        }
      }
    }
    xrf += map;
  }
  // Both ways out of the loop pass here, a list that did not fit included.
  olb::LoadIndexCaches(0);
  return complete;
}

bool LiteralBuildOf(const std::string& directory, std::string& wds, std::string& xrf) {
  olb::ResetDatabases();
  bool ok = olb::OpenDatabase(directory) != 0;
  if (ok) {
    olb::SelectDatabase(0, 1);
    ok = LiteralBuild(wds, xrf);
  }
  // Runs even when the open or the build failed.
  olb::ResetDatabases();
  return ok;
}

}  // namespace wordindex_test
