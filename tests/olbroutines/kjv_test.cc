// The whole KJV from the shared corpora: written, opened, every word found
// and every verse's tokens reproduced. Skipped when the corpora are absent.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/shared_data.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

// Builds a database from the verse table with the writer and reads it back through the library,
// with the writer's own record as the expected result. The first loop looks up each dictionary
// entry by spelling and by token and compares its verse list; the last loop compares each verse's
// tokens. The lookups leave their text, list length and offset in the selected database record, so
// a lookup must come just before the reads that use them.
TEST(KjvTest, WholeBibleRoundTrip) {
  VP_REQUIRE_SHARED_DATA(data);
  dbwriter::DatabaseSpec spec;
  std::string error;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(data + "/kjv.tsv", spec, &error)) << error;
  ASSERT_EQ(spec.verses.size(), 31102u);
  testsupport::TempDir dir;
  dbwriter::WrittenDatabase w;
  ASSERT_TRUE(olbtest::OpenWritten(dir.Path(), spec, dbwriter::Layout(), &w));
  olb::DatabaseRecord* db = olb::currentDatabase;
  ASSERT_EQ(db->dictionarySize, w.dictionary.size());
  EXPECT_EQ(db->lastVerse(), 31102);

  std::vector<std::uint16_t> list(olb::kVerseListElements);
  std::size_t over16000 = 0;
  // Entry e of the dictionary is token e + 257, so entry 0 is token 257.
  for (std::size_t e = 0; e < w.dictionary.size(); ++e) {
    const dbwriter::WrittenEntry& entry = w.dictionary[e];
    std::uint8_t found = 0;
    ASSERT_EQ(olb::FindWord(entry.presented.c_str(), &found), e + 257) << entry.presented;
    ASSERT_EQ(found, 1) << entry.presented;
    olb::TokenToText(static_cast<std::uint16_t>(e + 257));
    ASSERT_EQ(std::string(db->wordText), entry.text);
    olb::ReadVerseList(olb::kXrefSlot, db->xrefLength, list.data(), db->xrefOffset);
    ASSERT_EQ(list[0], entry.verses.size()) << entry.presented;
    ASSERT_EQ(std::vector<std::uint16_t>(list.begin() + 1, list.begin() + 1 + list[0]), entry.verses);
    if (list[0] > 16000) ++over16000;
  }
  // "the", "and" and "of" stand in more than 16000 verses and expand in full.
  EXPECT_EQ(over16000, 3u);
  std::uint8_t found = 0;
  olb::FindWord("the", &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(db->xrefLength > 0, true);
  olb::ReadVerseList(olb::kXrefSlot, db->xrefLength, list.data(), db->xrefOffset);
  EXPECT_GT(list[0], 24000);

  std::vector<std::uint16_t> tokens;
  for (std::uint16_t v = 1; v <= 31102; ++v) {
    // Part flags 7 select every part and the final 1 keeps the numbers. Element 0 of the result is
    // the token count, which the comparison skips.
    olb::ReadFilteredVerse(v, tokens, 7, 7, 0, 1);
    ASSERT_EQ(std::vector<std::uint16_t>(tokens.begin() + 1, tokens.end()), w.verseTokens[v - 1]) << v;
  }
}

}  // namespace
