// Helpers for the search and verse-text tests: verse sets read out of
// bitmaps, the writer's knowledge of the parts a word stands in, and
// hand-made CXREF files (supplemental files: tests/support/word_files.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/search.h"
#include "platform/files.h"
#include "tests/olbroutines/literal_search.h"
#include "tests/support/word_files.h"
#include "tools/olbmake/database_writer.h"

namespace olbtest {

using Verses = std::vector<std::uint16_t>;

// The verses set in a bitmap, ascending: each asked of VerseMarked, but only
// in the bytes that have a bit set (most bitmaps are nearly empty, and the
// suite reads thousands of them).
inline Verses VersesOf(const olb::VerseBitmap& bitmap) {
  Verses out;
  for (std::size_t i = 0; i < bitmap.size(); ++i) {
    if (bitmap[i] == 0) continue;
    for (unsigned v = static_cast<unsigned>(8 * i + 1); v <= 8 * i + 8 && v <= olb::kBitmapLastVerse; ++v)
      if (olb::VerseMarked(bitmap, static_cast<std::uint16_t>(v))) out.push_back(static_cast<std::uint16_t>(v));
  }
  return out;
}

using testsupport::StartsWithLetter;

// One word search, from empty bitmaps, by the shipped operation and by the
// reference: result and work must be the same.
inline void ExpectSearchMatchesLiteral(const std::string& pattern, std::uint16_t type, std::uint16_t part) {
  olb::VerseBitmap result{}, work{}, referenceResult{}, referenceWork{};
  olb::SearchWords(pattern, type, result, work, part);
  literal::SearchWords(pattern, type, referenceResult, referenceWork, part);
  EXPECT_TRUE(result == referenceResult) << "\"" << pattern << "\" type " << type << " part " << part;
  EXPECT_TRUE(work == referenceWork) << "work of \"" << pattern << "\" type " << type << " part " << part;
}

// The verses of a list in which `token` stands in part `part` - 1 (part 4:
// parts 3 and later) by the writer's knowledge.
inline Verses VersesInPart(const dbwriter::WrittenDatabase& written, std::uint16_t token, unsigned part) {
  Verses out;
  for (std::uint16_t v : written.dictionary[token - 257u].verses)
    if ((static_cast<unsigned>(written.PartMask(token, v)) >> (part - 1)) & 1u) out.push_back(v);
  return out;
}

// A block index with 35-byte entries (one-byte lengths), as CXREFNDX.DAT
// and XREFNDXS.DAT use it:
//   block 0: format 1, entry size 35, 0, padded to 35 bytes;
//   block b (from 1), items 32(b-1)+1 .. 32b: the three-byte offset of its
//   first item, then one length byte per item.
inline std::string BlockIndex35(const std::vector<std::uint32_t>& offsets, const std::vector<unsigned>& lengths) {
  std::string out("\x01\x23\x00", 3);
  out.resize(35, '\0');
  for (std::size_t first = 0; first < offsets.size(); first += 32) {
    std::uint32_t base = offsets[first];
    out += static_cast<char>(base & 0xFF);
    out += static_cast<char>((base >> 8) & 0xFF);
    out += static_cast<char>((base >> 16) & 0xFF);
    for (std::size_t k = 0; k < 32; ++k) {
      std::size_t i = first + k;
      out += static_cast<char>(i < lengths.size() ? lengths[i] & 0xFF : 0);
    }
  }
  return out;
}

// A verse list in the packed form, every number absolute: two bytes
// 0x80 | (v & 0x7F), v >> 7. (The plain form reads as packed when the first
// number's low byte is 128 or more, so it is not used here.)
inline std::string PackedList(const Verses& verses) {
  std::string out;
  for (std::uint16_t v : verses) {
    out += static_cast<char>(0x80 | (v & 0x7F));
    out += static_cast<char>(v >> 7);
  }
  return out;
}

// CXREF.DAT and CXREFNDX.DAT for lists by item (item i at lists[i - 1]);
// each list packed and at most 127 numbers, so that one length byte holds it.
inline void CrossReferenceFiles(const std::vector<Verses>& lists, std::string& data, std::string& index) {
  data.clear();
  std::vector<std::uint32_t> offsets;
  std::vector<unsigned> lengths;
  for (const Verses& list : lists) {
    offsets.push_back(static_cast<std::uint32_t>(data.size()));
    std::string bytes = PackedList(list);
    lengths.push_back(static_cast<unsigned>(bytes.size()));
    data += bytes;
  }
  index = BlockIndex35(offsets, lengths);
}

}  // namespace olbtest
