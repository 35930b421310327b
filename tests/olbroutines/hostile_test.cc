// Hostile input: every database file truncated at many lengths, its header
// bytes set to awkward values, and random bytes changed (a fixed seed). Each
// damaged database is opened and, when it opens, every entry and verse is
// read with and without the caches. Run under the sanitizers, any read or
// write outside a buffer fails the test; in every build the results must
// keep the invariants callers rely on: an open that fails leaves no database
// and no file open, wordText is NUL-terminated within its 32 bytes, a verse
// list holds at most 32000 numbers or is marked 0xFFFF, and a filtered token
// list is no longer than the verse's bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/sweep.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

const char* const kFiles[] = {"TEXT.DAT", "TEXTNDX.DAT", "TOKENS.DAT", "XREF.DAT",
                              "XREFNDX.DAT", "XREFNDXS.DAT", "VERSION.DAT", "ID.DAT"};

// The first broken invariant of a walk, "" while there is none.
class Invariants {
 public:
  void Word(const char* after) {
    if (std::memchr(olb::currentDatabase->wordText, '\0', olb::kWordTextSize) == nullptr)
      Note(std::string("wordText not NUL-terminated after ") + after);
  }
  void List(const std::uint16_t* list, const char* after) {
    if (list[0] > olb::kVerseListCapacity && list[0] != olb::kListDidNotFit)
      Note(std::string("verse list count ") + std::to_string(list[0]) + " after " + after);
  }
  void Tokens(const std::uint16_t* tokens, std::size_t bytes, std::uint16_t verse) {
    if (tokens[0] > bytes)
      Note("token list of " + std::to_string(tokens[0]) + " from " + std::to_string(bytes) + " bytes, verse " +
           std::to_string(verse));
  }
  void Note(const std::string& what) {
    if (first_.empty()) first_ = what;
  }
  const std::string& First() const { return first_; }

 private:
  std::string first_;
};

// Reads everything a program could: entries (and some past the end), their
// lists and texts, lookups, verses (and some past the end) filtered several
// ways, the numbers' index.
void ReadEverything(Invariants& check) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  unsigned entries = db->dictionarySize + 40u;
  if (entries > 700) entries = 700;
  for (unsigned e = 0; e < entries; ++e) {
    olb::ReadWord(static_cast<std::uint16_t>(e));
    check.Word("ReadWord");
    olb::ReadVerseList(olb::kXrefSlot, db->xrefLength, list.data(), db->xrefOffset);
    check.List(list.data(), "a word's ReadVerseList");
    olb::TokenToText(static_cast<std::uint16_t>(e + 257));
    check.Word("TokenToText of a word");
  }
  olb::ReadWord(65535);
  check.Word("ReadWord(65535)");
  // The walk of whole blocks gives what the reads one by one give, inside
  // the dictionary, past it and where the 16-bit block numbers wrap; in the
  // pass with the index caches, where a read costs no system call.
  std::vector<olb::DictionaryWord> words;
  for (std::uint32_t first : {0u, 65470u}) {
    if (!db->cacheState[olb::kTokensSlot]) break;
    olb::ReadWords(first, entries, words);
    for (std::uint32_t k = 0; k < words.size(); ++k) {
      olb::ReadWord(static_cast<std::uint16_t>(first + k));
      const olb::DictionaryWord& w = words[k];
      if (std::memcmp(w.wordText, db->wordText, olb::kWordTextSize) != 0 || w.spellingLength != db->spellingLength ||
          w.tokensOffset != db->tokensOffset || w.xrefOffset != db->xrefOffset || w.xrefLength != db->xrefLength)
        check.Note("ReadWords differs from ReadWord at entry " + std::to_string(first + k));
    }
    std::vector<olb::WordPlace> places;
    olb::ReadWordPlaces(first, entries, places);
    if (places.size() != words.size()) check.Note("ReadWordPlaces gives another count than ReadWords");
    for (std::uint32_t k = 0; k < places.size() && k < words.size(); ++k) {
      const olb::WordPlace& p = places[k];
      const olb::DictionaryWord& w = words[k];
      if (p.firstCharacter != w.wordText[0] || p.xrefOffset != w.xrefOffset || p.xrefLength != w.xrefLength)
        check.Note("ReadWordPlaces differs from ReadWord at entry " + std::to_string(first + k));
    }
  }
  std::uint8_t found = 0;
  for (const char* spelling : {"the", "zuz", "zzz", "", "LORD", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
    olb::FindWord(spelling, &found);
    check.Word("FindWord");
  }
  for (unsigned t = 0; t < 300; t += 7) {
    olb::TokenToText(static_cast<std::uint16_t>(t));
    check.Word("TokenToText");
  }
  for (unsigned t : {23899u, 23900u, 56668u, 65535u}) {
    olb::TokenToText(static_cast<std::uint16_t>(t));
    check.Word("TokenToText of a number");
  }
  unsigned verses = db->lastVerse() + 40u;
  if (verses > 200) verses = 200;
  std::vector<std::uint16_t> tokens;
  std::vector<unsigned char> bytes;
  olb::SetTextFilter(7, 0);
  std::vector<std::string> plainTexts;
  for (unsigned v = 0; v < verses; ++v) {
    auto verse = static_cast<std::uint16_t>(v);
    std::size_t length = olb::ReadVerseBytes(verse, bytes);
    olb::ReadFilteredVerse(verse, tokens, 7, 7, 0, 1);
    check.Tokens(tokens.data(), length, verse);
    olb::ReadFilteredVerse(verse, tokens, 2, 0, 3, 0);
    check.Tokens(tokens.data(), length, verse);
    std::vector<std::uint16_t> inPlace(length + 1);
    if (length > 0) std::memcpy(inPlace.data(), bytes.data(), length);
    olb::FilterVerseTokens(inPlace.data(), length, 5, 1);
    check.Tokens(inPlace.data(), length, verse);
    // Checked in the pass with the index caches: a text read from the disk
    // costs a read for every token.
    plainTexts.emplace_back();
    if (db->cacheState[olb::kTokensSlot]) olb::GetVerseText(plainTexts.back(), verse, 7, 1, 0);
    std::uint32_t offset = 0;
    if (db->hasXrefndxs) {
      std::uint16_t n = olb::LocateItem(verse, olb::kXrefndxsSlot, &offset);
      olb::ReadVerseList(olb::kXrefSlot, n, list.data(), offset);
      check.List(list.data(), "a number's ReadVerseList");
    }
  }
  // The texts LoadWordTexts holds assemble what TokenToText assembles. A
  // header that claims tens of thousands of words would make this the
  // longest part of the sweep; the reads it makes are those of ReadWords,
  // checked above.
  if (db->dictionarySize > 4096 || !db->cacheState[olb::kTokensSlot]) return;
  if (olb::LoadWordTexts() != 1) check.Note("LoadWordTexts refused");
  std::string held;
  for (unsigned v = 0; v < verses; ++v) {
    olb::GetVerseText(held, static_cast<std::uint16_t>(v), 7, 1, 0);
    if (held != plainTexts[v]) check.Note("held word texts change the text of verse " + std::to_string(v));
  }
  olb::ReleaseWordTexts();
}

// Opens refused so far, so that a test can tell that the checks of a failed
// open were reached.
int failedOpens = 0;

// Opens the database in a fresh table and reads it; returns the first broken
// invariant, "" when there is none.
std::string OpenAndRead(const std::string& dir) {
  olb::ResetDatabases();
  Invariants check;
  // Every file the library opens from here on is counted while it is open.
  platform::ScopedFaultHook files([](platform::FileOp, const std::string&) { return false; });
  if (olb::OpenDatabase(dir) != 1) {
    ++failedOpens;
    if (olb::openDatabaseCount != 0 || olb::databaseTable[0] != nullptr) check.Note("a failed open left a database");
    if (files.OpenFiles() != 0) check.Note("a failed open left a file open");
    return check.First();
  }
  if (files.OpenFiles() != 0 || olb::currentDatabase->filesOpen)
    check.Note("files left open after the open");
  olb::SelectDatabase(0, 1);
  ReadEverything(check);
  olb::LoadIndexCaches(1);
  olb::LoadFileCache(olb::kTextndxSlot, olb::textndxSizes[0]);
  ReadEverything(check);
  olb::LoadIndexCaches(0);
  olb::ResetDatabases();
  if (files.OpenFiles() != 0) check.Note("files left open after the reset");
  return check.First();
}

std::vector<dbwriter::Layout> Layouts() {
  std::vector<dbwriter::Layout> layouts(4);
  layouts[1].xrefndxEntrySize = 7;
  layouts[2].xrefndxEntrySize = 70;
  layouts[2].textndxEntrySize = 35;
  layouts[2].compressedSpellings = false;
  layouts[2].lists = dbwriter::ListForm::kPlain;
  layouts[3].xrefndxEntrySize = 86;
  layouts[3].textndxEntrySize = 51;
  layouts[3].wideTokens = true;
  layouts[3].caseSensitive = true;
  layouts[3].textKind = 4;
  return layouts;
}

dbwriter::DatabaseSpec Corpus() {
  std::vector<std::string> lines;
  for (int v = 0; v < 40; ++v)
    lines.push_back("In the beginning ^ God | created <" + std::to_string(v) + "> the heaven ~ and the earth, " +
                    std::string(1, static_cast<char>('a' + v % 26)) + "word" + std::to_string(v % 3) + "x.");
  return olbtest::SpecFromText(lines);
}

class HostileTest : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { olb::ResetDatabases(); }
};

TEST_P(HostileTest, TruncatedCorruptedAndRandomFilesStayInBounds) {
  const std::string file = GetParam();
  failedOpens = 0;
  std::uint32_t seed = 12345;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (const dbwriter::Layout& layout : Layouts()) {
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(dbwriter::WriteDatabase(dir.Path(), Corpus(), layout, nullptr, &error)) << error;
    const std::string path = dir / file;
    const std::string original = ReadFile(path);
    ASSERT_FALSE(original.empty() && file != "XREFNDXS.DAT");

    // Each damaged form, written over the file, opened and read (in a
    // sample of them under VP_SAMPLE_EVERY).
    std::size_t form = 0;
    auto Check = [&](const std::string& damaged) {
      if (!testsupport::InSample(form++)) return std::string();
      WriteFile(path, damaged);
      return OpenAndRead(dir.Path());
    };
    // Truncated: every length up to 80, then in steps.
    for (std::size_t length = 0; length < original.size(); length += length < 80 ? 1 : 1 + original.size() / 40) {
      EXPECT_EQ(Check(original.substr(0, length)), "") << file << " cut at " << length;
    }
    // Header bytes set to awkward values.
    const int values[] = {0, 1, 2, 3, 7, 35, 51, 67, 0x7F, 0x80, 0xFF};
    for (std::size_t at = 0; at < 12 && at < original.size(); ++at) {
      for (int value : values) {
        std::string damaged = original;
        damaged[at] = static_cast<char>(value);
        EXPECT_EQ(Check(damaged), "") << file << " byte " << at << " set to " << value;
      }
    }
    // Random bytes changed anywhere.
    for (int round = 0; round < 40 && !original.empty(); ++round) {
      std::string damaged = original;
      int changes = static_cast<int>(1 + next() % 12);
      for (int i = 0; i < changes; ++i) damaged[next() % damaged.size()] = static_cast<char>(next() & 0xFF);
      EXPECT_EQ(Check(damaged), "") << file << " random round " << round;
    }
    WriteFile(path, original);
  }
  // Damaged index headers give entry sizes that the open refuses (a bad
  // XREFNDXS.DAT header only leaves that file out).
  if (file == "TEXTNDX.DAT" || file == "XREFNDX.DAT") {
    EXPECT_GT(failedOpens, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFile, HostileTest, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           return name.substr(0, name.find('.'));
                         });

TEST(FilterHostileTest, ArbitraryBytes) {
  // Every byte value in every position of short inputs, with all settings.
  olb::ResetDatabases();
  testsupport::TempDir dir;
  dbwriter::WrittenDatabase written;
  ASSERT_TRUE(olbtest::OpenWritten(dir.Path(), olbtest::SpecFromText({"a"}), dbwriter::Layout(), &written));
  for (int wide = 0; wide < 2; ++wide) {
    olb::currentDatabase->versionData[5] = static_cast<unsigned char>(wide);
    for (int kind : {0, 2, 4}) {
      olb::currentDatabase->versionData[1] = static_cast<unsigned char>(kind);
      for (int value = 0; value < 256; ++value) {
        for (std::size_t length = 1; length <= 5; ++length) {
          std::vector<unsigned char> raw(length, static_cast<unsigned char>(value));
          raw[0] = static_cast<unsigned char>(value ^ 0x80);
          std::vector<std::uint16_t> list(length + 1);
          olb::FilterTokenBytes(raw.data(), length, 7, 1, list.data());
          EXPECT_LE(list[0], length);
        }
      }
    }
  }
  olb::ResetDatabases();
}

}  // namespace
