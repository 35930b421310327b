// Where a database's word index lies and whether it fits: the word file's
// header and length against the run of words tallygen indexes, the verse-map
// file's length against the offsets, and the files' times against the
// database files a build reads.
#include "query/word_index.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "wordindex/start_builder.h"
#include "wordindex/word_index_build.h"

namespace query {

namespace {

constexpr const char* kDefaultName = "SCHOLAR";

// No entry of a word file lies past this: 16-bit tokens, a header and one
// closing length.
constexpr std::uint64_t kLongestWordFile = 2 + 4 * (65536 + 1);

// The files a build reads, whose change makes an index stale.
constexpr int kBuildInputs[] = {olb::kTextSlot, olb::kTextndxSlot, olb::kTokensSlot, olb::kXrefSlot,
                                olb::kXrefndxSlot};

std::string ReadablePath(const std::string& path) {
  std::string found = platform::FindPath(path);
  return platform::IsRegularFile(found) && platform::IsReadable(found) ? found : std::string();
}

// The path the library forms for the verse-map file of a word file.
std::string VerseMapPathOf(const std::string& wdsPath, const std::string& name) {
  std::string dir = platform::DirectoryPart(wdsPath);
  std::string file = name + ".XRF";
  return platform::FindPath(dir.empty() ? file : platform::JoinPath(dir, file));
}

// The word file's bytes, at most as many as a word file can use; false when
// it cannot be read.
bool ReadWordFile(const std::string& path, std::uint64_t& size, std::vector<unsigned char>& bytes) {
  platform::File file = platform::File::Open(path, platform::OpenMode::ReadOnly);
  if (!file.IsOpen() || !file.Size(size)) return false;
  bytes.resize(static_cast<std::size_t>(std::min(size, kLongestWordFile)));
  std::size_t got = 0;
  if (!bytes.empty() && !file.Read(bytes.data(), bytes.size(), got)) return false;
  bytes.resize(got);
  return true;
}

// Reads the raw verse lists of words taken in dictionary order, which lie
// one after the other in XREF.DAT, through a window of the file: one read
// for many lists instead of one each. The bytes a list gets are those
// ReadVerseList reads for it (bytes past the end of the file read as zeros).
class ListWindow {
 public:
  // The `length` bytes at `offset`, valid until the next call.
  const unsigned char* Read(std::uint16_t length, std::uint32_t offset) {
    std::uint64_t end = std::uint64_t{offset} + length;
    if (held_ && offset >= start_ && end <= start_ + kWindow) {
      ++hits_;
      return window_.data() + (offset - start_);
    }
    // Lists scattered over the file would make every window a waste.
    if (loads_ >= 16 && loads_ * 4 > hits_) {
      std::vector<unsigned char>& single = SingleBuffer();
      olb::ReadDatabaseFileAt(olb::kXrefSlot, length, single.data(), offset);
      return single.data();
    }
    olb::ReadDatabaseFileAt(olb::kXrefSlot, kWindow, window_.data(), offset);
    start_ = offset;
    held_ = true;
    ++loads_;
    return window_.data();
  }

 private:
  // A list is at most 65535 bytes: a window read at its offset holds it.
  // A larger window saves few reads and costs its pages in every check.
  static constexpr std::size_t kWindow = std::size_t{1} << 16;
  // The buffers are kept from one check to the next: --list checks one
  // database after another, and fresh pages for each cost more than the
  // reads. Each read fills what it hands out.
  static std::vector<unsigned char>& HeldBuffer(std::vector<unsigned char>& buffer, std::size_t size) {
    if (buffer.size() < size) buffer.resize(size);
    return buffer;
  }
  static std::vector<unsigned char>& WindowBuffer() {
    static std::vector<unsigned char> buffer;
    return HeldBuffer(buffer, kWindow + 1);
  }
  // For lists read one by one.
  static std::vector<unsigned char>& SingleBuffer() {
    static std::vector<unsigned char> buffer;
    return HeldBuffer(buffer, std::size_t{0xFFFF} + 1);
  }
  std::vector<unsigned char>& window_ = WindowBuffer();
  std::uint64_t start_ = 0;
  bool held_ = false;
  std::size_t loads_ = 0;  // windows read
  std::size_t hits_ = 0;   // lists found in the window held
};

// The entry's spelling as the text shows it, for a message.
std::string ShownSpelling(std::uint32_t entry) {
  std::string shown;
  wordindex::WalkEntries(entry, entry + 1, [&](std::uint32_t) {
    const olb::DatabaseRecord& db = *olb::currentDatabase;
    shown.assign(db.wordText, strnlen(db.wordText, olb::kWordTextSize));
    return false;
  });
  return shown;
}

// The run of words tallygen indexes, found as its build finds it (from the
// first entry that begins with a letter to the next that does not, within
// the entries whose tokens fit 16 bits), from the places of the entries,
// which it reads into `entries` (entry s at entries[s]).
wordindex::WordRun FindWordRun(std::vector<olb::WordPlace>& entries) {
  wordindex::WordRun run;
  entries.clear();
  const olb::DatabaseRecord* db = olb::currentDatabase;
  if (db == nullptr) return run;
  constexpr std::uint32_t kEntryLimit = 65536 - olb::kFirstWordToken;
  olb::ReadWordPlaces(0, std::min<std::uint32_t>(db->dictionarySize, kEntryLimit), entries);
  std::uint32_t firstEntry = 0;
  while (firstEntry < entries.size() && !platform::IsAsciiLetter(entries[firstEntry].firstCharacter)) ++firstEntry;
  if (firstEntry >= entries.size()) return run;
  std::uint32_t last = firstEntry + 1;
  while (last < entries.size() && platform::IsAsciiLetter(entries[last].firstCharacter)) ++last;
  run.found = true;
  run.firstToken = static_cast<std::uint16_t>(firstEntry + olb::kFirstWordToken);
  run.words = last - firstEntry;
  return run;
}

// Each word's map is half a byte per verse of its list: a word file made
// for another database of as many words gives other lengths. Only the
// lists' counts matter, which their raw bytes give without expanding them.
void CheckMapLengths(WordIndex& index, const wordindex::WordRun& run, const std::vector<olb::WordPlace>& entries,
                     const std::vector<unsigned char>& bytes) {
  ListWindow lists;
  std::size_t wrong = 0;
  std::string first;
  const std::uint32_t firstEntry = run.firstToken - std::uint32_t{olb::kFirstWordToken};
  // Entries 2 + 4k and the one after it must be in the bytes held.
  const std::uint32_t words = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(run.words, bytes.size() >= 10 ? (bytes.size() - 6) / 4 : 0));
  for (std::uint32_t k = 0; k < words && firstEntry + k < entries.size(); ++k) {
    const olb::WordPlace& word = entries[firstEntry + k];
    std::uint16_t count =
        word.xrefLength == 0 ? 0 : olb::VerseListCount(word.xrefLength, lists.Read(word.xrefLength, word.xrefOffset));
    if (count == olb::kListDidNotFit) continue;  // tallygen indexes no such database
    std::uint64_t need = (std::uint64_t{count} + 1) / 2;
    std::uint32_t start = platform::LoadU32(bytes.data() + 2 + 4 * k);
    std::uint32_t end = platform::LoadU32(bytes.data() + 2 + 4 * (k + 1));
    if (end >= start && end - start == need) continue;
    if (wrong++ == 0) {
      first = "the map of '" + ShownSpelling(firstEntry + k) + "' is " +
              (end >= start ? std::to_string(end - start) : std::string("less than no")) + " bytes where its " +
              std::to_string(count) + " verses need " + std::to_string(need);
    }
  }
  if (wrong == 0) return;
  if (wrong > 1) first += " (and " + std::to_string(wrong - 1) + " more maps of the wrong length)";
  index.problems.push_back(first);
}

// The problems of the word file's content against the run tallygen writes.
void CheckWordFile(WordIndex& index, std::uint64_t size, const std::vector<unsigned char>& bytes) {
  if (size == 0) {
    index.problems.push_back("it is empty");
    return;
  }
  if (size < 6 || bytes.size() < 2) {
    index.problems.push_back("it is only " + std::to_string(size) + " bytes long");
    return;
  }
  // Kept from one check to the next, as the list windows are.
  static std::vector<olb::WordPlace> entries;
  wordindex::WordRun run = FindWordRun(entries);
  if (!run.found) {
    index.problems.push_back("tallygen makes no word index for this database (no word begins with a letter)");
    return;
  }
  std::uint16_t firstToken = platform::LoadU16(bytes.data());
  if (firstToken != run.firstToken) {
    index.problems.push_back("its first token is " + std::to_string(firstToken) + " where tallygen writes " +
                             std::to_string(run.firstToken));
  }
  std::uint64_t expected = 2 + 4 * (std::uint64_t{run.words} + 1);
  if (size == expected && firstToken == run.firstToken) CheckMapLengths(index, run, entries, bytes);
  if (size != expected) {
    if ((size - 2) % 4 == 0) {
      index.problems.push_back("it holds " + std::to_string((size - 2) / 4 - 1) + " words where tallygen writes " +
                               std::to_string(run.words));
    } else {
      index.problems.push_back("it is " + std::to_string(size) + " bytes long where tallygen writes " +
                               std::to_string(expected) + " (" + std::to_string(run.words) + " words)");
    }
  }
}

// The verse-map file must hold every map the word file points to.
void CheckVerseMapFile(WordIndex& index, const std::vector<unsigned char>& bytes) {
  std::string xrfName = platform::FileNamePart(index.xrfPath);
  if (ReadablePath(index.xrfPath).empty()) {
    index.problems.push_back("there is no readable " + xrfName + " beside it");
    return;
  }
  std::uint64_t furthest = 0;
  for (std::size_t at = 2; at + 4 <= bytes.size(); at += 4) {
    furthest = std::max<std::uint64_t>(furthest, platform::LoadU32(bytes.data() + at));
  }
  std::int64_t xrfSize = platform::FileSize(index.xrfPath);
  if (xrfSize < 0 || static_cast<std::uint64_t>(xrfSize) < furthest) {
    index.problems.push_back(xrfName + " is " + std::to_string(xrfSize < 0 ? 0 : xrfSize) +
                             " bytes long, shorter than the " + std::to_string(furthest) +
                             " its maps need");
  }
}

// The status of the database files the checks hold the index against, each
// looked at once: the files a build reads and VERSION.DAT.
struct DatabaseStamps {
  std::string paths[olb::kVersionSlot + 1];
  platform::FileStamp stamps[olb::kVersionSlot + 1];
};

DatabaseStamps StampsOf(const std::string& databaseDir) {
  DatabaseStamps files;
  for (int slot = olb::kTextSlot; slot <= olb::kVersionSlot; ++slot) {
    if (slot == olb::kXrefndxsSlot) continue;  // no check looks at it
    files.paths[slot] = olb::DatabaseFilePath(databaseDir, slot);
    files.stamps[slot] = platform::StampOf(files.paths[slot]);
  }
  return files;
}

// Either file older than the newest database file a build reads.
void CheckTimes(WordIndex& index, const DatabaseStamps& files) {
  std::int64_t newest = 0;
  std::string newestName;
  for (int slot : kBuildInputs) {
    const platform::FileStamp& stamp = files.stamps[slot];
    if (stamp.known && (newestName.empty() || stamp.modified > newest)) {
      newest = stamp.modified;
      newestName = platform::FileNamePart(files.paths[slot]);
    }
  }
  if (newestName.empty()) return;
  for (const std::string& path : {index.wdsPath, index.xrfPath}) {
    std::optional<std::int64_t> time = platform::ModificationTime(path);
    if (!time || *time >= newest - kCopySlackSeconds) continue;
    std::string who = path == index.wdsPath ? std::string("it") : platform::FileNamePart(path);
    index.problems.push_back(who + " is older than " + newestName);
  }
}

// What the verdict on a word file's content was made from: its bytes, and
// the files of the database it was held against (the dictionary, the verse
// lists and the parameters), each by its size and time.
struct ContentKey {
  std::string databaseDir;
  std::vector<std::int64_t> stamps;
  std::uint64_t size = 0;
  std::vector<unsigned char> bytes;
  bool operator==(const ContentKey& other) const {
    return databaseDir == other.databaseDir && stamps == other.stamps && size == other.size && bytes == other.bytes;
  }
};

ContentKey KeyOf(const std::string& databaseDir, const DatabaseStamps& files, std::uint64_t size,
                 const std::vector<unsigned char>& bytes) {
  ContentKey key;
  key.databaseDir = databaseDir;
  for (int slot : {olb::kTokensSlot, olb::kXrefSlot, olb::kXrefndxSlot, olb::kVersionSlot}) {
    key.stamps.push_back(files.stamps[slot].size);
    key.stamps.push_back(files.stamps[slot].modified);
  }
  key.size = size;
  key.bytes = bytes;
  return key;
}

// The content checks read the whole dictionary and every verse list. A
// process that runs many commands on one database (a program linking the
// commands, the tests) would walk them again for each: the last verdict is
// kept with its key and reused while nothing it was made from changed.
void CheckWordFileOnce(WordIndex& index, const std::string& databaseDir, const DatabaseStamps& files,
                       std::uint64_t size, const std::vector<unsigned char>& bytes) {
  static ContentKey lastKey;
  static std::vector<std::string> lastProblems;
  static bool held = false;
  ContentKey key = KeyOf(databaseDir, files, size, bytes);
  if (held && key == lastKey) {
    index.problems.insert(index.problems.end(), lastProblems.begin(), lastProblems.end());
    return;
  }
  std::size_t before = index.problems.size();
  // The checks read every dictionary entry: from memory, unless the caller
  // holds the caches already.
  olb::DatabaseRecord* db = olb::currentDatabase;
  bool cachedHere = db != nullptr && db->cacheState[olb::kTokensSlot] == 0;
  if (cachedHere) olb::LoadIndexCaches(1);
  CheckWordFile(index, size, bytes);
  if (cachedHere) olb::LoadIndexCaches(0);
  lastKey = std::move(key);
  lastProblems.assign(index.problems.begin() + static_cast<std::ptrdiff_t>(before), index.problems.end());
  held = true;
}

}  // namespace

WordIndex FindWordIndex(const std::string& databaseDir, const std::string& supplementalDir) {
  WordIndex index;
  std::string ownName = wordindex::OutputName(databaseDir);
  index.namesTried.push_back(std::string(kDefaultName) + ".WDS");
  if (ownName != kDefaultName) index.namesTried.push_back(ownName + ".WDS");
  struct Place {
    std::string dir;
    bool supplemental;
  };
  std::vector<Place> places = {{databaseDir, false}};
  if (!supplementalDir.empty()) places.push_back({supplementalDir, true});
  for (const Place& place : places) {
    for (const std::string& name : {std::string(kDefaultName), ownName}) {
      if (!index.wdsPath.empty()) break;
      std::string found = ReadablePath(platform::JoinPath(place.dir, name + ".WDS"));
      if (found.empty()) continue;
      index.wdsPath = found;
      index.name = name;
      index.directory = place.dir;
      index.inSupplementalDir = place.supplemental;
      index.xrfPath = VerseMapPathOf(found, name);
    }
  }
  if (index.wdsPath.empty()) return index;

  const DatabaseStamps files = StampsOf(databaseDir);
  std::uint64_t size = 0;
  std::vector<unsigned char> bytes;
  if (!ReadWordFile(index.wdsPath, size, bytes)) {
    index.problems.push_back("it cannot be read");
  } else {
    CheckWordFileOnce(index, databaseDir, files, size, bytes);
    CheckVerseMapFile(index, bytes);
  }
  CheckTimes(index, files);
  index.state = index.problems.empty() ? WordIndexState::kFits : WordIndexState::kDoesNotFit;
  return index;
}

void UseWordIndex(const WordIndex& index, const std::string& supplementalDir) {
  olb::supplementalName = index.state == WordIndexState::kNone ? std::string(kDefaultName) : index.name;
  std::string dir = index.inSupplementalDir ? index.directory : supplementalDir;
  olb::supplementalDir = dir;
  if (!dir.empty() && !platform::IsSeparator(dir.back())) olb::supplementalDir += '/';
}

std::string WordIndexNote(const WordIndex& index, const std::string& databaseDir,
                          const std::string& supplementalDir) {
  if (index.state == WordIndexState::kFits) return std::string();
  if (index.state == WordIndexState::kNone) {
    std::string names;
    for (std::size_t i = 0; i < index.namesTried.size(); ++i) names += (i > 0 ? " or " : "") + index.namesTried[i];
    return "no " + names + " in " + databaseDir + (supplementalDir.empty() ? std::string() : " or " + supplementalDir) +
           " (run tallygen to make the word index)";
  }
  std::string why;
  for (std::size_t i = 0; i < index.problems.size(); ++i) why += (i > 0 ? "; " : "") + index.problems[i];
  return "the word index " + index.wdsPath + " does not fit this database: " + why +
         " (run tallygen to make it anew)";
}

}  // namespace query
