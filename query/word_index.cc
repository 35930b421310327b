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

// No list of XREF.DAT lies past this: three-byte offsets and 16-bit lengths.
constexpr std::uint64_t kLongestListFile = (std::uint64_t{1} << 24) + 65536;

// A file's bytes, at most `limit` of them; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::uint64_t& size,
                   std::vector<unsigned char>& bytes) {
  platform::File file = platform::File::Open(path, platform::OpenMode::ReadOnly);
  if (!file.IsOpen() || !file.Size(size)) return false;
  bytes.resize(static_cast<std::size_t>(std::min(size, limit)));
  std::size_t got = 0;
  if (!bytes.empty() && !file.Read(bytes.data(), bytes.size(), got)) return false;
  bytes.resize(got);
  return true;
}

// Each word's map is half a byte per verse of its list: a word file made
// for another database of as many words gives other lengths.
void CheckMapLengths(WordIndex& index, const wordindex::WordRun& run, const std::vector<unsigned char>& bytes) {
  olb::DatabaseRecord& db = *olb::currentDatabase;
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  // XREF.DAT is read once: a read of each word's list from the disk would
  // cost two system calls a word, most of the time of every search.
  std::vector<unsigned char> lists;
  std::uint64_t listsSize = 0;
  if (!ReadWholeFile(olb::DatabaseFilePath(db.directory, olb::kXrefSlot), kLongestListFile, listsSize, lists)) {
    lists.clear();
  }
  std::size_t wrong = 0;
  std::string first;
  for (std::uint32_t k = 0; k < run.words && 2 + 4 * (std::size_t{k} + 1) + 4 <= bytes.size(); ++k) {
    olb::ReadWord(static_cast<std::uint16_t>(run.firstToken - olb::kFirstWordToken + k));
    if (std::uint64_t{db.xrefOffset} + db.xrefLength <= lists.size() && db.xrefLength != 0) {
      olb::ExpandVerseList(list.data(), db.xrefLength, lists.data() + db.xrefOffset);
    } else {
      // Outside the bytes read: as the library reads it.
      olb::ReadVerseList(olb::kXrefSlot, db.xrefLength, list.data(), db.xrefOffset);
    }
    if (list[0] == olb::kListDidNotFit) continue;  // tallygen indexes no such database
    std::uint64_t need = (std::uint64_t{list[0]} + 1) / 2;
    std::uint32_t start = platform::LoadU32(bytes.data() + 2 + 4 * std::size_t{k});
    std::uint32_t end = platform::LoadU32(bytes.data() + 2 + 4 * (std::size_t{k} + 1));
    if (end >= start && end - start == need) continue;
    if (wrong++ == 0) {
      first = "the map of '" + std::string(db.wordText, strnlen(db.wordText, olb::kWordTextSize)) + "' is " +
              (end >= start ? std::to_string(end - start) : std::string("less than no")) + " bytes where its " +
              std::to_string(list[0]) + " verses need " + std::to_string(need);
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
  wordindex::WordRun run = wordindex::FindWordRun();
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
  if (size == expected && firstToken == run.firstToken) CheckMapLengths(index, run, bytes);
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

// Either file older than the newest database file a build reads.
void CheckTimes(WordIndex& index, const std::string& databaseDir) {
  std::int64_t newest = 0;
  std::string newestName;
  for (int slot : kBuildInputs) {
    std::string path = olb::DatabaseFilePath(databaseDir, slot);
    std::optional<std::int64_t> time = platform::ModificationTime(path);
    if (time && (newestName.empty() || *time > newest)) {
      newest = *time;
      newestName = platform::FileNamePart(path);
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

  std::uint64_t size = 0;
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(index.wdsPath, kLongestWordFile, size, bytes)) {
    index.problems.push_back("it cannot be read");
  } else {
    // The checks read every dictionary entry: from memory, unless the
    // caller holds the caches already.
    olb::DatabaseRecord* db = olb::currentDatabase;
    bool cachedHere = db != nullptr && db->cacheState[olb::kTokensSlot] == 0;
    if (cachedHere) olb::LoadIndexCaches(1);
    CheckWordFile(index, size, bytes);
    if (cachedHere) olb::LoadIndexCaches(0);
    CheckVerseMapFile(index, bytes);
  }
  CheckTimes(index, databaseDir);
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
