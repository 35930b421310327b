// Word search and verse maps: supplemental files, word patterns, cross
// references and numbered lists.
#include "olbroutines/search.h"

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"

namespace olb {

const std::uint8_t bitMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};
std::string supplementalDir;

void MarkVerse(VerseBitmap& bitmap, std::uint16_t verse) {
  if (verse < 1 || verse > kBitmapLastVerse) return;
  bitmap[(verse - 1u) / 8u] = static_cast<unsigned char>(bitmap[(verse - 1u) / 8u] | bitMasks[(verse - 1u) % 8u]);
}

bool VerseMarked(const VerseBitmap& bitmap, std::uint16_t verse) {
  if (verse < 1 || verse > kBitmapLastVerse) return false;
  return (bitmap[(verse - 1u) / 8u] & bitMasks[(verse - 1u) % 8u]) != 0;
}

void ClearVerseBitmap(VerseBitmap& bitmap) { bitmap.fill(0); }

void WordVerseMap(std::uint16_t, VerseBitmap& bitmap, std::uint16_t) { ClearVerseBitmap(bitmap); }

void SearchWords(const std::string&, std::uint16_t, VerseBitmap&, VerseBitmap&, std::uint16_t) {}

void AlphabeticWordRange(std::uint16_t& first, std::uint16_t& last, std::uint16_t& tokenOffset) {
  first = 1;
  last = 0;
  tokenOffset = kFirstWordToken;
}

int WordSpelling(std::uint16_t, std::string& text) {
  text.clear();
  return 0;
}

std::uint16_t ReadWordVerses(std::uint16_t& count, std::vector<std::uint16_t>& list) {
  list.assign(1, 0);
  count = 0;
  return 0;
}

int CrossReferenceMap(std::uint16_t, VerseBitmap&) { return 0; }

void NumberVerseMap(std::uint16_t, VerseBitmap& bitmap, std::uint8_t) { ClearVerseBitmap(bitmap); }

void KeepRange(std::vector<std::uint16_t>&, std::uint16_t, std::uint16_t) {}

std::uint16_t CrossReferencePosition(std::uint16_t) { return 0; }

void SiblingFilePath(int, std::string& path, const std::string&) { path.clear(); }

}  // namespace olb
