/*
 * Turns a module, a layout style and a group offset into a source file's path, then finds that
 * file on disk. FindSourceStyle probes the tree first, and its answer is the style BuildSourcePath
 * needs for each later path. BuildSourcePath only forms names. SourceLocator matches them against
 * directory listings that it caches for its own lifetime, so files added after a directory's first
 * lookup are not seen.
 */
#include "converter/source_paths.h"

#include "platform/ascii.h"
#include "platform/paths.h"

namespace modconv {

namespace {

// Module indexes this table directly with the kModule constants, so the rows must stay in the
// order of those numbers.
const SourceModule kModules[kModuleCount] = {
    {"HEBREW", 'H', false, 1}, {"2HEBREW", 'H', false, 1}, {"GREEK", 'G', false, 1},
    {"2GREEK", 'G', false, 1}, {"TSK", 'V', true, 1},      {"NOTES", 'V', true, 1},
    {"TOPICS", 'T', false, 0}, {"2TOPICS", 'T', false, 0}, {"PNT", 'V', true, 1},
    {"MARGINOT", 'V', true, 1}, {"RWP", 'V', true, 1},
};

}  // namespace

const SourceModule& Module(int module) { return kModules[module]; }

// Source verse 1 becomes 23146 and 7957 becomes 31102, while 7958 becomes 1.
long RenumberVerse(long sourceNumber) {
  return sourceNumber > kNewTestamentVerses ? sourceNumber - kNewTestamentVerses
                                            : sourceNumber + kOldTestamentVerses;
}

// Group offsets are turned into source numbers with a split one verse later
// and a shift one verse smaller than RenumberVerse's, which fixes the file
// each offset of the loops reads (V07950 for offset 0, V02850 for 26045).
constexpr long kNewTestamentFromOffset = kOldTestamentVerses + 1;  // 23146
constexpr long kOldTestamentShift = kNewTestamentVerses - 1;       // 7956

long SourceOffset(long outputOffset) {
  return outputOffset >= kNewTestamentFromOffset ? outputOffset - kNewTestamentFromOffset
                                                 : outputOffset + kOldTestamentShift;
}

std::string AddBackslash(const std::string& path) {
  if (!path.empty() && platform::IsSeparator(path.back())) return path;
  return path + platform::kSeparator;
}

std::string BuildSourcePath(const std::string& basePath, int module, int style, long offset) {
  const SourceModule& m = Module(module);
  if (m.verseRenumbered) offset = SourceOffset(offset);
  // Offset 26045 of a verse-keyed module becomes source offset 2899, hence first 2850 and sub 0.
  const long first = (offset / kGroupRecords) * kGroupRecords;
  // The directory's number: its first record number divided by 100.
  const long sub = (offset / kDirectoryRecords) * (kDirectoryRecords / 100);
  const std::string digits = platform::Format("%03ld", sub);
  std::string path = AddBackslash(basePath);
  if (style == kNewStyle) {
    path += m.directoryName;
    path += '.';
    path += digits;
  } else {
    path += std::string(m.directoryName).substr(0, 6);
    // sub is a multiple of 30, so the dropped third digit is always 0: "030" gives "03".
    path += digits.substr(0, 2);
  }
  path += platform::kSeparator;
  path += m.fileLetter;
  path += platform::Format("%05ld", first);
  return path;
}

namespace {

std::string Upper(std::string name) {
  for (char& c : name) c = platform::AsciiCapital(c);
  return name;
}

}  // namespace

// The returned reference stays valid as more directories are added, because std::map does not move
// its elements.
const SourceLocator::Directory& SourceLocator::Find(const std::string& formedDirectory) {
  auto known = directories_.find(formedDirectory);
  if (known != directories_.end()) return known->second;
  Directory& dir = directories_[formedDirectory];
  dir.path = platform::FindPath(formedDirectory);
  // A missing directory stays cached with empty name sets, so later lookups in it fail without
  // another search.
  if (!platform::IsDirectory(dir.path)) return dir;
  for (const std::string& name : platform::ListDirectory(dir.path)) {
    dir.exact.insert(name);
    dir.folded.emplace(Upper(name), name);  // keeps the first in directory order
  }
  return dir;
}

std::string SourceLocator::Locate(const std::string& formedPath) {
  const Directory& dir = Find(platform::DirectoryPart(formedPath));
  const std::string name = platform::FileNamePart(formedPath);
  if (dir.exact.count(name) != 0) return platform::JoinPath(dir.path, name);
  auto match = dir.folded.find(Upper(name));
  if (match != dir.folded.end()) return platform::JoinPath(dir.path, match->second);
  return std::string();
}

int FindSourceStyle(const std::string& basePath, int module, platform::Console& console) {
  // The old layout wins when both exist. For verse-renumbered modules offset 0 maps to 7956, so
  // the directory probed is number 06 or 060, not 00.
  for (int style : {kOldStyle, kNewStyle}) {
    std::string directory = platform::DirectoryPart(BuildSourcePath(basePath, module, style, 0));
    if (platform::PathExists(platform::FindPath(directory))) return style;
  }
  console.Write("\n\aError! Missing requested Online Bible directory (old and new types)");
  return -1;
}

}  // namespace modconv
