#include "tests/wordindex/fixtures.h"

#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace wordindex_test {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

dbwriter::WrittenDatabase WriteTextDatabase(const std::string& dir, const std::vector<std::string>& verses,
                                            const dbwriter::Layout& layout,
                                            const std::vector<std::string>& extraWords) {
  dbwriter::DatabaseSpec spec;
  for (const std::string& text : verses) {
    dbwriter::Verse verse;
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

void ExpectedFiles(const dbwriter::WrittenDatabase& written, std::string& wds, std::string& xrf) {
  wds.clear();
  xrf.clear();
  const auto& dictionary = written.dictionary;
  std::size_t e = 0;
  while (e < dictionary.size() && !IsLetter(dictionary[e].presented.c_str()[0])) ++e;
  if (e == dictionary.size()) return;
  testsupport::AppendU16(wds, static_cast<std::uint16_t>(e + 257));
  for (; e < dictionary.size() && IsLetter(dictionary[e].presented.c_str()[0]); ++e) {
    testsupport::AppendU32(wds, static_cast<std::uint32_t>(xrf.size()));
    const std::vector<std::uint16_t>& verses = dictionary[e].verses;
    std::string map((verses.size() + 1) / 2, '\0');
    for (std::size_t j = 0; j < verses.size(); ++j) {
      std::uint8_t parts = written.PartMask(static_cast<std::uint16_t>(e + 257), verses[j]);
      map[j / 2] = static_cast<char>(map[j / 2] | (parts << (4 * (j % 2))));
    }
    xrf += map;
  }
  testsupport::AppendU32(wds, static_cast<std::uint32_t>(xrf.size()));
}

std::uint32_t WdsEntry(const std::string& wds, std::size_t k) {
  if (wds.size() < 2 + 4 * (k + 1)) return 0xFFFFFFFFu;
  return testsupport::U32At(wds, 2 + 4 * k);
}

}  // namespace wordindex_test
