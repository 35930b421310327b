#include "converter/v6_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text_stream.h"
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

// The data file that the converter should write for a topics group file,
// worked out the plain way: the text-mode line reader's pieces (with its
// own, smaller fills), each cleaned by CleanLine, assembled by the rules of
// the record reader; every record number is taken to be new. `truncations`
// counts the pieces refused for the 30,000-character limit.
std::string ModelData(const std::string& path, int& truncations) {
  platform::DosTextStream in(platform::File::Open(path, platform::OpenMode::ReadOnly), 1000);
  std::string data;
  bool open = false, midLine = false, headerLine = false, lineHasText = false;
  long n = 0;
  std::string text;
  const auto flush = [&] {
    if (!open || text.empty()) return;
    std::string stored = text;
    if (stored.back() == '\r') stored.pop_back();
    const std::size_t length = stored.size() + 1;
    data += {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8), static_cast<char>(length & 0xFF),
             static_cast<char>(length >> 8)};
    data += stored;
    data += '\0';
  };
  const auto append = [&](const char* piece, std::size_t length) {
    if (text.size() + length <= modconv::kMaxText) {
      text.append(piece, length);
      return true;
    }
    ++truncations;
    return false;
  };
  char line[modconv::kLineBuffer];
  while (const std::size_t got = in.ReadLine(line, sizeof line)) {
    const bool continues = midLine;
    midLine = line[got - 1] != '\n';
    if (!continues) {
      headerLine = false;
      lineHasText = false;
    } else if (headerLine) {
      continue;
    }
    std::size_t length = strnlen(line, got);
    if (!continues && length > 0 && line[0] >= '0' && line[0] <= '9') {
      flush();
      open = true;
      text.clear();
      n = modconv::ParseRecordNumber(line, length);
      headerLine = true;
      continue;
    }
    length = modconv::CleanLine(line, length, continues);
    if (length == 1 && line[0] == '\n') {
      if (continues && lineHasText && open) append("\r", 1);
      continue;
    }
    if (length == 0) continue;
    if (line[length - 1] == '\n') line[length - 1] = '\r';
    if (open && append(line, length)) lineHasText = true;
  }
  flush();
  return data;
}

// Source text that is hard on the reader: lines of about one and two pieces
// with spaces, backslashes, CRs, NULs and line ends of every kind around the
// piece boundaries; long headers; records over the limit; text that crosses
// the read buffer's fills; now and then a Ctrl-Z. Record numbers grow, and
// no line of text begins with a digit, so that every record is new.
std::string HostileSource(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* const specials[] = {" ", "  ", "\\", "\\\\", "\r", "\r\n", "\n"};
  const char alphabet[] = "ab  \\\r\t";
  const auto lineEnd = [&] {
    const char* const ends[] = {"\r\n", "\r\n", "\n", "\r\r\n", ""};
    return std::string(ends[pick(5)]);
  };
  std::string out;
  if (pick(4) == 0) out += std::string(static_cast<std::size_t>(65536 - 300 + pick(600)), 'x') + "\r\n";
  long number = 0;
  for (int record = pick(6); record >= 0; --record) {
    number += 1 + pick(9);
    out += std::to_string(number);
    if (pick(8) == 0) out += " rest " + std::string(static_cast<std::size_t>(pick(2) ? 10 : 250), 'h');
    out += "\r\n";
    for (int line = pick(10); line > 0; --line) {
      std::string text;
      if (pick(2) == 0) {
        const int sizes[] = {197, 198, 199, 200, 201, 397, 398, 399, 400, 401};
        text.assign(static_cast<std::size_t>(sizes[pick(10)]), 'a');
        for (int k = pick(4); k > 0; --k) {
          const std::size_t at = text.size() - static_cast<std::size_t>(pick(6));
          text.insert(at, pick(8) == 7 ? std::string(1, '\0') : std::string(specials[pick(7)]));
        }
      } else {
        for (int k = pick(60); k > 0; --k) text += alphabet[pick(static_cast<int>(sizeof alphabet) - 1)];
        if (pick(10) == 0) text += '\0';
      }
      out += text + lineEnd();
    }
    if (pick(40) == 0)
      for (int k = 0; k < 170; ++k) out += std::string(190, 'z') + "\r\n";  // over 30,000 characters
  }
  if (pick(20) == 0) out.insert(static_cast<std::size_t>(pick(static_cast<int>(out.size()) + 1)), "\x1a" "77\r\nafter");
  return out;
}

// The reader splits lines in its buffer and cleans while it copies; on
// every hostile source it must give what the line reader and CleanLine give.
TEST(ConvertGroupTest, GivesWhatTheLineReaderAndCleanLineGive) {
  std::mt19937 random(20261221);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testsupport::TempDir dir;
    testsupport::V6ModuleWriter topics(dir / "bible", "TOPICS", 'T');
    topics.AddRaw(0, HostileSource(random));
    const std::vector<std::string> files = topics.Write();
    ASSERT_EQ(files.size(), 1u);
    int truncations = 0;
    const std::string expected = ModelData(files[0], truncations);

    testsupport::FakeConsole console;
    modconv::ConverterRun run(console);
    run.basePath = dir / "bible";
    run.style = modconv::kNewStyle;
    run.pair.dataPath = dir / "TOPICS.DAT";
    run.pair.indexPath = dir / "TOPICS.NDX";
    ASSERT_EQ(recordpair::CreateRecordPair(run.pair, recordpair::kTopicsRecords), 1);
    const modconv::GroupParams params{modconv::kModuleTopics, 0, -1, recordpair::kTopicsRecords, 0, 0};
    ASSERT_EQ(modconv::ConvertGroup(run, params, 0), modconv::GroupOutcome::kDone);
    ASSERT_EQ(recordpair::FlushRecordData(run.pair), 1);
    const std::string data = testsupport::ReadFile(run.pair.dataPath);
    recordpair::AbortRecordPair(run.pair);
    EXPECT_EQ(data, expected) << testsupport::ReadFile(files[0]);
    int refused = 0;
    for (std::size_t at = 0; (at = console.output.find("is over 30,000", at)) != std::string::npos; ++at) ++refused;
    EXPECT_EQ(refused, truncations);
  }
}

}  // namespace
