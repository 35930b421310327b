#include "converter/v6_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CleanCase {
  std::string in;
  std::string out;
};

std::string Clean(std::string line, bool continuesLine = false) {
  line.resize(line.size() + 1);  // room for the NUL
  std::size_t n = modconv::CleanLine(&line[0], line.size() - 1, continuesLine);
  EXPECT_EQ(line[n], '\0');
  return line.substr(0, n);
}

TEST(CleanLineTest, AppliesTheRulesInOrder) {
  const CleanCase cases[] = {
      {"a\\\\b\n", "a*b\n"},
      {"a   b\n", "a b\n"},
      {" a\n", "a\n"},
      {"a\\\\\\b", "a*\\b"},          // three backslashes
      {"a\\\\\\\\b", "a**b"},         // four
      {"\\\\\\\\\\", "**\\"},         // five
      {"\\ \\", "\\ \\"},             // not adjacent
      {"   a", "a"},                  // runs shrink first, then one space goes
      {"a  \\\\  b  ", "a * b "},
      {" \n", "\n"},
      {"  ", ""},
      {"", ""},
      {"a\tb\r", "a\tb\r"},           // only spaces and backslashes change
      {"\xe9\xe9  \xff", "\xe9\xe9 \xff"},
  };
  for (const CleanCase& c : cases) EXPECT_EQ(Clean(c.in), c.out) << "input: " << c.in;
}

// A piece that continues a long line keeps the space that separates it from
// the piece before; the other rules apply as to any piece.
TEST(CleanLineTest, ContinuationKeepsItsLeadingSpace) {
  const CleanCase cases[] = {
      {" a\n", " a\n"},
      {"  a", " a"},
      {"   a  b", " a b"},
      {" \n", " \n"},
      {"\\\\ x", "* x"},
      {"1 two", "1 two"},
      {"", ""},
  };
  for (const CleanCase& c : cases) EXPECT_EQ(Clean(c.in, true), c.out) << "input: " << c.in;
}

TEST(ParseRecordNumberTest, ReadsLeadingDigitsAndCapsHugeOnes) {
  EXPECT_EQ(modconv::ParseRecordNumber("12 two words\n", 13), 12);
  EXPECT_EQ(modconv::ParseRecordNumber("00001", 5), 1);
  EXPECT_EQ(modconv::ParseRecordNumber("7x", 2), 7);
  EXPECT_EQ(modconv::ParseRecordNumber("65537", 5), 65537);  // not folded into 16 bits
  EXPECT_EQ(modconv::ParseRecordNumber("123456789012345678901234567890", 30), 999999999);
  // The length bounds the digits read.
  EXPECT_EQ(modconv::ParseRecordNumber("123", 2), 12);
}

}  // namespace
