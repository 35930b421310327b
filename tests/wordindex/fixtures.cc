/*
 * Parses verse texts into one spec, writes it out as a test's database, and reads single offsets
 * back from a built word file.
 */
#include "tests/wordindex/fixtures.h"

#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace wordindex_test {

dbwriter::WrittenDatabase WriteTextDatabase(const std::string& dir, const std::vector<std::string>& verses,
                                            const dbwriter::Layout& layout,
                                            const std::vector<std::string>& extraWords) {
  dbwriter::DatabaseSpec spec;
  for (const std::string& text : verses) {
    dbwriter::Verse verse;
    // ASSERT_TRUE would not compile in a function that returns a value, so a failed step is
    // reported and the rest still runs.
    EXPECT_TRUE(dbwriter::ParseVerseText(text, spec, &verse)) << text;
    spec.verses.push_back(verse);
  }
  spec.extraWords = extraWords;
  testsupport::MakeDirectories(dir);
  dbwriter::WrittenDatabase written;
  std::string error;
  EXPECT_TRUE(dbwriter::WriteDatabase(dir, spec, layout, &written, &error)) << error;
  return written;
}

std::uint32_t WdsEntry(const std::string& wds, std::size_t k) {
  // Entry 0 ends at byte 6; a string too short for entry k gives 0xFFFFFFFF.
  if (wds.size() < 2 + 4 * (k + 1)) return 0xFFFFFFFFu;
  return testsupport::U32At(wds, 2 + 4 * k);
}

}  // namespace wordindex_test
