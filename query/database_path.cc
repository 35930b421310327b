// OLB_PATH lookup and the summaries of --list.
#include "query/database_path.h"

#include <algorithm>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/ascii.h"
#include "platform/paths.h"
#include "query/versification.h"
#include "query/word_index.h"

namespace query {

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = platform::AsciiSmall(c);
  return lower;
}

// The entry of `dir` named `name` without regard to ASCII case: the exact
// name first, then the first in name order.
std::string EntryIgnoringCase(const std::string& dir, const std::string& name) {
  // The exact name wins over another spelling that stands beside it: with "KJV" and "kjv" both
  // present, "kjv" finds "kjv" although "KJV" sorts first.
  std::string exact = platform::JoinPath(dir, name);
  if (platform::IsDirectory(exact)) return exact;
  std::vector<std::string> names = platform::ListDirectory(dir);
  // Sorted so that the choice between several spellings does not hang on the order in which the
  // system lists entries.
  std::sort(names.begin(), names.end());
  std::string key = Lower(name);
  for (const std::string& entry : names) {
    std::string path = platform::JoinPath(dir, entry);
    // A plain file whose name matches is passed over and the search goes on to the next spelling.
    if (Lower(entry) == key && platform::IsDirectory(path)) return path;
  }
  return std::string();
}

// Opens the database in a fresh table and reads what --list shows; false
// when it does not open.
bool Summarise(const std::string& directory, const std::string& name, DatabaseSummary* summary) {
  // The library's table of open databases is global, so a caller must not keep a record or
  // currentDatabase across this call.
  olb::ResetDatabases();
  // Opened once: its files stay open for the summary.
  if (!olb::OpenCurrentDatabase(directory)) return false;
  // The summary reads from the database's files, so a record without open files counts as not
  // opened.
  if (olb::currentDatabase == nullptr || !olb::currentDatabase->filesOpen) {
    olb::ResetDatabases();
    return false;
  }
  // `db` refers into the library's table: everything taken from it must be read before the reset
  // at the end.
  const olb::DatabaseRecord& db = *olb::currentDatabase;
  summary->name = name;
  summary->directory = directory;
  std::string a, b, c;
  olb::DatabaseIdParts(olb::openDatabaseCount - 1, a, b, c);
  // The dash keeps three fields in the identifier: parts "X", "" and "2" give "X - 2".
  auto part = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
  summary->id = part(a) + ' ' + part(b) + ' ' + part(c);
  summary->verses = db.lastVerse();
  // The verse count alone is not enough: the second section must also start where the canon's
  // does, or references would name the wrong verses.
  summary->canon = db.lastVerse() == kCanonVerses && db.secondSectionStart() == kCanonSecondSection;
  summary->numberedLists = HasNumberedLists(db, directory);
  WordIndex index = FindWordIndex(directory, std::string());
  summary->index = index.state == WordIndexState::kFits   ? "fits"
                   : index.state == WordIndexState::kNone ? "none"
                                                          : "does not fit";
  std::string cxref;
  olb::SiblingFilePath(olb::kCxrefndxSlot, cxref, directory);
  // Without the index the data file is not looked for.
  summary->crossReferences = false;
  // Cross references count only when both the index and the data file are there.
  if (platform::IsRegularFile(cxref)) {
    std::string data;
    olb::SiblingFilePath(olb::kCxrefSlot, data, directory);
    summary->crossReferences = platform::IsRegularFile(data);
  }
  olb::ResetDatabases();
  return true;
}

}  // namespace

// Whether XREFNDXS.DAT lists any verse: a writer may leave it with no item
// or with empty ones. Reads the items' lengths until one is not empty.
bool HasNumberedLists(const olb::DatabaseRecord& db, const std::string& directory) {
  // The entry size is the divisor below, so zero must be turned away here.
  if (!db.hasXrefndxs || db.entrySize[olb::kXrefndxsSlot] == 0) return false;
  std::int64_t size = platform::FileSize(platform::FindPath(platform::JoinPath(directory, "XREFNDXS.DAT")));
  // With an entry size of 100, a file of 500 bytes has 5 - 1 = 4 blocks, so 4 * 32 = 128 items. An
  // empty file gives -1 block, the loop does not run and the answer is false.
  std::int64_t blocks = size / db.entrySize[olb::kXrefndxsSlot] - 1;  // the first block's place holds the header
  // LocateItem takes a 16-bit item number; the cap keeps the cast below from wrapping round to
  // items already seen.
  std::int64_t items = std::min<std::int64_t>(blocks * 32, 65535);
  for (std::int64_t item = 1; item <= items; ++item) {
    std::uint32_t offset = 0;
    if (olb::LocateItem(static_cast<std::uint16_t>(item), olb::kXrefndxsSlot, &offset) != 0) return true;
  }
  return false;
}

std::vector<std::string> SplitSearchPath(const std::string& value, char separator) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
  // With "a::b" the entries end at 1, 2 and 4: "a" is kept, the empty one dropped, "b" kept. After
  // the last entry `start` is size + 1, which ends the loop.
  while (start <= value.size()) {
    std::size_t end = value.find(separator, start);
    if (end == std::string::npos) end = value.size();
    if (end > start) dirs.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

std::string ResolveDatabaseDirectory(const std::string& given, const std::vector<std::string>& searchPath) {
  // The check uses the path FindPath gives, but the caller gets DBDIR back just as it was typed.
  if (platform::IsDirectory(platform::FindPath(given))) return given;
  if (given.empty()) return std::string();
  for (const std::string& dir : searchPath) {
    // Each directory is searched in full before the next, so a match in another case in an earlier
    // directory beats an exact name in a later one.
    std::string found = EntryIgnoringCase(platform::FindPath(dir), given);
    if (!found.empty()) return found;
  }
  return std::string();
}

std::string NotFoundMessage(const std::string& given, const std::vector<std::string>& searchPath, bool pathSet) {
  std::string message = "cannot open the database in " + given + ": there is no such directory";
  // Set and empty are told apart: an OLB_PATH of separators alone is set, yet names no directory,
  // and gets the next message.
  if (!pathSet) return message + ", and OLB_PATH (the directories that hold databases, by name) is not set";
  if (searchPath.empty()) return message + ", and OLB_PATH names no directory";
  message += ", nor a database of that name in the directories of OLB_PATH (";
  for (std::size_t i = 0; i < searchPath.size(); ++i) {
    if (i != 0) message += ", ";
    message += searchPath[i];
  }
  return message + ")";
}

std::vector<DatabaseSummary> ListDatabases(const std::vector<std::string>& searchPath,
                                           std::vector<std::string>* failed) {
  std::vector<DatabaseSummary> found;
  for (const std::string& given : searchPath) {
    std::string dir = platform::FindPath(given);
    std::vector<std::string> names = platform::ListDirectory(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::string path = platform::JoinPath(dir, name);
      if (!platform::IsDirectory(path)) continue;
      // A directory without TEXT.DAT is not taken for a database and is skipped silently; only one
      // that has the file and still does not open is reported in *failed.
      if (!platform::IsRegularFile(platform::FindPath(platform::JoinPath(path, "TEXT.DAT")))) continue;
      DatabaseSummary summary;
      if (Summarise(path, name, &summary)) {
        found.push_back(summary);
      } else {
        failed->push_back(path);
      }
    }
  }
  return found;
}

}  // namespace query
