// TOKENS.DAT (the spellings) and XREFNDX.DAT (the dictionary index).
//
// XREFNDX.DAT block layout: header 2 (or 1 for whole spellings), 35, S-35,
//   the word count, half the spelling block size; each block a 35-byte
//   spelling part (base in TOKENS.DAT and one control byte per word: kept
//   prefix << 5 | new characters, or the length for whole spellings) and the
//   list part over XREF.DAT.
// XREFNDX.DAT fixed layout: 7 bytes per entry (list offset, control byte,
//   spelling offset, each offset three bytes); the header is entry 0, so the
//   dictionary's entry 0 is a filler whose fields the header bytes make up;
//   one entry after the last closes the last verse list.
#include <algorithm>

#include "tools/olbmake/writer_internal.h"

namespace dbwriter {
namespace internal {

namespace {

// The fixed layout's 7-byte header, which is also entry 0: format, 7, 0,
// then for compressed spellings the word count and half the block size.
// Those four bytes are entry 0's control byte and spelling offset too: the
// filler reads as fillerLength characters \x01 at TOKENS.DAT offset
// `reserved`.
struct FixedHeader {
  std::uint32_t reserved = 0;
  unsigned fillerLength = 0;
};

FixedHeader PutFixedHeader(const Layout& layout, const WrittenDatabase& w, Bytes* xrefndx) {
  int longest = 32;  // room for the filler entry's up to 31 characters
  for (const WrittenEntry& e : w.dictionary) longest = std::max<int>(longest, static_cast<int>(e.stored.size()));
  int blockSize = layout.spellingBlockSize > 0 ? layout.spellingBlockSize : (longest + 1) / 2 * 2;
  auto count = static_cast<unsigned>(w.dictionary.size());
  *xrefndx += static_cast<char>(layout.compressedSpellings ? 2 : 1);
  *xrefndx += static_cast<char>(7);
  *xrefndx += '\0';
  FixedHeader header;
  if (layout.compressedSpellings) {
    platform::AppendU16(*xrefndx, static_cast<std::uint16_t>(count));
    platform::AppendU16(*xrefndx, static_cast<std::uint16_t>(blockSize / 2));
    header.reserved = (count >> 8) | (static_cast<std::uint32_t>(blockSize / 2) << 8);
    header.fillerLength = count & 31;
  } else {
    platform::AppendU16(*xrefndx, 0);
    platform::AppendU16(*xrefndx, 0);
  }
  return header;
}

}  // namespace

bool EncodeFixedIndex(const Layout& layout, std::uint32_t wordListsEnd, WrittenDatabase& w, Bytes* tokens,
                      Bytes* xrefndx, std::string* error) {
  std::size_t entries = w.dictionary.size();
  FixedHeader header = PutFixedHeader(layout, w, xrefndx);
  std::uint32_t reserved = header.reserved;
  unsigned fillerLength = header.fillerLength;
  WrittenEntry& filler = w.dictionary[0];
  Present(std::string(fillerLength, '\x01'), layout, filler);
  filler.filler = true;
  filler.xrefOffset = FixedListBase(layout);
  filler.tokensOffset = reserved;
  for (std::size_t e = 1; e < entries; ++e) {
    WrittenEntry& entry = w.dictionary[e];
    std::uint32_t at = static_cast<std::uint32_t>(tokens->size());
    // Compressed blocks are read whole: keep the filler's block clear.
    if (layout.compressedSpellings && at < reserved + 32 && at + entry.stored.size() > reserved) {
      at = reserved + 32;
      tokens->resize(at, '\0');
    }
    entry.tokensOffset = at;
    *tokens += entry.stored;
    xrefndx->resize(7 * e, '\0');
    platform::AppendU24(*xrefndx, entry.xrefOffset);
    *xrefndx += static_cast<char>(entry.stored.size());
    platform::AppendU24(*xrefndx, at);
  }
  if (layout.compressedSpellings) {
    if (tokens->size() < reserved + 32) tokens->resize(reserved + 32, '\0');
    std::fill(tokens->begin() + reserved, tokens->begin() + reserved + fillerLength, '\x01');
  }
  xrefndx->resize(7 * entries, '\0');
  platform::AppendU24(*xrefndx, wordListsEnd);
  *xrefndx += std::string(4, '\0');
  if (tokens->size() > 0xFFFFFF) {
    *error = "TOKENS.DAT would exceed three-byte offsets";
    return false;
  }
  return true;
}

namespace {

// The spelling part of one block: its characters and control bytes.
struct SpellingBlock {
  Bytes chars;
  std::vector<unsigned> control = std::vector<unsigned>(32, 0);
};

SpellingBlock EncodeSpellings(const Layout& layout, const WrittenDatabase& w, std::size_t first) {
  SpellingBlock block;
  for (std::size_t k = 0; k < 32 && first + k < w.dictionary.size(); ++k) {
    const std::string& s = w.dictionary[first + k].stored;
    if (layout.compressedSpellings) {
      std::size_t keep = 0;
      if (k > 0) {
        const std::string& previous = w.dictionary[first + k - 1].stored;
        while (keep < 7 && keep < s.size() && keep < previous.size() && s[keep] == previous[keep]) ++keep;
      }
      block.control[k] = static_cast<unsigned>((keep << 5) | (s.size() - keep));
      block.chars += s.substr(keep);
    } else {
      block.control[k] = static_cast<unsigned>(s.size());
      block.chars += s;
    }
  }
  return block;
}

// The bytes read for one compressed block: the longest block, even, or
// the layout's own size; at most the reader's 512.
bool SpellingBlockSize(const Layout& layout, const std::vector<SpellingBlock>& blocks, int* size,
                       std::string* error) {
  int blockSize = 0;
  for (const SpellingBlock& block : blocks) blockSize = std::max<int>(blockSize, static_cast<int>(block.chars.size()));
  if (layout.compressedSpellings) {
    blockSize = std::max(2, (blockSize + 1) / 2 * 2);
    if (layout.spellingBlockSize > 0) blockSize = layout.spellingBlockSize;
    if (blockSize > 512) {
      *error = "a compressed spelling block needs " + std::to_string(blockSize) + " bytes; the most is 512";
      return false;
    }
  }
  *size = blockSize;
  return true;
}

}  // namespace

bool EncodeBlockLayoutIndex(const Layout& layout, WrittenDatabase& w, Bytes* tokens, Bytes* xrefndx,
                            std::string* error) {
  std::size_t entries = w.dictionary.size();
  int listPart = layout.xrefndxEntrySize - 35;
  unsigned limit = IncrementLimit(listPart);
  std::vector<SpellingBlock> blocks;
  for (std::size_t first = 0; first < entries; first += 32) blocks.push_back(EncodeSpellings(layout, w, first));
  int blockSize = 0;
  if (!SpellingBlockSize(layout, blocks, &blockSize, error)) return false;
  *xrefndx += static_cast<char>(layout.compressedSpellings ? 2 : 1);
  *xrefndx += static_cast<char>(35);
  *xrefndx += static_cast<char>(listPart);
  platform::AppendU16(*xrefndx, static_cast<std::uint16_t>(layout.compressedSpellings ? entries : 0u));
  platform::AppendU16(*xrefndx, static_cast<std::uint16_t>(layout.compressedSpellings ? blockSize / 2 : 0));
  xrefndx->resize(static_cast<std::size_t>(layout.xrefndxEntrySize), '\0');
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    std::size_t first = 32 * b;
    std::uint32_t base = static_cast<std::uint32_t>(tokens->size());
    std::uint32_t at = base;
    std::vector<unsigned> lengths(32, 0);
    for (std::size_t k = 0; k < 32 && first + k < entries; ++k) {
      WrittenEntry& entry = w.dictionary[first + k];
      entry.tokensOffset = layout.compressedSpellings ? base : at;
      at += static_cast<std::uint32_t>(entry.stored.size());
      if (entry.xrefLength > limit) {
        *error = "the verse list of '" + entry.presented + "' is " + std::to_string(entry.xrefLength) + " bytes; " +
                 std::to_string(listPart) + "-byte list parts hold up to " + std::to_string(limit);
        return false;
      }
      lengths[k] = entry.xrefLength;
    }
    *tokens += blocks[b].chars;
    if (base > 0xFFFFFF || w.dictionary[first].xrefOffset > 0xFFFFFF) {
      *error = "an offset does not fit three bytes";
      return false;
    }
    std::size_t start = xrefndx->size();
    platform::AppendU24(*xrefndx, base);
    for (unsigned c : blocks[b].control) *xrefndx += static_cast<char>(c);
    xrefndx->resize(start + 35, '\0');
    PutBlockPart(*xrefndx, listPart, w.dictionary[first].xrefOffset, lengths);
  }
  return true;
}

}  // namespace internal
}  // namespace dbwriter
