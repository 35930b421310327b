#include "converter/v6_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/fake_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/v6_module_writer.h"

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

namespace {

// The three ways a group ends, as the run loop tells them apart: read (or
// missing) and go on; unreadable, the pair still open for the caller to
// close; a failed write, the pair already deleted.
TEST(ConvertGroupTest, ReportsHowTheGroupEnded) {
  testsupport::TempDir dir;
  testsupport::V6ModuleWriter hebrew(dir / "bible", "HEBREW", 'H');
  hebrew.AddRecord(1, {"one"});
  hebrew.AddRecord(50, {"packed"});
  hebrew.MarkDiet(50);
  // More than the data file's 64 KB buffer: written while the group is read.
  const std::vector<std::string> longLines(149, std::string(199, 'x'));
  for (long n = 100; n < 103; ++n) hebrew.AddRecord(n, longLines);
  hebrew.Write();

  testsupport::FakeConsole console;
  modconv::ConverterRun run(console);
  run.basePath = dir / "bible";
  run.style = modconv::kNewStyle;
  run.pair.dataPath = dir / "LEX.DAT";
  run.pair.indexPath = dir / "LEX.NDX";
  bool failWrites = false;
  const platform::FaultHook diskFull = platform::FailingFrom(platform::FileOp::Write, 1, ".DAT");
  platform::ScopedFaultHook fault(
      [&](platform::FileOp op, const std::string& path) { return failWrites && diskFull(op, path); });
  ASSERT_EQ(recordpair::CreateRecordPair(run.pair, recordpair::kLexiconRecords), 1);
  const modconv::GroupParams params{modconv::kModuleHebrew, 0, 0, recordpair::kLexiconRecords, 0, 0};

  EXPECT_EQ(modconv::ConvertGroup(run, params, 0), modconv::GroupOutcome::kDone);
  EXPECT_EQ(modconv::ConvertGroup(run, params, 3000), modconv::GroupOutcome::kDone);  // no such file

  EXPECT_EQ(modconv::ConvertGroup(run, params, 50), modconv::GroupOutcome::kPairKept);
  EXPECT_NE(console.output.find("is probably a DIET compressed file"), std::string::npos) << console.output;
  EXPECT_TRUE(run.pair.open);
  EXPECT_TRUE(testsupport::FileExists(run.pair.dataPath));

  // The pair's files were opened before: the hook covers them from the
  // start and begins to fail writes here.
  failWrites = true;
  const modconv::GroupOutcome outcome = modconv::ConvertGroup(run, params, 100);
  EXPECT_EQ(outcome, modconv::GroupOutcome::kPairDeleted);
  EXPECT_FALSE(run.pair.open);
  EXPECT_FALSE(testsupport::FileExists(run.pair.dataPath));
  EXPECT_FALSE(testsupport::FileExists(run.pair.indexPath));
}

}  // namespace
