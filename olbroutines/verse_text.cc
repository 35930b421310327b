// Verse text assembly and database details.
//
// A verse's token list is cut into pieces: the control tokens before a word,
// the word, and the attachments after it. An attachment is a token whose
// text begins with a blank; its second character is a code (a blank ends the
// piece after it, "+" lets another word join the piece, "-" starts a new
// piece when a word is already in this one) and the rest is appended. A part
// separator that starts a piece is a line break.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/ascii.h"

namespace olb {

namespace {

std::string pieceText;

// The count of a token list, bounded by the elements the vector holds.
std::size_t ListCount(const std::vector<std::uint16_t>& list) {
  if (list.empty()) return 0;
  return std::min<std::size_t>(list[0], list.size() - 1);
}

// The texts LoadWordTexts holds, taken out of the record once for a list:
// the appends to a piece could otherwise make every token load them anew.
struct HeldTexts {
  const std::uint32_t* starts;
  const std::uint8_t* lengths;
  std::size_t count;
  const char* pool;
};

HeldTexts CurrentHeldTexts() {
  const DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return HeldTexts{nullptr, nullptr, 0, nullptr};
  return HeldTexts{db->tokenTextStarts.data(), db->tokenTextLengths.data(), db->tokenTextLengths.size(),
                   db->tokenTextPool.data()};
}

// Text is assembled in room made for a whole list beforehand, and every
// piece of text is copied as kTextCopy bytes whatever its length (one
// move for the processor instead of a call): each token adds at most
// kRoomPerToken bytes (a blank before its piece and a text of at most 32),
// and kCopySlack bytes lie past the room and past the held texts, so that
// the copies stay inside both.
constexpr std::size_t kTextCopy = kWordTextSize;
constexpr std::size_t kRoomPerToken = kWordTextSize + 2;
constexpr std::size_t kCopySlack = 2 * kWordTextSize;

// The room for the text of a list, grown to the longest list.
std::vector<char> textRoom;

// Room for `tokens` tokens' text; its first byte.
char* TextRoom(std::size_t tokens) {
  const std::size_t size = tokens * kRoomPerToken + kCopySlack;
  if (textRoom.size() < size) textRoom.resize(size);
  return textRoom.data();
}

// Copies a text of at most kTextCopy bytes (whose source has kTextCopy
// bytes readable, see above) and returns the end of the copy.
char* CopyText(char* to, const char* from, std::size_t length) {
  std::memcpy(to, from, kTextCopy);
  return to + std::min(length, kTextCopy);
}

// A copy of wordText with kCopySlack bytes after it (which stay zero), so
// that a text formed by TokenToText can be copied as the held texts are.
char spareText[kWordTextSize + kCopySlack];

// The text of a token as TokenToText gives it: from the held texts when
// they hold the token's, otherwise TokenToText's wordText, by way of
// spareText (valid until the next token is read).
std::string_view TokenText(const DatabaseRecord& db, const HeldTexts& held, std::uint16_t t) {
  if (t < held.count && held.lengths[t] != kTextNotHeld) {
    return std::string_view(held.pool + held.starts[t], held.lengths[t]);
  }
  TokenToText(t);
  std::memcpy(spareText, db.wordText, kWordTextSize);
  return std::string_view(spareText, strnlen(db.wordText, kWordTextSize));
}

// A word's text with the capitals its control tokens ask for, written at
// `out`, which moves past it.
void AppendWord(std::string_view text, bool capitalFirst, bool allCapitals, char*& out) {
  char* word = out;
  std::size_t length = std::min(text.size(), kTextCopy);
  CopyText(word, text.data(), length);
  if (capitalFirst) {
    if (length > 0) word[0] = platform::AsciiCapital(word[0]);
  } else if (allCapitals) {
    for (std::size_t i = 0; i < length; ++i) word[i] = platform::AsciiCapital(word[i]);
  }
  // A word written "#word" is shown in capitals without its mark.
  if (length > 1 && word[0] == '#') {
    std::memmove(word, word + 1, length - 1);
    --length;
    for (std::size_t i = 0; i < length; ++i) word[i] = platform::AsciiCapital(word[i]);
  }
  out = word + length;
}

// The text TokenToText leaves for a word that ReadWord gives as `word`.
std::string DisplayText(const DatabaseRecord& db, const DictionaryWord& word) {
  std::string text = word.wordText;
  if (db.caseSensitive() || word.spellingLength >= 0) return text;
  if (text == "LORD" || text == "GOD") return text;
  text[0] = platform::AsciiSmall(text[0]);
  return text;
}

// The texts of tokens 0 to 257 + dictionarySize - 1 as TokenToText forms
// them, except those it writes as numbers and those past the dictionary.
struct TokenTexts {
  std::vector<std::uint32_t> starts;
  std::vector<std::uint8_t> lengths;
  std::string pool;

  void Add(std::uint16_t token, const std::string& text) {
    starts[token] = static_cast<std::uint32_t>(pool.size());
    lengths[token] = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), kWordTextSize - 1));
    pool.append(text, 0, lengths[token]);
  }
};

void FormTokenTexts(DatabaseRecord& db, TokenTexts& texts) {
  constexpr std::uint32_t kBatch = 1024;
  const std::uint32_t words = db.dictionarySize;
  const std::size_t tokens = std::min<std::size_t>(std::size_t{kFirstWordToken} + words, 0x10000);
  texts.starts.assign(tokens, 0);
  texts.lengths.assign(tokens, kTextNotHeld);
  // Sized for the dictionary at once: spellings average well under 16
  // characters, special texts have at most 9.
  texts.pool.reserve(std::size_t{words} * 16 + 128 * 9 + kCopySlack);
  auto isNumber = [&](std::size_t t) { return db.numberTokensShown() && t >= db.firstNumberToken(); };
  char saved[kWordTextSize];
  std::memcpy(saved, db.wordText, sizeof saved);
  for (std::uint16_t t = 0; t < 128; ++t) {
    if (isNumber(t)) continue;
    SpecialTokenToText(t);
    texts.Add(t, std::string(db.wordText, strnlen(db.wordText, kWordTextSize)));
  }
  std::memcpy(db.wordText, saved, sizeof saved);
  std::vector<DictionaryWord> batch;
  for (std::uint32_t first = 0; first < words; first += kBatch) {
    ReadWords(first, std::min(kBatch, words - first), batch);
    for (std::uint32_t k = 0; k < batch.size(); ++k) {
      const std::size_t token = std::size_t{kFirstWordToken} + first + k;
      if (token >= tokens || isNumber(token)) continue;
      texts.Add(static_cast<std::uint16_t>(token), DisplayText(db, batch[k]));
    }
  }
  // The copies of CopyText read past the last text.
  texts.pool.append(kCopySlack, '\0');
}

// The piece at `position` (from 1) of a list of n tokens, written at `out`
// (room for kRoomPerToken bytes for each token from the position on, and
// kCopySlack more), which moves past it; the position moves to the next
// piece's first token, n + 1 at the end. Inline: called once a piece, it
// would otherwise cost a call for every word of a verse.
inline void ReadPiece(std::size_t& position, const std::vector<std::uint16_t>& list, std::size_t n,
                      const HeldTexts& held, char*& out) {
  DatabaseRecord* db = currentDatabase;
  if (position < 1) position = 1;
  if (position > n || db == nullptr) {
    position = n + 1;
    return;
  }
  const std::uint16_t firstPrinted = db->firstPrintedToken();
  const std::uint16_t separator = db->partSeparator;
  bool capitalFirst = false;
  bool allCapitals = false;
  bool wordSeen = false;
  for (std::size_t k = position;;) {
    std::uint16_t t = list[k];
    if (t == separator) {
      if (k == position) {
        position = k + 1;
        *out++ = '\r';
        *out++ = '\n';
      } else {
        position = k;
      }
      return;
    }
    std::string_view w = TokenText(*db, held, t);
    if (t < firstPrinted) {
      if (wordSeen) {
        position = k;
        return;
      }
      if (t == kCapitalFirstToken) capitalFirst = true;
      if (t == kAllCapitalsToken) allCapitals = true;
    } else if (!w.empty() && w[0] == ' ') {
      // A lone blank has no code and nothing to append.
      char code = w.size() > 1 ? w[1] : '\0';
      if (wordSeen && code == '-') {
        position = k;
        return;
      }
      if (w.size() > 2) out = CopyText(out, w.data() + 2, w.size() - 2);
      if (code == ' ') {
        position = k + 1;
        return;
      }
      if (code == '+') wordSeen = false;
    } else {
      if (wordSeen) {
        position = k;
        return;
      }
      wordSeen = true;
      AppendWord(w, capitalFirst, allCapitals, out);
      capitalFirst = false;
      allCapitals = false;
    }
    if (++k > n) {
      position = n + 1;
      return;
    }
  }
}

}  // namespace

int LoadWordTexts() {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return 0;
  if (!db->tokenTextLengths.empty()) return 1;
  try {
    TokenTexts texts;
    FormTokenTexts(*db, texts);
    db->tokenTextStarts.swap(texts.starts);
    db->tokenTextLengths.swap(texts.lengths);
    db->tokenTextPool.swap(texts.pool);
  } catch (const std::bad_alloc&) {
    ReleaseWordTexts();
    return 0;
  }
  return 1;
}

void ReleaseWordTexts() {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return;
  std::vector<std::uint32_t>().swap(db->tokenTextStarts);
  std::vector<std::uint8_t>().swap(db->tokenTextLengths);
  std::string().swap(db->tokenTextPool);
}

namespace {

// The list's pieces, each behind one blank, appended to `text`.
void AppendJoinedText(const std::vector<std::uint16_t>& list, std::string& text) {
  std::size_t n = ListCount(list);
  if (n == 0) return;
  char* const start = TextRoom(n);
  char* out = start;
  std::size_t position = 1;
  const HeldTexts held = CurrentHeldTexts();
  while (position <= n) {
    *out++ = ' ';
    ReadPiece(position, list, n, held, out);
  }
  text.append(start, static_cast<std::size_t>(out - start));
}

// The filtered tokens of the verse GetVerseText reads, kept between calls.
std::vector<std::uint16_t> verseTextList;

}  // namespace

void GetVerseText(std::string& text, std::uint16_t verse, std::uint16_t partFlags, std::uint8_t keepNumbers,
                  std::uint8_t flags) {
  text.clear();
  AppendVerseText(text, verse, partFlags, keepNumbers, flags);
}

void AppendVerseText(std::string& text, std::uint16_t verse, std::uint16_t partFlags, std::uint8_t keepNumbers,
                     std::uint8_t flags) {
  ReadFilteredVerse(verse, verseTextList, partFlags, flags, 0, keepNumbers);
  AppendJoinedText(verseTextList, text);
}

void JoinVerseText(const std::vector<std::uint16_t>& list, std::string& text) {
  text.clear();
  AppendJoinedText(list, text);
}

void AppendJoinedVerseText(const std::vector<std::uint16_t>& list, std::string& text) { AppendJoinedText(list, text); }

const std::string& NextTextPiece(std::uint16_t& position, const std::vector<std::uint16_t>& list) {
  pieceText.clear();
  // The position is 16-bit: a list is read up to its 65534th token, so that
  // the position past the end still fits.
  std::size_t n = std::min<std::size_t>(ListCount(list), 0xFFFE);
  std::size_t p = position;
  // A piece may reach the end of the list.
  char* const start = TextRoom(p <= n ? n - std::max<std::size_t>(p, 1) + 1 : 0);
  char* out = start;
  ReadPiece(p, list, n, CurrentHeldTexts(), out);
  pieceText.assign(start, static_cast<std::size_t>(out - start));
  position = static_cast<std::uint16_t>(p);
  return pieceText;
}

void ReadVerseRun(std::vector<unsigned char>& text, std::vector<std::uint16_t>& lengths, std::uint16_t firstVerse,
                  std::uint16_t count) {
  text.clear();
  lengths.clear();
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr || count == 0) return;
  // Verse numbers are 16-bit: the run ends at 65535.
  std::size_t m = std::min<std::size_t>(count, 65536u - firstVerse);
  // Checked at open: 35, 51 or 67.
  const std::uint16_t size = db->entrySize[kTextndxSlot];

  // The index blocks of the whole run in one read. An item's block is
  // (item + 31) / 32 in 16 bits, as LocateItem takes it; the few items whose
  // sum wraps (65505 and up) have their block read on its own.
  auto blockOf = [](std::size_t verse) { return static_cast<std::uint16_t>((verse + 31) & 0xFFFF) / 32u; };
  std::size_t lastVerse = firstVerse + m - 1;
  std::size_t firstBlock = blockOf(firstVerse);
  std::size_t lastBlock = std::max(firstBlock, static_cast<std::size_t>(blockOf(std::min<std::size_t>(lastVerse, 65504))));
  std::size_t blocks = lastBlock - firstBlock + 1;
  std::vector<unsigned char> area(blocks * size + 1);
  ReadDatabaseFileAt(kTextndxSlot, blocks * size, area.data(), static_cast<std::uint32_t>(firstBlock * size));

  lengths.resize(m);
  std::vector<std::uint32_t> offsets(m);
  unsigned char single[kBlockBufferSize];
  for (std::size_t i = 0; i < m; ++i) {
    auto verse = static_cast<std::uint16_t>(firstVerse + i);
    std::size_t block = blockOf(verse);
    const unsigned char* part;
    if (block >= firstBlock && block <= lastBlock) {
      part = area.data() + (block - firstBlock) * size;
    } else {
      ReadIndexBlock(kTextndxSlot, verse, single, size);
      part = single;
    }
    lengths[i] = DecodeBlockItem(size, verse, &offsets[i], part, 255);
  }

  // The larger of the lengths' sum and the span from the first verse's start
  // to the last one's end, bounded by what TEXT.DAT holds from the start.
  std::uint64_t sum = 0;
  for (std::uint16_t length : lengths) sum += length;
  std::uint64_t spanEnd = static_cast<std::uint64_t>(offsets[m - 1]) + lengths[m - 1];
  std::uint64_t span = spanEnd > offsets[0] ? spanEnd - offsets[0] : 0;
  std::uint64_t wanted = std::max(sum, span);
  // A size that cannot be told leaves nothing to read.
  std::uint64_t fileSize = 0;
  if (db->cacheState[kTextSlot] == 1) {
    fileSize = db->cacheData[kTextSlot].size();
  } else if (!db->fileHandle[kTextSlot].Size(fileSize)) {
    fileSize = 0;
  }
  std::uint64_t available = fileSize > offsets[0] ? fileSize - offsets[0] : 0;
  std::size_t readSize = static_cast<std::size_t>(std::min(wanted, available));
  text.resize(readSize + 1);
  ReadDatabaseFileAt(kTextSlot, readSize, text.data(), offsets[0]);
  text.resize(readSize);

  // A short file cuts the lengths, so that a caller walking the buffer by
  // them stays inside it.
  std::size_t room = readSize;
  for (std::uint16_t& length : lengths) {
    if (length > room) length = static_cast<std::uint16_t>(room);
    room -= length;
  }
}

void DatabaseIdParts(int database, std::string& a, std::string& b, std::string& c) {
  std::string* parts[3] = {&a, &b, &c};
  const DatabaseRecord* db = database >= 0 && database < kMaxDatabases ? databaseTable[database] : nullptr;
  for (int i = 0; i < 3; ++i) {
    parts[i]->clear();
    if (db == nullptr) continue;
    const char* part = db->idParts[i];
    std::size_t length = strnlen(part, kIdPartSize);
    for (std::size_t j = 0; j < length; ++j) *parts[i] += platform::AsciiSmall(part[j]);
  }
}

int DatabaseDirectory(int database, std::string& path) {
  const DatabaseRecord* db = database >= 0 && database < kMaxDatabases ? databaseTable[database] : nullptr;
  path = db != nullptr ? db->directory : std::string();
  return 0;
}

void UnpackCountedString(std::string& text) {
  if (text.empty()) return;
  std::size_t n = static_cast<unsigned char>(text[0]);
  text = text.substr(1, n);
}

}  // namespace olb
