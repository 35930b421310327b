// Converts modules generated from the real corpora (Strong's lexicons,
// Nave's topics, the KJV) and checks every record whose text the reader's
// rules leave as it was written.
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

// The record text expected for an entry when its lines pass unchanged:
// no piece after the first begins with a digit (a header) or a space
// (dropped), nothing for the cleaning to change, no blank lines. Lines
// joined by CR; ProtectLine's leading space is cleaned away.
bool ExpectedText(const CorpusEntry& entry, std::string& text, bool& hasWholePieceLine) {
  text.clear();
  hasWholePieceLine = false;
  for (std::size_t i = 0; i < entry.lines.size(); ++i) {
    const std::string& written = entry.lines[i];
    std::string line = written;
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
    if (line.empty() || line[0] == ' ') return false;
    if (written.find("  ") != std::string::npos || written.find("\\\\") != std::string::npos) return false;
    for (std::size_t at = kPiece; at < written.size(); at += kPiece) {
      const char c = written[at];
      if (c == ' ' || (c >= '0' && c <= '9')) return false;
    }
    // Such a line followed by another loses its break without the mend.
    if (written.size() % kPiece == 0 && i + 1 < entry.lines.size()) hasWholePieceLine = true;
    if (!text.empty()) text += '\r';
    text += line;
  }
  return !text.empty() && text.size() < 30000;
}

struct Check {
  int plain = 0;
  int wholePieceLines = 0;
};

// Compares each entry's record; `entryOf` maps a module number to the entry.
// A number defined twice keeps its first definition.
template <typename EntryOf>
Check CheckPair(const std::vector<CorpusEntry>& entries, const std::string& index, const std::string& data,
                EntryOf entryOf) {
  Check check;
  std::set<long> seen;
  for (const CorpusEntry& entry : entries) {
    if (!seen.insert(entry.number).second) continue;
    std::string expected;
    bool wholePieces = false;
    const std::string got = expectedpair::TextAt(index, data, entryOf(entry.number));
    if (ExpectedText(entry, expected, wholePieces)) {
      EXPECT_EQ(got, expected) << "record " << entry.number;
      ++check.plain;
      if (wholePieces) ++check.wholePieceLines;
    } else {
      EXPECT_NE(got, "<none>") << "record " << entry.number;
      EXPECT_NE(got, "<bad>") << "record " << entry.number;
    }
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
  // Most entries pass unchanged. (Their lines of whole pieces all end an
  // entry; Nave's has such lines inside topics.)
  EXPECT_GT(he.plain + gr.plain, 13000);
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
  Convert(dir / "olb", dir / "vk", "6");
  const std::string index = ReadFile(dir / "vk/TOPICS.NDX"), pairData = ReadFile(dir / "vk/TOPICS.DAT");
  ASSERT_EQ(index.size(), 131104u);
  Check c = CheckPair(topics, index, pairData, [](long n) { return n; });
  EXPECT_GT(c.plain, 4500);
  EXPECT_GE(c.wholePieceLines, 1);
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
  Check c = CheckPair(verses, index, pairData,
                      [](long n) { return n > 7957 ? n - 7958 : n + 23144; });
  EXPECT_GT(c.plain, 29000);
  int key = -1;
  EXPECT_EQ(expectedpair::TextAt(index, pairData, 0, &key).substr(0, 16), "In the beginning");
  EXPECT_EQ(key, 0);
  EXPECT_NE(expectedpair::TextAt(index, pairData, 23144), "<none>");  // Malachi 4:6, from V31100
  EXPECT_EQ(expectedpair::TextAt(index, pairData, 31101).substr(0, 5), "The g");
}

}  // namespace
