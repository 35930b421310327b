// The V6 source form of record text lines, and where each key's source
// goes. The built modconv reads these forms back in pairview_e2e_test.cc;
// here the layouts themselves are checked.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pairview/module_source.h"

namespace {

using pairview::kSourcePiece;
using pairview::ReadBackLine;
using pairview::SourceLineFor;

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

struct LineCase {
  const char* name;
  std::string line;
};

// Lines modconv can leave in a record: doubles only where a piece boundary
// of the original source fell, at any distance from the line's start.
const std::vector<LineCase> kExpressible = {
    {"Plain", "In the beginning"},
    {"StartsWithADigit", "3 And God said"},
    {"Exactly199", Repeat('a', 199)},
    {"Exactly198", Repeat('a', 198)},
    {"Long", Repeat('w', 700)},
    {"BlanksAt198", Repeat('a', 198) + "  b"},
    {"BlanksAt199", Repeat('a', 199) + "  b"},
    {"BlanksAt250WithoutBlanksBefore", Repeat('a', 250) + "  b"},
    {"BackslashesAt300", Repeat('a', 150) + ' ' + Repeat('a', 150) + "\\\\b"},
    {"TwoDoublesFarApart", "x " + Repeat('a', 300) + "  " + Repeat('b', 250) + "\\\\c"},
    {"TwoDoublesAPieceApart", Repeat('a', 20) + " " + Repeat('a', 20) + "  " + Repeat('b', 198) + "  c"},
    {"ThreeBlanks", "a   b"},
    {"BlanksNearTheStart", "a  b"},
    {"BackslashesAfterAWholePiece", Repeat('a', 199) + Repeat('b', 50) + "\\\\c"},
    {"AsterisksPadALaterPiece", Repeat('a', 199) + "**" + Repeat('c', 40) + "  d"},
    {"DigitAndDouble", "7" + Repeat('a', 260) + "  z"},
};

class Expressible : public testing::TestWithParam<LineCase> {};

TEST_P(Expressible, ReadsBackAsTheLine) {
  const std::string& line = GetParam().line;
  std::string source;
  ASSERT_TRUE(SourceLineFor(line, 0, &source));
  EXPECT_EQ(ReadBackLine(source), line + '\r');
  // A line without doubles is written as it is (a digit protected).
  if (line.find("  ") == std::string::npos && line.find("\\\\") == std::string::npos) {
    EXPECT_EQ(source, (line[0] >= '0' && line[0] <= '9' ? " " : "") + line);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, Expressible, testing::ValuesIn(kExpressible),
                         [](const testing::TestParamInfo<LineCase>& param) { return param.param.name; });

TEST(SourceLine, LinesModconvNeverLeavesHaveNoSourceForm) {
  const std::vector<std::string> lines = {
      "",
      " leading blank",
      "line\nfeed",
      std::string("nul\0byte", 8),
      "ctrl\x1az",
      // The piece between the two pairs can be neither padded nor whole.
      "a\\\\" + Repeat('b', 50) + "\\\\c",
  };
  for (const std::string& line : lines) {
    std::string source;
    EXPECT_FALSE(SourceLineFor(line, 0, &source)) << line.substr(0, 60);
  }
}

TEST(SourceLine, ReadBackFollowsTheConvertersPieces) {
  EXPECT_EQ(ReadBackLine("a  b\\\\c"), "a b*c\r");
  EXPECT_EQ(ReadBackLine(" 12"), "12\r");
  EXPECT_EQ(ReadBackLine("12"), "\n");  // a header
  EXPECT_EQ(ReadBackLine("   "), "");
  // A continuation piece keeps its leading blank; a full piece's line end
  // comes as a piece of its own.
  EXPECT_EQ(ReadBackLine(Repeat('a', kSourcePiece) + " b"), Repeat('a', kSourcePiece) + " b\r");
  EXPECT_EQ(ReadBackLine(Repeat('a', kSourcePiece)), Repeat('a', kSourcePiece) + "\r");
  EXPECT_EQ(ReadBackLine(Repeat('a', kSourcePiece - 1) + " " + " b"), Repeat('a', kSourcePiece - 1) + "  b\r");
  // Near the record's limit a piece that does not fit is dropped.
  EXPECT_EQ(ReadBackLine(Repeat('x', kSourcePiece) + " below", pairview::kRecordTextLimit - 10), " below\r");
}

TEST(SourceLine, ALeadingBlankNearTheLimitComesAfterADroppedPiece) {
  std::string source;
  EXPECT_FALSE(SourceLineFor(" below", 1000, &source));
  ASSERT_TRUE(SourceLineFor(" below", pairview::kRecordTextLimit - 10, &source));
  EXPECT_EQ(ReadBackLine(source, pairview::kRecordTextLimit - 10), " below\r");
}

TEST(RecordSource, EachLineEndsInCrLfAndEmptyLinesHaveNoForm) {
  std::string source;
  ASSERT_TRUE(pairview::RecordSource("1 first\rsecond", &source));
  EXPECT_EQ(source, " 1 first\r\nsecond\r\n");
  for (const char* text : {"", "a\r\rb", "trailing\r"}) EXPECT_FALSE(pairview::RecordSource(text, &source)) << text;
  EXPECT_FALSE(pairview::RecordSource(Repeat('a', pairview::kRecordTextLimit), &source));
  EXPECT_TRUE(pairview::RecordSource(Repeat('a', pairview::kRecordTextLimit - 1), &source));
}

struct SlotCase {
  int type;
  long key;
  bool read;
  const char* path;  // of the group file
  long number;
};

TEST(ModuleSlot, KeysGoToTheFilesModconvReads) {
  const SlotCase cases[] = {
      {1, 1, true, "HEBREW.000/H00000", 1},
      {1, 8853, true, "HEBREW.060/H08850", 8853},
      {1, 8854, true, "GREEK.000/G00000", 1},
      {1, 14752, true, "GREEK.030/G05850", 5899},
      {1, 0, false, "", 0},
      {2, 430, true, "2HEBREW.000/H00400", 430},
      {4, 0, true, "NOTES.060/V07950", 7958},         // Genesis 1:1
      {4, 23144, true, "NOTES.300/V31100", 31102},    // Malachi 4:6, in V31100
      {4, 23145, true, "NOTES.000/V00000", 1},        // Matthew 1:1
      {4, 31101, true, "NOTES.060/V07950", 7957},     // Revelation 22:21
      {3, 100, true, "TSK.060/V08050", 8058},
      {9, 23145, true, "RWP.000/V00000", 1},
      {9, 26044, false, "", 0},                       // Luke 24:53: in V02900, which neither loop opens
      {9, 26924, true, "RWP.030/V03750", 3780},
      {9, 29964, false, "", 0},
      {6, 0, true, "TOPICS.000/T00000", 0},
      {7, 32767, true, "2TOPICS.300/T32750", 32767},
      {6, 32768, false, "", 0},
  };
  for (const SlotCase& c : cases) {
    pairview::ModuleSlot slot;
    ASSERT_EQ(pairview::ModuleSlotOf(c.type, c.key, &slot), c.read) << c.type << " " << c.key;
    if (!c.read) continue;
    EXPECT_EQ(pairview::GroupFilePath(slot.moduleName, slot.fileLetter, slot.number), c.path) << c.key;
    EXPECT_EQ(slot.number, c.number);
  }
}

}  // namespace
