// The ASCII letter and case helpers and the little-endian byte helpers that
// every component shares.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/ascii.h"
#include "platform/byte_coding.h"

namespace {

// One byte with the answers expected for it. Both flags are false for a byte that is no letter,
// and asCapital and asSmall then repeat c.
struct LetterCase {
  char c;
  bool small;
  bool capital;
  char asCapital;
  char asSmall;
};

// The letters' ends and the bytes either side of them, and bytes from 0x80
// up, which are never letters and never change.
const LetterCase kLetterCases[] = {
    {'a', true, false, 'A', 'a'},   {'z', true, false, 'Z', 'z'},   {'m', true, false, 'M', 'm'},
    {'A', false, true, 'A', 'a'},   {'Z', false, true, 'Z', 'z'},   {'M', false, true, 'M', 'm'},
    {'`', false, false, '`', '`'},  {'{', false, false, '{', '{'},  {'@', false, false, '@', '@'},
    {'[', false, false, '[', '['},  {'0', false, false, '0', '0'},  {' ', false, false, ' ', ' '},
    {'\0', false, false, '\0', '\0'}, {'\xE9', false, false, '\xE9', '\xE9'},
    {'\xC9', false, false, '\xC9', '\xC9'}, {'\xFF', false, false, '\xFF', '\xFF'},
};

TEST(AsciiTest, LettersAndTheirCaseOverEveryBoundary) {
  for (const LetterCase& t : kLetterCases) {
    // The byte is shown as a number, since NUL and bytes from 0x80 up may not print; the cast
    // makes '\xE9' read 233 even where char is signed.
    SCOPED_TRACE(std::string("byte ") + std::to_string(static_cast<unsigned char>(t.c)));
    EXPECT_EQ(platform::IsAsciiSmall(t.c), t.small);
    EXPECT_EQ(platform::IsAsciiCapital(t.c), t.capital);
    EXPECT_EQ(platform::IsAsciiLetter(t.c), t.small || t.capital);
    EXPECT_EQ(platform::AsciiCapital(t.c), t.asCapital);
    EXPECT_EQ(platform::AsciiSmall(t.c), t.asSmall);
  }
}

TEST(AsciiTest, EveryByteKeepsItsLetterUnderEitherCase) {
  // The counter is an int because a char could never reach 256, and the loop would not end.
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    const bool letter = (i >= 'A' && i <= 'Z') || (i >= 'a' && i <= 'z');
    EXPECT_EQ(platform::IsAsciiLetter(c), letter) << i;
    if (!letter) {
      EXPECT_EQ(platform::AsciiCapital(c), c) << i;
      EXPECT_EQ(platform::AsciiSmall(c), c) << i;
    } else {
      // Going through the capital must not lose the letter: 'q' becomes 'Q' and then 'q', the same
      // as lowering 'q' directly.
      EXPECT_EQ(platform::AsciiSmall(platform::AsciiCapital(c)), platform::AsciiSmall(c)) << i;
    }
  }
}

// Bytes of a string as unsigned values, for the loads.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(ByteCodingTest, LoadsReadLowByteFirst) {
  const std::string bytes("\x01\x80\xFE\xFF", 4);
  EXPECT_EQ(platform::LoadU16(Bytes(bytes)), 0x8001u);
  EXPECT_EQ(platform::LoadU24(Bytes(bytes)), 0xFE8001u);
  EXPECT_EQ(platform::LoadU32(Bytes(bytes)), 0xFFFE8001u);
  // Starting one byte in reads 80 FE FF, so the load must work at an odd offset and take the last
  // byte as the highest.
  EXPECT_EQ(platform::LoadU24(Bytes(bytes) + 1), 0xFFFE80u);
}

TEST(ByteCodingTest, StoresAndAppendsWriteExactBytes) {
  std::string out;
  platform::AppendU16(out, 0x1234);
  platform::AppendU24(out, 0xABCDEF);
  EXPECT_EQ(out, std::string("\x34\x12\xEF\xCD\xAB", 5));

  std::string version(4, '\0');
  // Offset 1 puts 01 FF in the middle; the zeros on either side show that nothing else was
  // written. The expected string needs its explicit length because it begins with a NUL.
  platform::StoreU16(version, 1, 0xFF01);
  EXPECT_EQ(version, std::string("\x00\x01\xFF\x00", 4));

  unsigned char word[4] = {};
  platform::StoreU32(word, 0x80402010u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(word), 4), std::string("\x10\x20\x40\x80", 4));
  platform::StoreU16(word, 0xBEEF);
  EXPECT_EQ(platform::LoadU16(word), 0xBEEFu);
}

TEST(ByteCodingTest, AppendedNumbersLoadBackAtTheirEnds) {
  // The values lie on both sides of each point where a byte fills or its top bit is set; a load
  // that extended the sign would turn 0x80 into 0xFF80.
  for (std::uint32_t v : {0u, 1u, 0x7Fu, 0x80u, 0xFFu, 0x100u, 0x7FFFu, 0x8000u, 0xFFFFu}) {
    std::string out;
    platform::AppendU16(out, static_cast<std::uint16_t>(v));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(platform::LoadU16(Bytes(out)), v);
  }
  // 0x10000 is stored as 00 00 01, so it comes back only if the third byte is both written and
  // read.
  for (std::uint32_t v : {0u, 0xFFu, 0x10000u, 0x7FFFFFu, 0xFFFFFFu}) {
    std::string out;
    platform::AppendU24(out, v);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(platform::LoadU24(Bytes(out)), v);
  }
}

}  // namespace
