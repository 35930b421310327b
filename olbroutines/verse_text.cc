// Verse text assembly and database details.
#include "olbroutines/search.h"

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"

namespace olb {

void GetVerseText(std::string& text, std::uint16_t, std::uint16_t, std::uint8_t, std::uint8_t) { text.clear(); }

void JoinVerseText(const std::vector<std::uint16_t>&, std::string& text) { text.clear(); }

const std::string& NextTextPiece(std::uint16_t&, const std::vector<std::uint16_t>&) {
  static const std::string empty;
  return empty;
}

void ReadVerseRun(std::vector<unsigned char>& text, std::vector<std::uint16_t>& lengths, std::uint16_t,
                  std::uint16_t) {
  text.clear();
  lengths.clear();
}

void DatabaseIdParts(int, std::string& a, std::string& b, std::string& c) {
  a.clear();
  b.clear();
  c.clear();
}

int DatabaseDirectory(int, std::string& path) {
  path.clear();
  return 0;
}

void UnpackCountedString(std::string&) {}

}  // namespace olb
