#include "tests/wordindex/fixtures.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace wordindex_test {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void PutU32(std::string& out, std::uint32_t v) {
  unsigned char b[4];
  platform::StoreU32(b, v);
  out.append(reinterpret_cast<char*>(b), 4);
}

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
  unsigned char header[2];
  platform::StoreU16(header, static_cast<std::uint16_t>(e + 257));
  wds.append(reinterpret_cast<char*>(header), 2);
  for (; e < dictionary.size() && IsLetter(dictionary[e].presented.c_str()[0]); ++e) {
    PutU32(wds, static_cast<std::uint32_t>(xrf.size()));
    const std::vector<std::uint16_t>& verses = dictionary[e].verses;
    std::string map((verses.size() + 1) / 2, '\0');
    for (std::size_t j = 0; j < verses.size(); ++j) {
      std::uint8_t parts = written.PartMask(static_cast<std::uint16_t>(e + 257), verses[j]);
      map[j / 2] = static_cast<char>(map[j / 2] | (parts << (4 * (j % 2))));
    }
    xrf += map;
  }
  PutU32(wds, static_cast<std::uint32_t>(xrf.size()));
}

std::string Difference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  std::size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  std::string out = "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
                    ", first difference at byte " + std::to_string(i);
  if (i < actual.size() && i < expected.size()) {
    out += ": " + std::to_string(static_cast<unsigned char>(actual[i])) + " instead of " +
           std::to_string(static_cast<unsigned char>(expected[i]));
  }
  return out;
}

std::uint32_t WdsEntry(const std::string& wds, std::size_t k) {
  if (wds.size() < 2 + 4 * (k + 1)) return 0xFFFFFFFFu;
  return platform::LoadU32(reinterpret_cast<const unsigned char*>(wds.data()) + 2 + 4 * k);
}

}  // namespace wordindex_test
