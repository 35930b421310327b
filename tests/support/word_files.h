// The word file (.WDS) and verse-map file (.XRF) tallygen must make of a
// database, from the database writer's own knowledge of where each word
// stands rather than from the reader under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tools/olbmake/database_writer.h"

namespace testsupport {

inline bool StartsWithLetter(const std::string& s) {
  return !s.empty() && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// For a database whose verses hold no alternation or phase tokens: the run of
// dictionary entries from the first whose presented spelling begins with a
// letter to the entry before the next that does not, each with its verse list
// and a 4-bit map per verse of the parts its token stands in. Both empty when
// no spelling begins with a letter.
inline void ExpectedWordFiles(const dbwriter::WrittenDatabase& written, std::string& wds, std::string& xrf) {
  wds.clear();
  xrf.clear();
  const auto& dictionary = written.dictionary;
  std::size_t e = 0;
  while (e < dictionary.size() && !StartsWithLetter(dictionary[e].presented)) ++e;
  if (e == dictionary.size()) return;
  AppendU16(wds, static_cast<std::uint16_t>(e + 257));
  for (; e < dictionary.size() && StartsWithLetter(dictionary[e].presented); ++e) {
    AppendU32(wds, static_cast<std::uint32_t>(xrf.size()));
    const std::vector<std::uint16_t>& verses = dictionary[e].verses;
    std::string map((verses.size() + 1) / 2, '\0');
    for (std::size_t j = 0; j < verses.size(); ++j) {
      unsigned parts = written.PartMask(static_cast<std::uint16_t>(e + 257), verses[j]);
      map[j / 2] = static_cast<char>(static_cast<unsigned char>(map[j / 2]) | (parts << (4 * (j % 2))));
    }
    xrf += map;
  }
  AppendU32(wds, static_cast<std::uint32_t>(xrf.size()));
}

}  // namespace testsupport
