// The database check. Each file is read through the library, as a command
// would read it, and its results are held against what the other files say:
// the index files against the lengths of their data files, the verse lists
// against the verse text, the dictionary against its own order.
#include "query/check.h"

#include <algorithm>
#include <cstring>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "query/versification.h"
#include "query/word_index.h"

namespace query {

namespace {

// Problems of one kind shown one by one before the rest are summed up.
constexpr std::size_t kShownPerKind = 10;

// Both numbers must match before a verse is given a book and chapter, because in a database
// divided otherwise the same verse number would carry a wrong reference.
bool IsCanon(const olb::DatabaseRecord& db) {
  return db.lastVerse() == kCanonVerses && db.secondSectionStart() == kCanonSecondSection;
}

// "verse 5 (Genesis 1:5)", the reference only for the canon.
std::string VerseName(std::uint16_t verse) {
  std::string text = "verse " + std::to_string(verse);
  if (IsCanon(*olb::currentDatabase) && verse >= 1 && verse <= kCanonVerses) text += " (" + ReferenceText(verse) + ")";
  return text;
}

// Callers treat a negative result as a size that is not known and skip the comparison, so each of
// them tests the sign before converting to unsigned.
std::int64_t SizeOfSlot(const std::string& dir, int slot) {
  return platform::FileSize(olb::DatabaseFilePath(dir, slot));
}

// Collects the problems; those of one kind beyond kShownPerKind are
// counted, and Close() sums them up.
class Problems {
 public:
  // The kind only groups and counts, and the line is what gets shown. The count goes on rising
  // after the tenth line, since Close works out the remainder from it.
  void Add(const std::string& kind, const std::string& line) {
    std::size_t& seen = seen_[Slot(kind)].second;
    if (++seen <= kShownPerKind) lines_.push_back(line);
  }
  // The summary line of a kind: "... and N more <what>".
  void Close(const std::string& kind, const std::string& what) {
    // After 13 problems of a kind, 10 lines stand and this adds "and 3 more". It belongs after the
    // last Add of that kind, because the count is read only here; ten or fewer add nothing.
    std::size_t seen = seen_[Slot(kind)].second;
    if (seen > kShownPerKind) lines_.push_back("and " + std::to_string(seen - kShownPerKind) + " more " + what);
  }
  std::vector<std::string>& Lines() { return lines_; }

 private:
  // Returns an index rather than a reference, and appends an unseen kind with a count of 0.
  // Callers index seen_ after this returns, so an append that moves the elements does no harm.
  std::size_t Slot(const std::string& kind) {
    for (std::size_t i = 0; i < seen_.size(); ++i)
      if (seen_[i].first == kind) return i;
    seen_.push_back({kind, 0});
    return seen_.size() - 1;
  }
  std::vector<std::pair<std::string, std::size_t>> seen_;
  std::vector<std::string> lines_;
};

// A block index must hold the blocks its items are read from: the header
// block and one block of 32 items for each started 32.
void CheckIndexLength(Problems& problems, const std::string& dir, int slot, std::uint32_t items, const char* what) {
  std::uint16_t size = olb::currentDatabase->entrySize[slot];
  // For 33 items the division gives 2 blocks and the header makes 3, so entries of 35 bytes need
  // 105 bytes. No items still need the header block.
  std::uint64_t needed = std::uint64_t{size} * ((items + 31) / 32 + 1);
  std::int64_t have = SizeOfSlot(dir, slot);
  if (have >= 0 && static_cast<std::uint64_t>(have) < needed) {
    std::string name = platform::FileNamePart(olb::DatabaseFilePath(dir, slot));
    problems.Add(name, name + " is " + std::to_string(have) + " bytes long, shorter than the " +
                           std::to_string(needed) + " its index of " + std::to_string(items) + " " + what +
                           " needs");
  }
}

// Runs of consecutive verses, for one line per run.
class VerseRuns {
 public:
  // Verses must come in ascending order, each at most once: 5, 6, 7, 9 give the runs 5 to 7 and 9
  // to 9, while a repeated 7 would open a run of its own.
  void Add(std::uint16_t verse) {
    if (!runs_.empty() && runs_.back().second + 1u == verse) {
      runs_.back().second = verse;
    } else {
      runs_.push_back({verse, verse});
    }
  }
  const std::vector<std::pair<std::uint16_t, std::uint16_t>>& Runs() const { return runs_; }

 private:
  std::vector<std::pair<std::uint16_t, std::uint16_t>> runs_;
};

std::string RunName(const std::pair<std::uint16_t, std::uint16_t>& run) {
  if (run.first == run.second) return VerseName(run.first);
  return VerseName(run.first) + " to " + VerseName(run.second) + " (" + std::to_string(run.second - run.first + 1) +
         " verses)";
}

// The tokens of every verse, sorted, for the test of the verse lists; and
// the verses whose bytes run past TEXT.DAT.
void CheckVerses(Problems& problems, const std::string& dir, std::vector<std::vector<std::uint16_t>>& tokens) {
  olb::DatabaseRecord& db = *olb::currentDatabase;
  const std::uint16_t last = db.lastVerse();
  std::int64_t textSize = SizeOfSlot(dir, olb::kTextSlot);
  // Indexed by verse number, so element 0 stays empty and the largest valid index is last.
  // CheckDictionary relies on this size when it looks a verse up.
  tokens.assign(std::size_t{last} + 1, {});
  VerseRuns pastEnd;
  VerseRuns foreign;
  // Word tokens run from kFirstWordToken up to, but not including, wordsEnd. Tokens between there
  // and the first number token belong to neither group and are reported as foreign; a database
  // that gives no first number token gets the default.
  std::uint32_t wordsEnd = olb::kFirstWordToken + std::uint32_t{db.dictionarySize};
  std::uint16_t numbers = db.firstNumberToken() != 0 ? db.firstNumberToken() : olb::kDefaultFirstNumberToken;
  std::vector<unsigned char> bytes;
  for (std::uint32_t v = 1; v <= last; ++v) {
    auto verse = static_cast<std::uint16_t>(v);
    std::uint32_t offset = 0;
    std::uint16_t length = olb::LocateItem(verse, olb::kTextndxSlot, &offset);
    // The sum is made in 64 bits, so a large offset cannot wrap round and seem to lie inside the
    // file. A verse that ends exactly at the file's end is not reported.
    if (textSize >= 0 && std::uint64_t{offset} + length > static_cast<std::uint64_t>(textSize)) pastEnd.Add(verse);
    olb::ReadVerseBytes(verse, bytes);
    std::vector<std::uint16_t>& list = tokens[v];
    olb::DecodeTokens(bytes.data(), bytes.size(), db.wideTokens() != 0, list);
    // CheckDictionary searches these lists with binary_search, which needs them sorted. Dropping
    // repeats keeps one entry per token, however often a verse uses the word.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    for (std::uint16_t t : list) {
      if (t >= olb::kFirstWordToken && t >= wordsEnd && t < numbers) {
        foreign.Add(verse);
        // One foreign token is enough, and stopping here also keeps the verse from being added to
        // the runs twice.
        break;
      }
    }
  }
  for (const auto& run : pastEnd.Runs()) {
    problems.Add("past TEXT.DAT", RunName(run) + ": the text runs past the end of TEXT.DAT (" +
                                      std::to_string(textSize) + " bytes)");
  }
  problems.Close("past TEXT.DAT", "runs of verses past the end of TEXT.DAT");
  for (const auto& run : foreign.Runs()) {
    problems.Add("foreign token", RunName(run) + ": the text holds a word token beyond the dictionary's " +
                                      std::to_string(db.dictionarySize) + " words");
  }
  problems.Close("foreign token", "runs of verses with word tokens beyond the dictionary");
}

// The end, in TOKENS.DAT, of the characters the current word's spelling
// is made of (ReadWord just read entry `entry`).
std::uint64_t SpellingEnd(std::uint16_t entry) {
  olb::DatabaseRecord& db = *olb::currentDatabase;
  std::uint16_t size = db.entrySize[olb::kXrefndxSlot];
  if (db.spellingBlockSize == 0) {
    // The length may be negative in the record; only its size counts for the end of the spelling.
    int length = db.spellingLength < 0 ? -db.spellingLength : db.spellingLength;
    return std::uint64_t{db.tokensOffset} + static_cast<std::uint64_t>(length);
  }
  unsigned char block[olb::kBlockBufferSize] = {};
  std::uint64_t used = 0;
  if (size == 7) {
    // With entries of 7 bytes the entry is read directly, by its number from 0, and the low five
    // bits of its byte 3 give the characters used.
    olb::ReadDatabaseFileAt(olb::kXrefndxSlot, 7, block, 7u * entry);
    used = block[3] & 31u;
  } else {
    // Index blocks count items from 1 and hold 32 of them, so the characters used are the sum of
    // the low five bits up to this item. Entry 33 is item 34, at position 33 & 31 = 1 in its
    // block, so bytes 3 and 4 are added.
    auto item = static_cast<std::uint16_t>(entry + 1);
    olb::ReadIndexBlock(olb::kXrefndxSlot, item, block, size);
    for (unsigned w = 0; w <= ((item - 1u) & 31u); ++w) used += block[3 + w] & 31u;
  }
  // The sum is capped at the block size, so the end returned never lies past the spelling block
  // that starts at tokensOffset.
  return std::uint64_t{db.tokensOffset} + std::min<std::uint64_t>(used, db.spellingBlockSize);
}

// Every dictionary entry: its spelling, its place in the order, its verse
// list and the verses that list names.
void CheckDictionary(Problems& problems, const std::string& dir,
                     const std::vector<std::vector<std::uint16_t>>& tokens) {
  olb::DatabaseRecord& db = *olb::currentDatabase;
  const std::uint16_t last = db.lastVerse();
  std::int64_t tokensSize = SizeOfSlot(dir, olb::kTokensSlot);
  std::int64_t xrefSize = SizeOfSlot(dir, olb::kXrefSlot);
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  char previous[olb::kWordTextSize] = {};
  for (std::uint32_t e = 0; e < db.dictionarySize; ++e) {
    auto entry = static_cast<std::uint16_t>(e);
    auto token = static_cast<std::uint16_t>(e + olb::kFirstWordToken);
    // Makes this the current word. Its spelling, the offsets SpellingEnd uses and the place of its
    // verse list are all taken from the database record afterwards, so no other word may be read
    // before the list has been.
    olb::ReadWord(entry);
    std::string word(db.wordText, strnlen(db.wordText, olb::kWordTextSize));
    std::string named = "'" + word + "' (entry " + std::to_string(e) + ")";
    if (tokensSize >= 0 && SpellingEnd(entry) > static_cast<std::uint64_t>(tokensSize)) {
      problems.Add("spelling", "the spelling of " + named + " runs past the end of TOKENS.DAT");
    } else if (word.empty()) {
      problems.Add("spelling", "entry " + std::to_string(e) + " of the dictionary has no spelling");
    }
    // The lookup by spelling is a binary search: it needs every entry above
    // the one before it.
    if (e > 0 && std::strcmp(previous, db.wordText) >= 0) {
      problems.Add("order", "the dictionary is out of order: " + named + " follows '" + previous + "'");
    }
    std::memcpy(previous, db.wordText, sizeof previous);
    if (xrefSize >= 0 && std::uint64_t{db.xrefOffset} + db.xrefLength > static_cast<std::uint64_t>(xrefSize)) {
      problems.Add("list", "the verse list of " + named + " runs past the end of XREF.DAT");
      continue;
    }
    olb::ReadVerseList(olb::kXrefSlot, db.xrefLength, list.data(), db.xrefOffset);
    // Element 0 is either this marker or the number of verses, which follow from element 1. The
    // marker must be ruled out first, or it would be taken as a count.
    if (list[0] == olb::kListDidNotFit) {
      problems.Add("list", "the verse list of " + named + " holds more than 32000 verses");
      continue;
    }
    for (std::size_t i = 1; i <= list[0]; ++i) {
      std::uint16_t v = list[i];
      // This test has to stay ahead of the search below, since tokens has elements only up to last
      // and a larger verse would index past its end. The first bad verse ends the loop, so a word
      // gives at most one such line.
      if (v < 1 || v > last) {
        problems.Add("list", "the verse list of " + named + " names verse " + std::to_string(v) +
                                 ", which the database does not have");
        break;
      }
      if (!std::binary_search(tokens[v].begin(), tokens[v].end(), token)) {
        problems.Add("text", "the verse list of " + named + " names " + VerseName(v) +
                                 ", whose text does not hold the word");
        break;
      }
    }
  }
  problems.Close("spelling", "entries whose spellings run past TOKENS.DAT or are empty");
  problems.Close("order", "entries out of order");
  problems.Close("list", "verse lists that do not hold");
  problems.Close("text", "words whose verse lists name verses without them");
}

// The numbered lists of XREFNDXS.DAT must lie inside XREF.DAT.
void CheckNumberedLists(Problems& problems, const std::string& dir) {
  olb::DatabaseRecord& db = *olb::currentDatabase;
  if (!db.hasXrefndxs) return;
  std::int64_t indexSize = SizeOfSlot(dir, olb::kXrefndxsSlot);
  std::int64_t xrefSize = SizeOfSlot(dir, olb::kXrefSlot);
  std::uint16_t size = db.entrySize[olb::kXrefndxsSlot];
  // Without both sizes there is nothing to compare, and an entry size of 0 would divide by zero
  // below.
  if (indexSize < 0 || xrefSize < 0 || size == 0) return;
  std::uint64_t blocks = static_cast<std::uint64_t>(indexSize) / size;
  // One block is the header and each other block holds 32 items: 350 bytes with entries of 35 make
  // 10 blocks and 288 items. The cap is there because item numbers passed to LocateItem are 16
  // bits wide.
  std::uint64_t items = blocks > 1 ? std::min<std::uint64_t>((blocks - 1) * 32, 65535) : 0;
  for (std::uint64_t n = 1; n <= items; ++n) {
    std::uint32_t offset = 0;
    std::uint16_t length = olb::LocateItem(static_cast<std::uint16_t>(n), olb::kXrefndxsSlot, &offset);
    // A length of 0 is a list with nothing in it, so its offset is not judged.
    if (length != 0 && std::uint64_t{offset} + length > static_cast<std::uint64_t>(xrefSize)) {
      problems.Add("numbered", "numbered list " + std::to_string(n) + " of XREFNDXS.DAT runs past the end of XREF.DAT");
    }
  }
  problems.Close("numbered", "numbered lists past the end of XREF.DAT");
}

// The CXREF files beside the database, when both are there: every verse's
// list inside CXREF.DAT, naming verses the database has.
void CheckCrossReferences(Problems& problems, const std::string& dir) {
  olb::DatabaseRecord& db = *olb::currentDatabase;
  int n = olb::CurrentDatabaseNumber();
  std::string indexPath, dataPath;
  olb::SiblingFilePath(olb::kCxrefndxSlot, indexPath, dir);
  olb::SiblingFilePath(olb::kCxrefSlot, dataPath, dir);
  // These files are optional, so the absence of either one ends the check without a problem.
  if (!platform::IsRegularFile(indexPath) || !platform::IsRegularFile(dataPath)) return;
  std::int64_t indexSize = platform::FileSize(indexPath);
  std::int64_t dataSize = platform::FileSize(dataPath);
  if (!olb::OpenDatabaseFile(n, olb::kCxrefndxSlot, indexPath)) {
    problems.Add("cxref", indexPath + " cannot be read");
    return;
  }
  if (!olb::OpenDatabaseFile(n, olb::kCxrefSlot, dataPath)) {
    // The index file is already open at this point and must be closed before returning. The normal
    // way out closes both files after the loop.
    olb::CloseDatabaseFile(n, olb::kCxrefndxSlot);
    problems.Add("cxref", dataPath + " cannot be read");
    return;
  }
  unsigned char header[4] = {};
  olb::ReadDatabaseFileAt(olb::kCxrefndxSlot, 3, header, 0);
  // The entry size is the header's second byte when the first is not zero, and 3 otherwise. It is
  // stored in the database record before LocateItem is called for this slot.
  std::uint16_t size = header[0] != 0 ? header[1] : 3;
  db.entrySize[olb::kCxrefndxSlot] = size;
  const std::uint16_t last = db.lastVerse();
  std::uint64_t needed = std::uint64_t{size} * ((last + 31u) / 32u + 1);
  if (indexSize >= 0 && static_cast<std::uint64_t>(indexSize) < needed) {
    problems.Add("cxref", indexPath + " is " + std::to_string(indexSize) + " bytes long, shorter than the " +
                              std::to_string(needed) + " its index of " + std::to_string(last) + " verses needs");
  }
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  for (std::uint32_t v = 1; v <= last; ++v) {
    auto verse = static_cast<std::uint16_t>(v);
    std::uint32_t offset = 0;
    std::uint16_t length = olb::LocateItem(olb::CrossReferencePosition(verse), olb::kCxrefndxSlot, &offset);
    if (dataSize >= 0 && std::uint64_t{offset} + length > static_cast<std::uint64_t>(dataSize)) {
      problems.Add("cxref", "the cross references of " + VerseName(verse) + " run past the end of " + dataPath);
      continue;
    }
    olb::ReadVerseList(olb::kCxrefSlot, length, list.data(), offset);
    // When the list did not fit, element 0 is no count, so the verses up to the buffer's capacity
    // are looked at instead. Unlike in CheckDictionary, such a list is not a problem in itself.
    std::size_t count = list[0] == olb::kListDidNotFit ? olb::kVerseListCapacity : list[0];
    for (std::size_t i = 1; i <= count; ++i) {
      if (list[i] < 1 || list[i] > last) {
        problems.Add("cxref", "the cross references of " + VerseName(verse) + " name verse " +
                                  std::to_string(list[i]) + ", which the database does not have");
        break;
      }
    }
  }
  olb::CloseDatabaseFile(n, olb::kCxrefSlot);
  olb::CloseDatabaseFile(n, olb::kCxrefndxSlot);
  problems.Close("cxref", "cross-reference problems");
}

bool UsablePartSize(unsigned size) { return size == 35 || size == 51 || size == 67; }

// The first bytes of a file, fewer when it is shorter.
std::vector<unsigned char> HeadOf(const std::string& path, std::size_t n) {
  std::vector<unsigned char> head(n, 0);
  platform::File file = platform::File::Open(path, platform::OpenMode::ReadOnly);
  std::size_t got = 0;
  // A file that cannot be opened or read gives an empty result. CheckHeaders judges a header only
  // when it got the full length asked for, so it stays silent about such files.
  if (!file.IsOpen() || !file.Read(head.data(), n, got)) got = 0;
  head.resize(got);
  return head;
}

// What the index headers give that OpenDatabase refuses.
void CheckHeaders(std::vector<std::string>& problems, const std::string& dir) {
  std::vector<unsigned char> head = HeadOf(olb::DatabaseFilePath(dir, olb::kTextndxSlot), 3);
  if (head.size() == 3) {
    unsigned size = head[0] != 0 ? head[1] : 3;
    if (!UsablePartSize(size)) {
      problems.push_back("TEXTNDX.DAT's header gives entries of " + std::to_string(size) +
                         " bytes, where an index has 35, 51 or 67");
    }
  }
  head = HeadOf(olb::DatabaseFilePath(dir, olb::kXrefndxSlot), 7);
  if (head.size() == 7) {
    unsigned size = unsigned{head[1]} + head[2];
    // The test for less than 35 comes first because the subtraction is unsigned and would wrap. A
    // size of 86 leaves 51, which is usable; 80 leaves 45 and is reported.
    if (size != 7 && (size < 35 || !UsablePartSize(size - 35))) {
      problems.push_back("XREFNDX.DAT's header gives entries of " + std::to_string(size) +
                         " bytes, where a dictionary index has 7, 70, 86 or 102");
    }
    // Only a first byte of 2 gives a spelling block size, stored as half its bytes: a stored 300
    // means 600 bytes, over the limit. Other headers give 0, which passes.
    unsigned block = head[0] == 2 ? 2u * platform::LoadU16(head.data() + 5) : 0;
    if (block > olb::kSpellingBlockBufferSize) {
      problems.push_back("XREFNDX.DAT's header gives spelling blocks of " + std::to_string(block) +
                         " bytes, more than the 512 a block may have");
    }
  }
}

}  // namespace

std::vector<std::string> WhyDatabaseDoesNotOpen(const std::string& databaseDir) {
  std::vector<std::string> problems;
  if (!platform::IsDirectory(databaseDir)) return {databaseDir + " is not a directory"};
  const int required[] = {olb::kTextSlot,    olb::kTextndxSlot, olb::kTokensSlot, olb::kXrefSlot,
                          olb::kXrefndxSlot, olb::kVersionSlot, olb::kIdSlot};
  // Cleared when either index file is missing, unreadable or empty, so that CheckHeaders does not
  // judge headers that are not there. Trouble with the other files leaves the header check on.
  bool headersReadable = true;
  for (int slot : required) {
    std::string path = olb::DatabaseFilePath(databaseDir, slot);
    std::string name = platform::FileNamePart(path);
    if (!platform::IsRegularFile(path)) {
      problems.push_back(name + " is missing");
    } else if (!platform::IsReadable(path)) {
      problems.push_back(name + " cannot be read");
    } else if (platform::FileSize(path) == 0) {
      problems.push_back(name + " is empty");
    } else {
      // Skips the flag below, which is meant for files that have just been reported.
      continue;
    }
    if (slot == olb::kTextndxSlot || slot == olb::kXrefndxSlot) headersReadable = false;
  }
  if (headersReadable) CheckHeaders(problems, databaseDir);
  if (problems.empty()) problems.push_back("the database does not open, for no reason found in its files");
  return problems;
}

bool TextFileSize(std::uint64_t* size) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  if (db == nullptr || !db->fileHandle[olb::kTextSlot].IsOpen()) return false;
  return db->fileHandle[olb::kTextSlot].Size(*size).Ok();
}

bool VerseLiesPastText(std::uint16_t verse, std::uint64_t textSize) {
  std::uint32_t offset = 0;
  std::uint16_t length = olb::LocateItem(verse, olb::kTextndxSlot, &offset);
  // A verse at offset 90 with 10 bytes fits a file of 100, and one with 11 does not. The 64-bit
  // sum cannot wrap.
  return std::uint64_t{offset} + length > textSize;
}

bool VerseLiesPastText(std::uint16_t verse) {
  std::uint64_t size = 0;
  // False also stands for a size that cannot be told, so a caller that must tell the two apart has
  // to call TextFileSize itself.
  if (!TextFileSize(&size)) return false;
  return VerseLiesPastText(verse, size);
}

std::vector<std::string> CheckDatabase(const std::string& databaseDir, const std::string& supplementalDir) {
  Problems problems;
  olb::DatabaseRecord* db = olb::currentDatabase;
  if (db == nullptr || !db->filesOpen) return {"the files of the database cannot be opened"};
  if (db->lastVerse() == 0) problems.Add("version", "VERSION.DAT gives no last verse");
  // Turned on for the many lookups that follow and turned off again after the last file check. The
  // early returns stand before this line; one added further down would have to turn the caches off
  // as well.
  olb::LoadIndexCaches(1);
  int number = olb::CurrentDatabaseNumber();
  // The number indexes textndxSizes, so a negative one, meaning no current number, must not get
  // that far.
  if (number >= 0) olb::LoadFileCache(olb::kTextndxSlot, olb::textndxSizes[number]);

  CheckIndexLength(problems, databaseDir, olb::kTextndxSlot, db->lastVerse(), "verses");
  // Entries of 7 bytes stand one to a word instead of 32 to a block, so CheckIndexLength's sum
  // does not apply: 1000 words need 7 * 1001 = 7007 bytes.
  if (db->entrySize[olb::kXrefndxSlot] != 7) {
    CheckIndexLength(problems, databaseDir, olb::kXrefndxSlot, db->dictionarySize, "words");
  } else {
    // Fixed entries of 7 bytes, and one more that closes the last list.
    std::uint64_t needed = 7u * (std::uint64_t{db->dictionarySize} + 1);
    std::int64_t have = SizeOfSlot(databaseDir, olb::kXrefndxSlot);
    if (have >= 0 && static_cast<std::uint64_t>(have) < needed) {
      problems.Add("XREFNDX.DAT", "XREFNDX.DAT is " + std::to_string(have) + " bytes long, shorter than the " +
                                      std::to_string(needed) + " its " + std::to_string(db->dictionarySize) +
                                      " words need");
    }
  }
  std::vector<std::vector<std::uint16_t>> tokens;
  // Must run before CheckDictionary, which looks up each listed verse in the tokens gathered here.
  CheckVerses(problems, databaseDir, tokens);
  CheckDictionary(problems, databaseDir, tokens);
  CheckNumberedLists(problems, databaseDir);
  CheckCrossReferences(problems, databaseDir);
  olb::LoadIndexCaches(0);

  WordIndex index = FindWordIndex(databaseDir, supplementalDir);
  // Only an index that does not fit the database is a problem; any other state, such as none being
  // found, adds no line.
  if (index.state == WordIndexState::kDoesNotFit) {
    problems.Add("word index", WordIndexNote(index, databaseDir, supplementalDir));
  }
  return problems.Lines();
}

}  // namespace query
