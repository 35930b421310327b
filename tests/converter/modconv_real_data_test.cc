// Converts modules generated from the real corpora (Strong's lexicons,
// Nave's topics, the KJV) and compares every record's text with the text
// of its source lines.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/converter/expected_pair.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/v6_module_writer.h"

namespace {

using testsupport::CorpusEntry;
using testsupport::ReadFile;
using testsupport::V6ModuleWriter;

constexpr std::size_t kPiece = 199;
constexpr std::size_t kMaxText = 29999;

// One written line as the reader turns it into record text: read in pieces
// of 199 characters, each piece cleaned by itself (a pair of backslashes
// becomes an asterisk, a run of spaces one space); only the first piece of
// the line loses a leading space, so a piece that continues the line keeps
// the space between its words. ProtectLine's space goes that way.
std::string ReadBackLine(const std::string& written) {
  std::string line;
  for (std::size_t at = 0; at < written.size(); at += kPiece) {
    const std::string piece = written.substr(at, kPiece);
    std::string stars;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (piece[i] == '\\' && i + 1 < piece.size() && piece[i + 1] == '\\') {
        stars += '*';
        ++i;
      } else {
        stars += piece[i];
      }
    }
    std::string cleaned;
    for (char c : stars)
      if (!(c == ' ' && !cleaned.empty() && cleaned.back() == ' ')) cleaned += c;
    if (at == 0 && !cleaned.empty() && cleaned[0] == ' ') cleaned.erase(0, 1);
    line += cleaned;
  }
  return line;
}

// The record text of an entry: its lines read back, those left empty
// dropped, joined by CR.
std::string ExpectedText(const CorpusEntry& entry) {
  std::string text;
  for (const std::string& written : entry.lines) {
    const std::string line = ReadBackLine(written);
    if (line.empty()) continue;
    if (!text.empty()) text += '\r';
    text += line;
  }
  return text;
}

struct Check {
  int compared = 0;   // records whose text was compared
  int unchanged = 0;  // of them, text equal to the source lines joined by CR
  int truncated = 0;  // records over 29,999 characters, only looked up
};

// Compares every entry's record with its source text; `entryOf` maps a
// module number to the index entry. A number defined twice keeps its first
// definition.
template <typename EntryOf>
Check CheckPair(const std::vector<CorpusEntry>& entries, const std::string& index, const std::string& data,
                EntryOf entryOf) {
  Check check;
  std::set<long> seen;
  for (const CorpusEntry& entry : entries) {
    if (!seen.insert(entry.number).second) continue;
    const std::string expected = ExpectedText(entry);
    const std::string got = expectedpair::TextAt(index, data, entryOf(entry.number));
    if (expected.size() > kMaxText) {  // truncated: only its presence is checked
      EXPECT_NE(got, "<none>") << "record " << entry.number;
      EXPECT_NE(got, "<bad>") << "record " << entry.number;
      ++check.truncated;
      continue;
    }
    EXPECT_EQ(got, expected.empty() ? "<none>" : expected) << "record " << entry.number;
    ++check.compared;
    std::string source;
    for (const std::string& line : entry.lines) {
      if (!source.empty()) source += '\r';
      source += !line.empty() && line[0] == ' ' ? line.substr(1) : line;
    }
    if (got == source) ++check.unchanged;
  }
  return check;
}

std::string Convert(const std::string& bible, const std::string& vk, const char* type) {
  testsupport::ProgramResult r = testsupport::RunProgram(testsupport::ProgramPath("modconv"), {bible, vk, type});
  EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 2000);
  EXPECT_EQ(r.output.size() >= 12 ? r.output.substr(r.output.size() - 12) : r.output, "\n\aFinished!\n");
  return r.output;
}

TEST(ModconvRealDataTest, StrongsLexicons) {
  VP_REQUIRE_SHARED_DATA(data);
  const std::vector<CorpusEntry> hebrew = testsupport::ReadDollarCorpus(data + "/strongs-hebrew.txt", true);
  const std::vector<CorpusEntry> greek = testsupport::ReadDollarCorpus(data + "/strongs-greek.txt", true);
  ASSERT_EQ(hebrew.size(), 8675u);  // 2200 is there twice
  ASSERT_EQ(greek.size(), 5624u);
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "vk");
  V6ModuleWriter h(dir / "olb", "HEBREW", 'H');
  h.AddEntries(hebrew);
  h.Write();
  V6ModuleWriter g(dir / "olb", "GREEK", 'G', {testsupport::V6Layout::New, true, true});
  g.AddEntries(greek);
  g.Write();
  const std::string output = Convert(dir / "olb", dir / "vk", "1");
  EXPECT_NE(output.find("Two definitions for record# 2199."), std::string::npos);

  const std::string index = ReadFile(dir / "vk/LEX.NDX"), pairData = ReadFile(dir / "vk/LEX.DAT");
  ASSERT_EQ(index.size(), 59040u);
  Check he = CheckPair(hebrew, index, pairData, [](long n) { return n - 1; });
  Check gr = CheckPair(greek, index, pairData, [](long n) { return 8852 + n; });
  EXPECT_GT(he.compared + gr.compared, 14000);
  // The lexicons hold no pair of spaces or backslashes: text passes unchanged.
  EXPECT_EQ(he.unchanged + gr.unchanged, he.compared + gr.compared);
  EXPECT_EQ(index.substr(14753 * 4, 4), "\xff\xff\xff\xff");
}

TEST(ModconvRealDataTest, NavesTopics) {
  VP_REQUIRE_SHARED_DATA(data);
  const std::vector<CorpusEntry> topics = testsupport::ReadDollarCorpus(data + "/naves.txt", false);
  ASSERT_EQ(topics.size(), 5322u);
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "vk");
  V6ModuleWriter t(dir / "olb", "TOPICS", 'T', {testsupport::V6Layout::Old, false, false});
  t.AddEntries(topics);
  t.Write();
  // Pieces of long lines that begin with a digit open no record: no second
  // definitions, and no record 0.
  const std::string output = Convert(dir / "olb", dir / "vk", "6");
  EXPECT_EQ(output.find("Possible Error"), std::string::npos);
  const std::string index = ReadFile(dir / "vk/TOPICS.NDX"), pairData = ReadFile(dir / "vk/TOPICS.DAT");
  ASSERT_EQ(index.size(), 131104u);
  EXPECT_EQ(expectedpair::TextAt(index, pairData, 0), "<none>");
  Check c = CheckPair(topics, index, pairData, [](long n) { return n; });
  EXPECT_EQ(c.compared, 5321);
  EXPECT_EQ(c.truncated, 1);
  EXPECT_EQ(c.unchanged, c.compared);
  EXPECT_EQ(expectedpair::TextAt(index, pairData, 1).substr(0, 6), "AARON\r");
}

TEST(ModconvRealDataTest, KjvAsVerseKeyedNotes) {
  VP_REQUIRE_SHARED_DATA(data);
  const std::vector<CorpusEntry> verses = testsupport::ReadVerseCorpus(data + "/kjv.tsv");
  ASSERT_EQ(verses.size(), 31102u);
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "vk");
  V6ModuleWriter v(dir / "olb", "NOTES", 'V');
  v.AddEntries(verses);
  v.Write();  // the last three verses go to V31100 of their own
  const std::string output = Convert(dir / "olb", dir / "vk", "4");
  EXPECT_EQ(output.find("Possible Error"), std::string::npos);
  const std::string index = ReadFile(dir / "vk/COMMENT.NDX"), pairData = ReadFile(dir / "vk/COMMENT.VKC");
  ASSERT_EQ(index.size(), 124416u);
  // Keys are the canon position: the renumbering undone.
  // Every verse is compared, the 4030 longer than a piece included: words on
  // both sides of a piece boundary stay apart. Only the two verses with a
  // pair of spaces change.
  Check c = CheckPair(verses, index, pairData,
                      [](long n) { return n > 7957 ? n - 7958 : n + 23144; });
  EXPECT_EQ(c.compared, 31102);
  EXPECT_EQ(c.unchanged, 31100);
  int key = -1;
  EXPECT_EQ(expectedpair::TextAt(index, pairData, 0, &key).substr(0, 16), "In the beginning");
  EXPECT_EQ(key, 0);
  EXPECT_NE(expectedpair::TextAt(index, pairData, 23144), "<none>");  // Malachi 4:6, from V31100
  EXPECT_EQ(expectedpair::TextAt(index, pairData, 31101).substr(0, 5), "The g");
}

}  // namespace
