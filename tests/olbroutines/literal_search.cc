// The reference forms, step by step as the operations are defined, with the
// faults of the first design mended where they change results: the word
// file's offsets in 32 bits, a map used only when all of it is there, the
// .XRF named after the .WDS found, the search over every word token whose
// text begins with a letter, the first letter entry as its own token, and
// pieces without a length limit.
#include "tests/olbroutines/literal_search.h"

#include <cstring>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace literal {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void SetBit(olb::VerseBitmap& bitmap, std::uint16_t v) {
  if (v < 1 || v > 31104) return;
  bitmap[(v - 1u) / 8u] = static_cast<unsigned char>(bitmap[(v - 1u) / 8u] | olb::bitMasks[(v - 1u) % 8u]);
}

bool Readable(const std::string& path) { return platform::IsRegularFile(path) && platform::IsReadable(path); }

// Exactly n bytes at the file's position; false for a file that is not open,
// a failed read or a file that ends first.
bool ReadExactly(platform::File& file, void* buffer, std::size_t n) {
  std::size_t got = 0;
  return file.Read(buffer, n, got) && got == n;
}

}  // namespace

void WordVerseMap(std::uint16_t token, olb::VerseBitmap& bitmap, std::uint16_t part) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  bitmap.fill(0);
  if (db == nullptr) return;
  // 1, 2: the word and its verse list.
  olb::TokenToText(token);
  // One list for every call: the searches call this for thousands of words.
  static std::vector<std::uint16_t> list(olb::kVerseListElements);
  olb::ReadVerseList(olb::kXrefSlot, db->xrefLength, list.data(), db->xrefOffset);
  std::size_t count = list[0] == olb::kListDidNotFit ? olb::kVerseListCapacity : list[0];

  // 4: the word file, in the database directory or in supplementalDir (an
  // empty one is none).
  std::string wdsName = (olb::supplementalName.empty() ? std::string("SCHOLAR") : olb::supplementalName) + ".WDS";
  std::string wdsPath = platform::FindPath(platform::JoinPath(db->directory, wdsName));
  if (!Readable(wdsPath) && !olb::supplementalDir.empty()) wdsPath = platform::FindPath(olb::supplementalDir + wdsName);
  bool haveData = false;
  std::vector<unsigned char> data;
  if (Readable(wdsPath)) {
    // 5: T0, then the word's start and end.
    platform::File wds = platform::File::Open(wdsPath, platform::OpenMode::ReadOnly);
    unsigned char head[2];
    unsigned char range[8];
    if (ReadExactly(wds, head, 2)) {
      std::uint16_t t0 = platform::LoadU16(head);
      if (token >= t0 && wds.Seek(2 + 4 * static_cast<std::uint64_t>(token - t0)) && ReadExactly(wds, range, 8)) {
        std::uint32_t start = platform::LoadU32(range);
        std::uint32_t end = platform::LoadU32(range + 4);
        std::size_t need = (count + 1) / 2;
        if (end >= start && end - start >= need) {
          std::string name = platform::FileNamePart(wdsPath);
          name = name.substr(0, name.rfind('.')) + ".XRF";
          std::string dir = platform::DirectoryPart(wdsPath);
          std::string xrfPath = platform::FindPath(dir.empty() ? name : platform::JoinPath(dir, name));
          platform::File xrf = platform::File::Open(xrfPath, platform::OpenMode::ReadOnly);
          data.resize(need + 1);
          if (xrf.Seek(start) && ReadExactly(xrf, data.data(), need))
            haveData = true;
        }
      }
    }
  }
  // 6, 7: the part test with the data, every verse without it.
  for (std::size_t i = 1; i <= count; ++i) {
    if (!haveData) {
      SetBit(bitmap, list[i]);
      continue;
    }
    if (part < 1 || part > 4) continue;
    unsigned char group = data[(i - 1) / 2];
    int bit = i % 2 == 1 ? part - 1 : part + 3;
    if (group & olb::bitMasks[bit]) SetBit(bitmap, list[i]);
  }
}

void SearchWords(const std::string& pattern, std::uint16_t matchType, olb::VerseBitmap& result,
                 olb::VerseBitmap& work, std::uint16_t part) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  if (db == nullptr) return;
  std::uint32_t end = 257u + db->dictionarySize;
  if (end > db->firstNumberToken()) end = db->firstNumberToken();
  for (std::uint32_t t = 257; t < end; ++t) {
    olb::TokenToText(static_cast<std::uint16_t>(t));
    if (!IsLetter(db->wordText[0])) continue;
    char word[32];
    std::strcpy(word, db->wordText);
    for (char* p = word; *p; ++p)
      if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
    const char* at = std::strstr(word, pattern.c_str());
    bool match = false;
    if (at != nullptr) {
      if (matchType == 1) match = std::strlen(at) == std::strlen(pattern.c_str());
      if (matchType == 2) match = at == word;
      if (matchType == 3) match = true;
    }
    if (!match) continue;
    WordVerseMap(static_cast<std::uint16_t>(t), work, part);
    for (std::size_t i = 0; i < olb::kVerseBitmapSize; ++i) result[i] = static_cast<unsigned char>(result[i] | work[i]);
  }
}

void AlphabeticWordRange(std::uint16_t& first, std::uint16_t& last, std::uint16_t& tokenOffset) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  first = 1;
  last = 0;
  tokenOffset = 257;
  unsigned f = 0;
  while (f < db->dictionarySize) {
    olb::ReadWord(static_cast<std::uint16_t>(f));
    if (IsLetter(db->wordText[0])) break;
    ++f;
  }
  if (f == db->dictionarySize) return;
  first = static_cast<std::uint16_t>(f);
  std::uint8_t found;
  unsigned z = olb::FindWord("zzz", &found) - 257u;
  if (z < db->dictionarySize && IsLetter(db->wordText[0])) {
    last = static_cast<std::uint16_t>(z);
    return;
  }
  unsigned t = z;
  while (t > f) {
    --t;
    olb::ReadWord(static_cast<std::uint16_t>(t));
    if (IsLetter(db->wordText[0])) break;
  }
  last = static_cast<std::uint16_t>(t > f ? t : f);
}

std::string NextTextPiece(std::uint16_t& position, const std::vector<std::uint16_t>& list) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  std::string piece;
  unsigned n = list.empty() ? 0 : list[0];
  bool capitalFirst = false, allCapitals = false, wordSeen = false;
  unsigned p = position, k = p;
  if (k > n) {
    position = static_cast<std::uint16_t>(n + 1);
    return piece;
  }
  for (;;) {
    std::uint16_t t = list[k];
    if (t == db->partSeparator) {
      if (k == p) {
        position = static_cast<std::uint16_t>(k + 1);
        return "\r\n";
      }
      position = static_cast<std::uint16_t>(k);
      return piece;
    }
    olb::TokenToText(t);
    char w[32];
    std::strcpy(w, db->wordText);
    if (t < db->firstPrintedToken()) {
      if (wordSeen) {
        position = static_cast<std::uint16_t>(k);
        return piece;
      }
      if (t == 1) capitalFirst = true;
      if (t == 2) allCapitals = true;
    } else if (w[0] == ' ') {
      if (wordSeen && w[1] == '-') {
        position = static_cast<std::uint16_t>(k);
        return piece;
      }
      if (w[1] != 0) piece += w + 2;  // a lone blank appends nothing
      if (w[1] == ' ') {
        position = static_cast<std::uint16_t>(k + 1);
        return piece;
      }
      if (w[1] == '+') wordSeen = false;
    } else {
      if (wordSeen) {
        position = static_cast<std::uint16_t>(k);
        return piece;
      }
      wordSeen = true;
      if (capitalFirst) {
        if (w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
      } else if (allCapitals) {
        for (char* c = w; *c; ++c)
          if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 32);
      }
      char* shown = w;
      if (w[0] == '#' && w[1] != 0) {
        shown = w + 1;
        for (char* c = shown; *c; ++c)
          if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 32);
      }
      piece += shown;
      capitalFirst = allCapitals = false;
    }
    ++k;
    if (k > n) {
      position = static_cast<std::uint16_t>(n + 1);
      return piece;
    }
  }
}

void JoinVerseText(const std::vector<std::uint16_t>& list, std::string& text) {
  text.clear();
  unsigned n = list.empty() ? 0 : list[0];
  std::uint16_t position = 1;
  while (position <= n) {
    text += ' ';
    text += NextTextPiece(position, list);
  }
}

}  // namespace literal
