// Word search and verse maps: the supplemental files, word patterns, cross
// references and numbered lists.
//
// The supplemental files as read here (tallygen writes them), NAME being
// supplementalName:
//   NAME.WDS     bytes 0-1: T0, the token of the first word with a map;
//                bytes 2 + 4k: 32-bit offset in NAME.XRF of the map of
//                token T0 + k, the next entry (or the file's length) its end.
//   NAME.XRF     per word one 4-bit group per entry of its verse list, in
//                list order: entry i (from 1) in byte (i - 1) / 2, the low
//                nibble for odd i; bit p set when the word stands in verse
//                part p (bit 3 for parts 3 and later).
// A word's map is used only when all of it is there: the .WDS holds the
// word's two offsets, they do not run backwards, and both they and the .XRF
// give at least the (count + 1) / 2 bytes its list needs. Otherwise the word
// has no supplemental data and every verse of its list is marked, so that a
// part limit widens the result instead of losing verses.
#include <algorithm>
#include <cstring>
#include <functional>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace olb {

const std::uint8_t bitMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};
std::string supplementalDir;
std::string supplementalName = "SCHOLAR";

namespace {


// A verse list buffer for the operations here (count 0xFFFF counts as the
// 32000 numbers the list holds).
std::vector<std::uint16_t>& ListBuffer() {
  static std::vector<std::uint16_t> list(kVerseListElements);
  return list;
}

std::size_t HeldCount(const std::uint16_t* list) {
  return list[0] == kListDidNotFit ? kVerseListCapacity : list[0];
}

// The current word's verse list from XREF.DAT into the shared buffer.
std::uint16_t* ReadCurrentList() {
  std::uint16_t* list = ListBuffer().data();
  ReadVerseList(kXrefSlot, currentDatabase->xrefLength, list, currentDatabase->xrefOffset);
  return list;
}

void MarkEveryVerse(VerseBitmap& bitmap, const std::uint16_t* list) {
  std::size_t count = HeldCount(list);
  for (std::size_t i = 1; i <= count; ++i) MarkVerse(bitmap, list[i]);
}

// Marks the verses whose group has the part's bit; `groups` holds at least
// (count + 1) / 2 bytes.
void MarkVersesInPart(VerseBitmap& bitmap, const std::uint16_t* list, const unsigned char* groups,
                      std::uint16_t part) {
  if (part < 1 || part > 4) return;
  std::size_t count = HeldCount(list);
  for (std::size_t i = 1; i <= count; ++i) {
    unsigned shift = (i % 2 == 1 ? 0u : 4u) + (part - 1u);
    if ((static_cast<unsigned>(groups[(i - 1) / 2]) >> shift) & 1u) MarkVerse(bitmap, list[i]);
  }
}

std::string ReadableFile(const std::string& path) {
  std::string found = platform::FindPath(path);
  return platform::IsRegularFile(found) && platform::IsReadable(found) ? found : std::string();
}

// The word file: NAME.WDS in the database directory, else in
// supplementalDir when one is set; "" when neither can be read. An empty
// supplementalDir is no directory at all: as a prefix it would name the
// current directory, where another database's files may lie.
std::string FindWordFile() {
  std::string name = (supplementalName.empty() ? std::string("SCHOLAR") : supplementalName) + ".WDS";
  std::string path = ReadableFile(platform::JoinPath(currentDatabase->directory, name));
  if (path.empty() && !supplementalDir.empty()) path = ReadableFile(supplementalDir + name);
  return path;
}

// The verse-map file of a word file: its file name's extension replaced.
std::string VerseMapFileOf(const std::string& wordFile) {
  std::string dir = platform::DirectoryPart(wordFile);
  std::string name = platform::FileNamePart(wordFile);
  std::size_t dot = name.rfind('.');
  name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".XRF";
  return ReadableFile(dir.empty() ? name : platform::JoinPath(dir, name));
}

// The size of an open file, or -1 when it cannot be told.
std::int64_t SizeOf(const platform::File& file) {
  std::uint64_t size = 0;
  if (!file.Size(size)) return -1;
  return size > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(size);
}

// Reads exactly n bytes at the file's position; false on a failure or when
// the file ends first.
bool ReadExactly(platform::File& file, void* buffer, std::size_t n) {
  std::size_t got = 0;
  return file.Read(buffer, n, got) && got == n;
}

// Both supplemental files, opened once and read as words ask for their
// maps: the .WDS whole for a search of many words (it is small) or 8 bytes
// at a time for one word, each map from the .XRF, or from one read of the
// stretch that a whole search needs.
class SupplementalFiles {
 public:
  explicit SupplementalFiles(bool wholeWordFile) {
    std::string wdsPath = FindWordFile();
    if (wdsPath.empty()) return;
    wdsFile_ = platform::File::Open(wdsPath, platform::OpenMode::ReadOnly);
    if (!wdsFile_.IsOpen()) return;
    wdsSize_ = SizeOf(wdsFile_);
    if (wdsSize_ < 2) return;
    if (wholeWordFile) {
      // No entry lies beyond 2 + 4 * 65536 + 4 bytes: a longer file is read
      // only that far.
      std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(wdsSize_, 2 + 4 * 65537));
      wds_.resize(wanted);
      // What was read before a failure is used; its entries are checked
      // against the bytes held.
      std::size_t got = 0;
      wdsFile_.Read(wds_.data(), wanted, got);
      wds_.resize(got);
      wdsFile_.Close();
      if (wds_.size() < 2) return;
      firstToken_ = platform::LoadU16(wds_.data());
      whole_ = true;
    } else {
      unsigned char head[2];
      if (!ReadExactly(wdsFile_, head, 2)) return;
      firstToken_ = platform::LoadU16(head);
    }
    std::string xrfPath = VerseMapFileOf(wdsPath);
    if (xrfPath.empty()) return;
    xrf_ = platform::File::Open(xrfPath, platform::OpenMode::ReadOnly);
    if (xrf_.IsOpen()) xrfSize_ = SizeOf(xrf_);
  }

  bool Usable() const { return xrf_.IsOpen() && xrfSize_ >= 0; }

  // The place of `token`'s groups for a list of `count` entries: false when
  // the word has no usable map (see the head of this file).
  bool Locate(std::uint16_t token, std::size_t count, std::uint32_t& start, std::size_t& need) {
    std::uint32_t end = 0;
    if (!Offsets(token, start, end)) return false;
    need = (count + 1) / 2;
    if (end - start < need) return false;
    return static_cast<std::uint64_t>(xrfSize_) >= static_cast<std::uint64_t>(start) + need;
  }

  // The .WDS offsets of `token`'s map, when the .WDS holds them and they do
  // not run backwards.
  bool Offsets(std::uint16_t token, std::uint32_t& start, std::uint32_t& end) {
    if (!Usable() || token < firstToken_) return false;
    std::size_t at = 2 + 4 * static_cast<std::size_t>(token - firstToken_);
    unsigned char entry[8];
    const unsigned char* bytes = entry;
    if (whole_) {
      if (at + 8 > wds_.size()) return false;
      bytes = wds_.data() + at;
    } else {
      if (static_cast<std::uint64_t>(at) + 8 > static_cast<std::uint64_t>(wdsSize_)) return false;
      if (!wdsFile_.Seek(at) || !ReadExactly(wdsFile_, entry, 8)) return false;
    }
    start = platform::LoadU32(bytes);
    end = platform::LoadU32(bytes + 4);
    return end >= start;
  }

  std::uint64_t XrfSize() const { return xrfSize_ > 0 ? static_cast<std::uint64_t>(xrfSize_) : 0; }

  // Reads bytes [from, to) of the .XRF once; later maps inside it come from
  // memory.
  void Preload(std::uint64_t from, std::uint64_t to) {
    if (!Usable() || to <= from || to > static_cast<std::uint64_t>(xrfSize_)) return;
    std::vector<unsigned char> span(static_cast<std::size_t>(to - from));
    if (!xrf_.Seek(from) || !ReadExactly(xrf_, span.data(), span.size())) return;
    span_.swap(span);
    spanStart_ = from;
  }

  // The groups of a word located with Locate, or nullptr when they cannot
  // be read.
  const unsigned char* Groups(std::uint32_t start, std::size_t need) {
    if (start >= spanStart_ && start - spanStart_ + need <= span_.size()) return span_.data() + (start - spanStart_);
    groups_.resize(need + 1);
    if (need == 0) return groups_.data();
    if (!xrf_.Seek(start) || !ReadExactly(xrf_, groups_.data(), need)) return nullptr;
    return groups_.data();
  }

 private:
  platform::File wdsFile_;
  std::int64_t wdsSize_ = -1;
  bool whole_ = false;
  std::vector<unsigned char> wds_;
  std::uint16_t firstToken_ = 0;
  platform::File xrf_;
  std::int64_t xrfSize_ = -1;
  std::vector<unsigned char> span_;
  std::uint64_t spanStart_ = 0;
  std::vector<unsigned char> groups_;
};

// The map of a word (token `token`, its list in `list`) with the
// supplemental files given, into `bitmap` (not cleared).
void MarkWord(SupplementalFiles& files, std::uint16_t token, const std::uint16_t* list, VerseBitmap& bitmap,
              std::uint16_t part) {
  std::uint32_t start = 0;
  std::size_t need = 0;
  const unsigned char* groups = files.Locate(token, HeldCount(list), start, need) ? files.Groups(start, need) : nullptr;
  if (groups != nullptr) {
    MarkVersesInPart(bitmap, list, groups, part);
  } else {
    MarkEveryVerse(bitmap, list);
  }
}

// Reads the verse lists of XREF.DAT through a window, for a walk of many
// words whose lists lie one after the other. What it delivers is what
// ReadVerseList delivers, bytes past the end of the file read as zeros.
class ListWindow {
 public:
  void Read(std::uint16_t rawLength, std::uint16_t* list, std::uint32_t offset) {
    if (rawLength == 0) {
      list[0] = 0;
      return;
    }
    std::uint64_t end = static_cast<std::uint64_t>(offset) + rawLength;
    if (offset < start_ || end > start_ + size_) {
      size_ = std::max<std::size_t>(kWindow, rawLength);
      window_.resize(size_ + 1);
      ReadDatabaseFileAt(kXrefSlot, size_, window_.data(), offset);
      start_ = offset;
    }
    ExpandVerseList(list, rawLength, window_.data() + (offset - start_));
  }

 private:
  static constexpr std::size_t kWindow = 1 << 18;
  std::vector<unsigned char> window_;
  std::uint64_t start_ = 0;
  std::size_t size_ = 0;
};

// Holds TOKENS.DAT and XREFNDX.DAT in memory while a search walks the
// dictionary, when they are not cached already, and releases what it
// loaded.
class ScanCaches {
 public:
  ScanCaches() {
    int n = CurrentDatabaseNumber();
    if (n < 0) return;
    Load(kTokensSlot, tokensSizes[n], 0);
    Load(kXrefndxSlot, xrefndxSizes[n], 1);
  }
  ~ScanCaches() {
    DatabaseRecord* db = currentDatabase;
    for (int i = 0; i < 2; ++i) {
      if (!loaded_[i]) continue;
      int slot = i == 0 ? kTokensSlot : kXrefndxSlot;
      platform::Block().swap(db->cacheData[slot]);
      db->cacheState[slot] = 0;
    }
  }
  ScanCaches(const ScanCaches&) = delete;
  ScanCaches& operator=(const ScanCaches&) = delete;

 private:
  void Load(int slot, std::uint32_t size, int i) {
    if (currentDatabase->cacheState[slot] != 0) return;
    LoadFileCache(slot, size);
    loaded_[i] = currentDatabase->cacheState[slot] == 1;
  }
  bool loaded_[2] = {false, false};
};

// The current word after TokenToText of word token `token`, for a dictionary
// of compressed spellings in blocks, with `block` (the token's XREFNDX.DAT
// block) and `spelling` (the replay of the block's words up to the token's,
// as ExpandSpellings leaves it) already in hand: the same fields and text
// that ReadWord and TokenToText set.
void SetCurrentWord(DatabaseRecord& db, std::uint16_t token, const unsigned char* block, std::uint16_t size,
                    const char* spelling) {
  auto item = static_cast<std::uint16_t>(token - kFirstWordToken + 1);
  std::uint16_t listPart = size > 35 ? static_cast<std::uint16_t>(size - 35) : 0;
  db.xrefLength = DecodeBlockItem(listPart, item, &db.xrefOffset, block + 35, 255);
  std::memcpy(db.wordText, spelling, kWordTextSize);
  db.spellingLength = static_cast<std::int8_t>(std::strlen(db.wordText));
  bool small = db.wordText[0] >= 'a' && db.wordText[0] <= 'z';
  if (!small) return;
  if (db.caseSensitive()) {
    db.spellingLength = static_cast<std::int8_t>(-db.spellingLength);
    return;
  }
  // ReadWord makes the first letter a capital and TokenToText makes it small
  // again, unless that gives LORD or GOD.
  db.wordText[0] = static_cast<char>(db.wordText[0] - 32);
  if (std::strcmp(db.wordText, "LORD") != 0 && std::strcmp(db.wordText, "GOD") != 0)
    db.wordText[0] = static_cast<char>(db.wordText[0] + 32);
}

// The match-type table, on a word in capitals.
bool Matches(const char* word, const char* pattern, std::uint16_t matchType) {
  const char* at = std::strstr(word, pattern);
  if (at == nullptr) return false;
  switch (matchType) {
    case kMatchSuffix:
      return std::strlen(at) == std::strlen(pattern);
    case kMatchPrefix:
      return at == word;
    case kMatchSubstring:
      return true;
    default:
      return false;
  }
}

// One past the last token of the dictionary that is a word.
std::uint32_t WordTokensEnd(const DatabaseRecord& db) {
  return std::min<std::uint32_t>(kFirstWordToken + static_cast<std::uint32_t>(db.dictionarySize),
                                 db.firstNumberToken());
}

}  // namespace

void MarkVerse(VerseBitmap& bitmap, std::uint16_t verse) {
  if (verse < 1 || verse > kBitmapLastVerse) return;
  unsigned bit = verse - 1u;
  bitmap[bit / 8] = static_cast<unsigned char>(bitmap[bit / 8] | bitMasks[bit % 8]);
}

bool VerseMarked(const VerseBitmap& bitmap, std::uint16_t verse) {
  if (verse < 1 || verse > kBitmapLastVerse) return false;
  unsigned bit = verse - 1u;
  return (bitmap[bit / 8] & bitMasks[bit % 8]) != 0;
}

void ClearVerseBitmap(VerseBitmap& bitmap) { bitmap.fill(0); }

void WalkWordTokens(std::uint32_t first, std::uint32_t end, const std::function<void(std::uint16_t)>& visit) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return;
  end = std::min<std::uint32_t>(end, 65536);
  // Checked at open: 7, or 70 to 102, which a kBlockBufferSize block holds.
  std::uint16_t size = db->entrySize[kXrefndxSlot];
  if (size == 7 || db->spellingBlockSize == 0) {
    // Each entry is read on its own in these layouts anyway.
    for (std::uint32_t t = first; t < end; ++t) {
      TokenToText(static_cast<std::uint16_t>(t));
      visit(static_cast<std::uint16_t>(t));
    }
    return;
  }
  // Compressed spellings: a block's words are replayed one after another,
  // each from the one before, instead of from the block's start per word.
  unsigned char block[kBlockBufferSize];
  char spelling[kWordTextSize];
  std::uint32_t blockNumber = UINT32_MAX;
  std::size_t from = 0;
  unsigned replayed = 0;
  for (std::uint32_t t = first; t < end; ++t) {
    if (t < kFirstWordToken || (db->numberTokensShown() && t >= db->firstNumberToken())) {
      TokenToText(static_cast<std::uint16_t>(t));
      visit(static_cast<std::uint16_t>(t));
      blockNumber = UINT32_MAX;
      continue;
    }
    auto item = static_cast<std::uint16_t>(t - kFirstWordToken + 1);
    std::uint32_t number = static_cast<std::uint16_t>(item + 31) / 32u;
    unsigned k = (item - 1u) & 31u;
    if (number != blockNumber || k < replayed) {
      std::memset(block, 0, sizeof block);
      ReadIndexBlock(kXrefndxSlot, item, block, size);
      db->tokensOffset = LoadU24(block);
      ReadDatabaseFileAt(kTokensSlot, db->spellingBlockSize, db->spellingBlockBuffer, db->tokensOffset);
      std::memset(spelling, 0, sizeof spelling);
      from = 0;
      replayed = 0;
      blockNumber = number;
    }
    // The same steps as ExpandSpellings, continued from the last word.
    for (; replayed <= k; ++replayed) {
      unsigned c = block[3 + replayed];
      std::size_t at = c >> 5;
      for (unsigned a = 0; a < (c & 31u) && from < db->spellingBlockSize; ++a) {
        char ch = static_cast<char>(db->spellingBlock[from++]);
        if (at < kWordTextSize - 1) spelling[at++] = ch;
      }
      spelling[at] = 0;
    }
    SetCurrentWord(*db, static_cast<std::uint16_t>(t), block, size, spelling);
    visit(static_cast<std::uint16_t>(t));
  }
}

void WordVerseMap(std::uint16_t token, VerseBitmap& bitmap, std::uint16_t part) {
  ClearVerseBitmap(bitmap);
  if (currentDatabase == nullptr) return;
  TokenToText(token);
  const std::uint16_t* list = ReadCurrentList();
  SupplementalFiles files(false);
  MarkWord(files, token, list, bitmap, part);
}

void SearchWords(const std::string& pattern, std::uint16_t matchType, VerseBitmap& result, VerseBitmap& work,
                 std::uint16_t part) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr || matchType < kMatchSuffix || matchType > kMatchSubstring) return;
  // First the words that match, with their lists' places; then their maps,
  // with the supplemental files opened once.
  struct Match {
    std::uint16_t token;
    std::uint32_t xrefOffset;
    std::uint16_t xrefLength;
  };
  std::vector<Match> matches;
  const char* wanted = pattern.c_str();
  char word[kWordTextSize];
  std::uint32_t end = WordTokensEnd(*db);
  {
    ScanCaches caches;
    WalkWordTokens(kFirstWordToken, end, [&](std::uint16_t t) {
      if (!platform::IsAsciiLetter(db->wordText[0])) return;
      std::size_t i = 0;
      for (; db->wordText[i] != 0; ++i) {
        char c = db->wordText[i];
        word[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
      }
      word[i] = 0;
      if (Matches(word, wanted, matchType)) matches.push_back(Match{t, db->xrefOffset, db->xrefLength});
    });
  }
  if (matches.empty()) return;

  SupplementalFiles files(true);
  ListWindow lists;
  std::uint16_t* list = ListBuffer().data();
  if (matches.size() > 1 && files.Usable()) {
    // One read of the .XRF from the first map to the end of the last, when
    // that is not much more than the maps themselves.
    std::uint64_t from = UINT64_MAX, to = 0, needed = 0;
    for (const Match& m : matches) {
      std::uint32_t start = 0, stop = 0;
      if (!files.Offsets(m.token, start, stop)) continue;
      from = std::min<std::uint64_t>(from, start);
      to = std::max<std::uint64_t>(to, stop);
      needed += stop - start;
    }
    to = std::min(to, files.XrfSize());
    if (to > from && to - from <= 4 * needed + 65536) files.Preload(from, to);
  }
  for (std::size_t m = 0; m < matches.size(); ++m) {
    lists.Read(matches[m].xrefLength, list, matches[m].xrefOffset);
    if (m + 1 < matches.size()) {
      MarkWord(files, matches[m].token, list, result, part);
    } else {
      // The last word's map stays in `work`, as if each had passed through it.
      ClearVerseBitmap(work);
      MarkWord(files, matches[m].token, list, work, part);
      for (std::size_t i = 0; i < kVerseBitmapSize; ++i) result[i] = static_cast<unsigned char>(result[i] | work[i]);
    }
  }
}

void AlphabeticWordRange(std::uint16_t& first, std::uint16_t& last, std::uint16_t& tokenOffset) {
  first = 1;
  last = 0;
  tokenOffset = kFirstWordToken;
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return;
  std::uint16_t f = 0;
  for (;; ++f) {
    if (f >= db->dictionarySize) return;
    ReadWord(f);
    if (platform::IsAsciiLetter(db->wordText[0])) break;
  }
  first = f;
  std::uint8_t found = 0;
  std::uint16_t z = FindWord("zzz", &found);
  // The entry the lookup landed on is the current word.
  std::uint16_t entry = static_cast<std::uint16_t>(z - kFirstWordToken);
  // The entry past the last only closes the last verse list: never a word.
  if (entry < db->dictionarySize && platform::IsAsciiLetter(db->wordText[0])) {
    last = entry;
    return;
  }
  // Step down to the last entry that begins with a letter; entry f is one.
  last = f;
  for (std::uint32_t e = z > kFirstWordToken ? entry : 0; e > f;) {
    --e;
    ReadWord(static_cast<std::uint16_t>(e));
    if (platform::IsAsciiLetter(db->wordText[0])) {
      last = static_cast<std::uint16_t>(e);
      return;
    }
  }
}

int WordSpelling(std::uint16_t entry, std::string& text) {
  text.clear();
  if (currentDatabase == nullptr) return 0;
  ReadWord(entry);
  text.assign(currentDatabase->wordText);
  return 0;
}

std::uint16_t ReadWordVerses(std::uint16_t& count, std::vector<std::uint16_t>& list) {
  list.assign(kVerseListElements, 0);
  if (currentDatabase != nullptr)
    ReadVerseList(kXrefSlot, currentDatabase->xrefLength, list.data(), currentDatabase->xrefOffset);
  count = static_cast<std::uint16_t>(HeldCount(list.data()));
  list[0] = count;
  list.resize(count + 1u);
  return count;
}

int CrossReferenceMap(std::uint16_t verse, VerseBitmap& bitmap) {
  DatabaseRecord* db = currentDatabase;
  int n = CurrentDatabaseNumber();
  if (db == nullptr || n < 0) return 0;
  std::string path;
  SiblingFilePath(kCxrefndxSlot, path, db->directory);
  if (!OpenDatabaseFile(n, kCxrefndxSlot, path)) return 0;
  unsigned char header[4];
  ReadDatabaseFileAt(kCxrefndxSlot, 3, header, 0);
  db->entrySize[kCxrefndxSlot] = header[0] != 0 ? header[1] : 3;
  std::uint32_t offset = 0;
  std::uint16_t length = LocateItem(CrossReferencePosition(verse), kCxrefndxSlot, &offset);
  CloseDatabaseFile(n, kCxrefndxSlot);

  SiblingFilePath(kCxrefSlot, path, db->directory);
  if (!OpenDatabaseFile(n, kCxrefSlot, path)) return 0;
  std::uint16_t* list = ListBuffer().data();
  ReadVerseList(kCxrefSlot, length, list, offset);
  CloseDatabaseFile(n, kCxrefSlot);
  if (list[0] == 0) return -1;
  MarkEveryVerse(bitmap, list);
  return 1;
}

void NumberVerseMap(std::uint16_t number, VerseBitmap& bitmap, std::uint8_t firstSection) {
  ClearVerseBitmap(bitmap);
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr || db->hasXrefndxs == 0) return;
  std::uint32_t offset = 0;
  std::uint16_t length = LocateItem(number, kXrefndxsSlot, &offset);
  std::vector<std::uint16_t> list(kVerseListElements);
  ReadVerseList(kXrefSlot, length, list.data(), offset);
  list[0] = static_cast<std::uint16_t>(HeldCount(list.data()));
  list.resize(list[0] + 1u);
  if (firstSection) {
    KeepRange(list, 1, static_cast<std::uint16_t>(db->secondSectionStart() - 1));
  } else {
    KeepRange(list, db->secondSectionStart(), db->lastVerse());
  }
  MarkEveryVerse(bitmap, list.data());
}

void KeepRange(std::vector<std::uint16_t>& list, std::uint16_t low, std::uint16_t high) {
  if (list.empty()) list.push_back(0);
  std::size_t count = std::min<std::size_t>(list[0] == kListDidNotFit ? kVerseListCapacity : list[0],
                                            list.size() - 1);
  std::size_t kept = 0;
  for (std::size_t i = 1; i <= count; ++i)
    if (list[i] >= low && list[i] <= high) list[++kept] = list[i];
  list[0] = static_cast<std::uint16_t>(kept);
  list.resize(kept + 1);
}

std::uint16_t CrossReferencePosition(std::uint16_t verse) {
  const DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return 0;
  std::uint16_t second = db->secondSectionStart();
  if (verse < second) return static_cast<std::uint16_t>(db->lastVerse() - second + verse + 1);
  return static_cast<std::uint16_t>(verse - second + 1);
}

void SiblingFilePath(int fileNumber, std::string& path, const std::string& directory) {
  path.clear();
  if (fileNumber < 0 || fileNumber >= kFileSlots) return;
  std::string name = databaseFileNames[fileNumber] + 1;
  for (char& c : name)
    if (c == '\\') c = '/';
  std::string parent = platform::DirectoryPart(platform::NativeSeparators(platform::StripTrailingSeparators(directory)));
  path = platform::FindPath(parent.empty() ? name : platform::JoinPath(parent, name));
}

}  // namespace olb
