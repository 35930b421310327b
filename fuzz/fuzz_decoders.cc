// The decoders alone on arbitrary bytes of arbitrary sizes. Each input is
// copied into a buffer of exactly the size the decoder is told, so a read
// one byte beyond it is a finding of the address sanitizer.
//
//   byte 0       which decoder
//   bytes 1-6    its parameters (item, part size, mask, settings)
//   the rest     the bytes it decodes
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"

namespace {

using fuzzsupport::Check;

// The bytes on the heap, exactly `size` of them (at least one, so that a
// pointer to them is always valid).
std::unique_ptr<unsigned char[]> Exact(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<unsigned char[]> copy(new unsigned char[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  return copy;
}

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A record for the decoders that read the current database's settings.
olb::DatabaseRecord& SettingsRecord(const std::uint8_t* p) {
  static olb::DatabaseRecord record;
  record.versionData[1] = p[0] % 6;         // text kind
  record.versionData[3] = p[0] & 0x40;      // number tokens shown
  record.versionData[5] = p[0] & 0x80;      // wide tokens
  record.versionData[6] = p[1] & 1;         // case-sensitive
  record.versionData[7] = p[2];             // first number token, low byte
  record.versionData[8] = p[3] & 0x7F;
  record.versionData[17] = p[1] >> 1;       // first printed token
  record.filterFlags = p[4];
  record.filterMode = p[5];
  record.filterCounter = 0;
  record.markerPhase = 0;
  olb::currentDatabase = &record;
  return record;
}

void BlockItem(const std::uint8_t* p, const std::uint8_t* bytes, std::size_t size) {
  const std::uint16_t item = U16(p);
  const auto partSize = static_cast<std::uint16_t>(size < 0xFFFF ? size : 0xFFFF);
  auto part = Exact(bytes, partSize);
  std::uint32_t offset = 0;
  olb::DecodeBlockItem(partSize, item, &offset, part.get(), p[2]);
  olb::DecodeBlockItemBytes(partSize, item, &offset, part.get(), p[2]);
  olb::DecodeBlockItem12Bit(partSize, item, &offset, part.get());
  olb::DecodeBlockItemWords(partSize, item, &offset, part.get());
  // Within one block each item starts where the one before it ends.
  if ((item & 31) != 0 && item != 0xFFFF && partSize == 67) {
    std::uint32_t next = 0;
    std::uint16_t length = olb::DecodeBlockItemWords(partSize, item, &offset, part.get());
    olb::DecodeBlockItemWords(partSize, static_cast<std::uint16_t>(item + 1), &next, part.get());
    Check(next == static_cast<std::uint32_t>(offset + static_cast<std::uint32_t>(static_cast<std::int16_t>(length))),
          "16-bit items do not follow one another");
  }
}

void VerseList(const std::uint8_t* bytes, std::size_t size) {
  const auto rawLength = static_cast<std::uint16_t>(size < 0xFFFF ? size : 0xFFFF);
  auto raw = Exact(bytes, rawLength);
  std::vector<std::uint16_t> list(olb::kVerseListElements, 0xAAAA);
  std::uint16_t count = olb::ExpandVerseList(list.data(), rawLength, raw.get());
  Check(count == list[0], "the count returned is not the count stored");
  Check(count <= olb::kVerseListCapacity || count == olb::kListDidNotFit, "verse list count beyond 32000");
  if (rawLength > 0 && (raw[0] & 0x80) == 0) {
    const unsigned whole = rawLength / 2u;
    Check(whole > olb::kVerseListCapacity ? count == olb::kListDidNotFit : count == whole,
          "a plain list of " + std::to_string(rawLength) + " bytes gave " + std::to_string(count));
  } else {
    Check(count == olb::kListDidNotFit || count <= rawLength, "more numbers than bytes in a packed list");
  }
}

void Tokens(const std::uint8_t* p, const std::uint8_t* bytes, std::size_t size) {
  auto copy = Exact(bytes, size);
  const bool wide = (p[0] & 1) != 0;
  std::vector<std::uint16_t> tokens;
  olb::DecodeTokens(copy.get(), size, wide, tokens);
  Check(tokens.size() <= size, "more tokens than bytes");
  // Token by token the same, except that the whole stream drops the stray
  // last byte of an odd-length wide stream.
  const std::size_t length = wide ? size & ~std::size_t{1} : size;
  std::size_t position = 0;
  std::size_t count = 0;
  while (position < length) {
    std::size_t before = position;
    std::uint16_t token = olb::NextToken(copy.get(), size, &position, wide);
    Check(position > before && position <= before + 2, "NextToken moved by other than one or two bytes");
    Check(count < tokens.size() && tokens[count] == token, "NextToken and DecodeTokens disagree");
    ++count;
  }
  Check(count == tokens.size(), "DecodeTokens gave more tokens than NextToken");
}

void Spellings(const std::uint8_t* p, const std::uint8_t* bytes, std::size_t size) {
  const std::size_t controlCount = p[0] % 40u;
  const std::size_t controls = controlCount < size ? controlCount : size;
  auto control = Exact(bytes, controls);
  auto block = Exact(bytes + controls, size - controls);
  std::unique_ptr<char[]> destination(new char[olb::kWordTextSize]);
  std::memset(destination.get(), 'x', olb::kWordTextSize);
  destination[olb::kWordTextSize - 1] = '\0';
  olb::ExpandSpellings(block.get(), size - controls, destination.get(), U16(p + 1), control.get(), controls);
  Check(std::memchr(destination.get(), '\0', olb::kWordTextSize) != nullptr, "spelling not NUL-terminated");
  SettingsRecord(p);
  const std::size_t before = std::strlen(destination.get());
  olb::NormalizeWord(destination.get());
  Check(std::strlen(destination.get()) == before, "NormalizeWord changed the length");
}

void Filter(const std::uint8_t* p, const std::uint8_t* bytes, std::size_t size) {
  SettingsRecord(p);
  auto raw = Exact(bytes, size);
  std::vector<std::uint16_t> list(size + 1, 0xAAAA);
  olb::FilterTokenBytes(raw.get(), size, p[4] & 7, p[5] & 3, list.data());
  Check(list[0] <= size, "a filtered list longer than its bytes");
  // In place: the same bytes at the start of the list's own memory.
  SettingsRecord(p);
  std::unique_ptr<std::uint16_t[]> inPlace(new std::uint16_t[size + 1]);
  if (size > 0) std::memcpy(inPlace.get(), bytes, size);
  olb::FilterVerseTokens(inPlace.get(), size, p[4] & 7, p[5] & 3);
  Check(inPlace[0] == list[0], "the filter in place and from separate bytes disagree");
  for (std::uint16_t i = 1; i <= list[0]; ++i) Check(inPlace[i] == list[i], "the two filters keep different tokens");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kParams = 7;
  if (size < kParams) return 0;
  const std::uint8_t* p = data + 1;
  const std::uint8_t* bytes = data + kParams;
  const std::size_t n = size - kParams;
  switch (data[0] % 5) {
    case 0: BlockItem(p, bytes, n); break;
    case 1: VerseList(bytes, n); break;
    case 2: Tokens(p, bytes, n); break;
    case 3: Spellings(p, bytes, n); break;
    default: Filter(p, bytes, n); break;
  }
  olb::currentDatabase = nullptr;
  return 0;
}
