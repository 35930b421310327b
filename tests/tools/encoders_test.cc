// The writer's encoders one by one: each encoding decoded again by the
// library at its limits, and one hand-made block per increment width so
// that writer and reader cannot share a misreading.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/decoding.h"
#include "tools/olbmake/writer_internal.h"

namespace {

using dbwriter::internal::Bytes;

const unsigned char* Data(const Bytes& bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// Lengths of 40 items (two blocks) around a width's limit, round-tripped
// through the index file's block of each item.
TEST(BlockIndexEncoderTest, EveryWidthAtItsLimits) {
  struct Case {
    int size;
    unsigned limit;
  };
  for (Case c : {Case{35, 255}, Case{51, 4095}, Case{67, 32767}}) {
    SCOPED_TRACE(c.size);
    std::vector<unsigned> lengths;
    std::vector<std::uint32_t> offsets;
    std::uint32_t at = 1000;
    for (unsigned i = 0; i < 40; ++i) {
      unsigned length = i % 4 == 0 ? c.limit : i % 4 == 1 ? 0 : i % 4 == 2 ? 1 : c.limit - 1;
      offsets.push_back(at);
      lengths.push_back(length);
      at += length;
    }
    Bytes index;
    std::string error;
    ASSERT_TRUE(dbwriter::internal::EncodeBlockIndex(index, c.size, offsets, lengths, "item", &error)) << error;
    ASSERT_EQ(index.size(), 3u * static_cast<std::size_t>(c.size));
    EXPECT_EQ(index.substr(0, 3), Bytes({'\x01', static_cast<char>(c.size), '\0'}));
    for (std::uint16_t item = 1; item <= 40; ++item) {
      std::uint32_t offset = 0;
      std::size_t block = (item + 31u) / 32u;
      std::uint16_t length = olb::DecodeBlockItem(static_cast<std::uint16_t>(c.size), item, &offset,
                                                  Data(index) + block * static_cast<std::size_t>(c.size), 255);
      EXPECT_EQ(length, lengths[item - 1u]) << item;
      EXPECT_EQ(offset, offsets[item - 1u]) << item;
    }
    // One more than the width holds is refused with the item named.
    lengths[33] = c.limit + 1;
    EXPECT_FALSE(dbwriter::internal::EncodeBlockIndex(index, c.size, offsets, lengths, "verse", &error));
    EXPECT_NE(error.find("verse item 34 is " + std::to_string(c.limit + 1) + " bytes"), std::string::npos) << error;
  }
}

TEST(BlockIndexEncoderTest, HandMadeBlocks) {
  Bytes part;
  std::vector<unsigned> lengths(32, 0);
  lengths[0] = 3499;  // 0xDAB
  lengths[1] = 3836;  // 0xEFC
  dbwriter::internal::PutBlockPart(part, 51, 0x030201, lengths);
  ASSERT_EQ(part.size(), 51u);
  EXPECT_EQ(part.substr(0, 6), Bytes("\x01\x02\x03"  // base, low byte first
                                     "\xAB"          // low 8 bits of 0xDAB
                                     "\xCD"          // its high 4 (D) under the low 4 of 0xEFC (C)
                                     "\xEF",         // the high 8 bits of 0xEFC
                                     6));
  part.clear();
  lengths[0] = 0x1234;
  lengths[1] = 0xFF;
  dbwriter::internal::PutBlockPart(part, 67, 7, lengths);
  EXPECT_EQ(part.substr(0, 7), Bytes("\x07\x00\x00"  // base
                                     "\x34\x12"      // 0x1234, low byte first
                                     "\xFF\x00",     // 0xFF
                                     7));
  part.clear();
  lengths[0] = 200;
  dbwriter::internal::PutBlockPart(part, 35, 0, lengths);
  EXPECT_EQ(part.substr(0, 5), Bytes("\x00\x00\x00\xC8\xFF", 5));  // base 0, one byte per length
}

TEST(ListEncoderTest, PlainAndPackedRoundTrip) {
  const std::vector<std::vector<std::uint16_t>> lists = {
      {}, {1}, {5, 10}, {261, 264, 1}, {1, 128, 255, 256, 32767}, {100, 100, 227, 228, 355}};
  for (const auto& verses : lists) {
    for (bool packed : {false, true}) {
      Bytes raw = dbwriter::internal::EncodeList(verses, packed);
      std::vector<std::uint16_t> list(olb::kVerseListElements);
      if (raw.empty()) continue;
      if (!packed && (verses[0] & 0x80)) continue;  // such a list is always packed
      std::uint16_t count = olb::ExpandVerseList(list.data(), static_cast<std::uint16_t>(raw.size()), Data(raw));
      ASSERT_EQ(count, verses.size());
      EXPECT_EQ(std::vector<std::uint16_t>(list.begin() + 1, list.begin() + 1 + count), verses);
    }
  }
  // The worked list: an absolute 261, a step of 3, an absolute 1.
  EXPECT_EQ(dbwriter::internal::EncodeList({261, 264, 1}, true), Bytes("\x85\x02\x03\x81\x00", 5));
  EXPECT_TRUE(dbwriter::internal::PackedForm(dbwriter::ListForm::kPlain, 0, {128}));
  EXPECT_FALSE(dbwriter::internal::PackedForm(dbwriter::ListForm::kPlain, 0, {127}));
}

TEST(TokenEncoderTest, NarrowAndWideRoundTrip) {
  const std::vector<std::uint16_t> narrow = {0, 1, 127, 128, 257, 23900, 32767};
  Bytes bytes = dbwriter::internal::EncodeTokens(narrow, false);
  EXPECT_EQ(bytes.substr(0, 5), Bytes("\x00\x01\x7F\x80\x01", 5));  // 128 is 0x80 | 0, 1
  std::vector<std::uint16_t> decoded;
  olb::DecodeTokens(Data(bytes), bytes.size(), false, decoded);
  EXPECT_EQ(decoded, narrow);
  std::vector<std::uint16_t> wide = narrow;
  wide.push_back(65535);
  bytes = dbwriter::internal::EncodeTokens(wide, true);
  EXPECT_EQ(bytes.size(), 2 * wide.size());
  olb::DecodeTokens(Data(bytes), bytes.size(), true, decoded);
  EXPECT_EQ(decoded, wide);
}

}  // namespace
