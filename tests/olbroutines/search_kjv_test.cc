// The word search and verse runs on the whole KJV from the shared corpora:
// the database written by the writer, indexed by tallygen in this process,
// and every word's map in every part compared with the writer's own
// knowledge of where each word stands. Skipped when the corpora are absent.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/literal_search.h"
#include "tests/olbroutines/search_fixture.h"
#include "tests/support/fake_console.h"
#include "tests/support/shared_data.h"
#include "tests/support/sweep.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"
#include "wordindex/tallygen.h"

namespace {

// The database is written and indexed once per test process; each case
// opens it afresh, so every one reads the files themselves.
class SearchKjvTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string data = testsupport::SharedDataDir();
    if (data.empty()) return;
    spec = new dbwriter::DatabaseSpec;
    written = new dbwriter::WrittenDatabase;
    temp = new testsupport::TempDir;
    std::string error;
    ASSERT_TRUE(dbwriter::ReadVerseTsv(data + "/kjv.tsv", *spec, &error)) << error;
    dir = *temp / "SCHOLAR";
    testsupport::MakeDirectories(dir);
    ASSERT_TRUE(dbwriter::WriteDatabase(dir, *spec, dbwriter::Layout(), written, &error)) << error;
    olb::ResetDatabases();
    testsupport::FakeConsole console;
    ASSERT_EQ(wordindex::RunTallygen({dir}, console), 0) << console.output;
    olb::ResetDatabases();
  }

  static void TearDownTestSuite() {
    delete written;
    delete spec;
    delete temp;
    written = nullptr;
    spec = nullptr;
    temp = nullptr;
  }

  void SetUp() override {
    if (temp == nullptr) GTEST_SKIP() << "real corpora not found (set VP_SHARED_DATA); skipping";
    olb::ResetDatabases();
    ASSERT_EQ(olb::OpenDatabase(dir), 1);
    olb::SelectDatabase(0, 1);
  }

  void TearDown() override { olb::ResetDatabases(); }

  // The first and last dictionary entries of the words that have maps.
  static void WordRange(std::size_t& first, std::size_t& last) {
    const dbwriter::WrittenDatabase& w = *written;
    first = 0;
    while (first < w.dictionary.size() && !olbtest::StartsWithLetter(w.dictionary[first].presented)) ++first;
    last = first;
    while (last + 1 < w.dictionary.size() && olbtest::StartsWithLetter(w.dictionary[last + 1].presented)) ++last;
  }

  static dbwriter::DatabaseSpec* spec;
  static dbwriter::WrittenDatabase* written;
  static testsupport::TempDir* temp;
  static std::string dir;
};

dbwriter::DatabaseSpec* SearchKjvTest::spec = nullptr;
dbwriter::WrittenDatabase* SearchKjvTest::written = nullptr;
testsupport::TempDir* SearchKjvTest::temp = nullptr;
std::string SearchKjvTest::dir;

// Every word that has a map, in every part; the words are shared out among
// kMapShares cases by their place in the range.
const int kMapShares = 4;

class SearchKjvMapsTest : public SearchKjvTest, public testing::WithParamInterface<int> {};

TEST_P(SearchKjvMapsTest, EveryWordsMapInEveryPartOnTheWholeBible) {
  const dbwriter::WrittenDatabase& w = *written;
  std::size_t first = 0, last = 0;
  WordRange(first, last);
  ASSERT_GT(last, first + 10000);
  std::size_t checked = 0;
  for (std::size_t e = first + static_cast<std::size_t>(GetParam()); e <= last; e += kMapShares) {
    // Sampled within the share, so that every share takes its part.
    if (!testsupport::InSample((e - first) / kMapShares)) continue;
    auto token = static_cast<std::uint16_t>(e + 257);
    for (std::uint16_t part = 1; part <= 4; ++part) {
      olb::VerseBitmap expected{}, bitmap;
      for (std::uint16_t v : olbtest::VersesInPart(w, token, part)) olb::MarkVerse(expected, v);
      olb::WordVerseMap(token, bitmap, part);
      ASSERT_TRUE(bitmap == expected) << w.dictionary[e].presented << " part " << part;
    }
    ++checked;
  }
  EXPECT_GT(checked, 10000u / kMapShares / testsupport::SampleEvery());
}

INSTANTIATE_TEST_SUITE_P(Shares, SearchKjvMapsTest, testing::Range(0, kMapShares));

TEST_F(SearchKjvTest, AlphabeticRangeAndSearchesOnTheWholeBible) {
  std::size_t first = 0, last = 0;
  WordRange(first, last);
  std::uint16_t f = 0, l = 0, offset = 0;
  olb::AlphabeticWordRange(f, l, offset);
  EXPECT_EQ(f, first);
  EXPECT_EQ(l, last);
  EXPECT_EQ(offset, 257);

  // Searches against the reference.
  const struct {
    const char* pattern;
    std::uint16_t type, part;
  } searches[] = {{"E", 3, 1}, {"A", 2, 1}, {"LORD", 2, 1}, {"ETH", 1, 1}, {"", 3, 4}};
  for (const auto& s : searches) olbtest::ExpectSearchMatchesLiteral(s.pattern, s.type, s.part);
}

TEST_F(SearchKjvTest, TheWholeBibleInOneVerseRun) {
  const dbwriter::WrittenDatabase& w = *written;
  std::vector<unsigned char> text;
  std::vector<std::uint16_t> lengths;
  olb::ReadVerseRun(text, lengths, 1, 31102);
  ASSERT_EQ(lengths.size(), 31102u);
  std::vector<unsigned char> expectedText;
  for (std::size_t v = 0; v < 31102; ++v) {
    ASSERT_EQ(lengths[v], w.verseBytes[v].size()) << "verse " << v + 1;
    expectedText.insert(expectedText.end(), w.verseBytes[v].begin(), w.verseBytes[v].end());
  }
  EXPECT_TRUE(text == expectedText);
}

}  // namespace
