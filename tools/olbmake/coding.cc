// The encodings shared by several files.
//
// Block index (TEXTNDX.DAT, XREFNDXS.DAT, CXREF/CXREFNDX.DAT; the list part
//   of XREFNDX.DAT): block 0 holds the header (format byte 1, entry size S,
//   0) padded to S bytes; block b (from 1) holds items 32(b-1)+1 .. 32b: a
//   three-byte base (the offset of its first item), then 32 lengths: one
//   byte each in a 35-byte part, 12 bits each in a 51-byte part (pair j in
//   bytes 3j..3j+2: low 8 bits of the first, its high 4 bits with the low 4
//   of the second, the high 8 of the second), 16 bits each otherwise.
// Verse lists: plain 16-bit numbers, or packed (two bytes 0x80|v&0x7F, v>>7
//   for an absolute number, one byte below 128 for a step up).
// Tokens: one byte below 128, two bytes 0x80|t&0x7F, t>>7 up to 32767, or
//   16-bit words in a wide-token database.
#include "tools/olbmake/writer_internal.h"

namespace dbwriter {
namespace internal {

std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = platform::AsciiSmall(c);
  return r;
}

std::string CapitalFirst(const std::string& s) {
  std::string r = s;
  if (!r.empty()) r[0] = platform::AsciiCapital(r[0]);
  return r;
}

unsigned IncrementLimit(int partSize) { return partSize == 35 ? 255 : partSize == 51 ? 4095 : 32767; }

void PutBlockPart(Bytes& out, int partSize, std::uint32_t base, const std::vector<unsigned>& lengths) {
  std::size_t start = out.size();
  platform::AppendU24(out, base);
  if (partSize == 35) {
    for (unsigned i = 0; i < 32; ++i) out += static_cast<char>(lengths[i]);
  } else if (partSize == 51) {
    for (unsigned j = 0; j < 16; ++j) {
      unsigned a = lengths[2 * j];
      unsigned b = lengths[2 * j + 1];
      out += static_cast<char>(a & 0xFF);
      out += static_cast<char>(((a >> 8) & 0x0F) | ((b & 0x0F) << 4));
      out += static_cast<char>(b >> 4);
    }
  } else {
    for (unsigned i = 0; i < 32; ++i) platform::AppendU16(out, static_cast<std::uint16_t>(lengths[i]));
  }
  out.resize(start + static_cast<std::size_t>(partSize), '\0');
}

bool EncodeBlockIndex(Bytes& out, int entrySize, const std::vector<std::uint32_t>& offsets,
                      const std::vector<unsigned>& lengths, const char* what, std::string* error) {
  out.clear();
  out += static_cast<char>(1);
  out += static_cast<char>(entrySize);
  out += '\0';
  out.resize(static_cast<std::size_t>(entrySize), '\0');
  unsigned limit = IncrementLimit(entrySize);
  for (std::size_t first = 0; first < offsets.size(); first += 32) {
    std::vector<unsigned> block(32, 0);
    for (std::size_t k = 0; k < 32 && first + k < offsets.size(); ++k) {
      if (lengths[first + k] > limit) {
        *error = std::string(what) + " item " + std::to_string(first + k + 1) + " is " +
                 std::to_string(lengths[first + k]) + " bytes; " + std::to_string(entrySize) +
                 "-byte entries hold lengths up to " + std::to_string(limit);
        return false;
      }
      block[k] = lengths[first + k];
    }
    if (offsets[first] > 0xFFFFFF) {
      *error = std::string(what) + ": an offset does not fit three bytes";
      return false;
    }
    PutBlockPart(out, entrySize, offsets[first], block);
  }
  return true;
}

Bytes EncodeList(const std::vector<std::uint16_t>& verses, bool packed) {
  Bytes out;
  if (!packed) {
    for (std::uint16_t v : verses) platform::AppendU16(out, v);
    return out;
  }
  bool first = true;
  std::uint16_t previous = 0;
  for (std::uint16_t v : verses) {
    if (!first && v >= previous && v - previous < 128) {
      out += static_cast<char>(v - previous);
    } else {
      out += static_cast<char>(0x80 | (v & 0x7F));
      out += static_cast<char>(v >> 7);
    }
    previous = v;
    first = false;
  }
  return out;
}

bool PackedForm(ListForm form, std::size_t index, const std::vector<std::uint16_t>& verses) {
  bool packed = form == ListForm::kPacked || (form == ListForm::kMixed && index % 2 == 1);
  // A plain list must not start with a byte whose top bit is set.
  if (!packed && !verses.empty() && (verses[0] & 0x80)) packed = true;
  return packed;
}

Bytes EncodeTokens(const std::vector<std::uint16_t>& tokens, bool wideTokens) {
  Bytes bytes;
  for (std::uint16_t t : tokens) {
    if (wideTokens) {
      platform::AppendU16(bytes, t);
    } else if (t < 128) {
      bytes += static_cast<char>(t);
    } else {
      bytes += static_cast<char>(0x80 | (t & 0x7F));
      bytes += static_cast<char>(t >> 7);
    }
  }
  return bytes;
}

}  // namespace internal
}  // namespace dbwriter
