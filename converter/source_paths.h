// The source modules of the converter and where their files lie.
//
// A V6 text module is a tree: one directory per 3000 record numbers, one file
// per 50. The directory is named after the module in one of two layouts:
//   old type: first 6 letters of the name + 2 digits   HEBREW03/H03000
//   new type: the name + "." + 3 digits                 HEBREW.030/H03000
// and each file is the module's letter and the group's first number in five
// digits, with no extension. Verse-keyed modules number their files in the
// source numbering (New Testament first).
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/console.h"

namespace modconv {

constexpr int kOldStyle = 0;
constexpr int kNewStyle = 1;

// The source modules, by the number the converter passes around.
constexpr int kModuleHebrew = 0;
constexpr int kModuleHebrew2 = 1;
constexpr int kModuleGreek = 2;
constexpr int kModuleGreek2 = 3;
constexpr int kModuleTsk = 4;
constexpr int kModuleNotes = 5;
constexpr int kModuleTopics = 6;
constexpr int kModuleTopics2 = 7;
constexpr int kModulePnt = 8;
constexpr int kModuleMarginot = 9;
constexpr int kModuleWordPictures = 10;
constexpr int kModuleCount = 11;

// Each source file holds a group of 50 record numbers, each source directory
// the groups of 3000 numbers.
constexpr long kGroupRecords = 50;
constexpr long kDirectoryRecords = 3000;

// Verse-keyed modules number the 7957 New Testament verses first (1 to
// 7957), then the 23145 Old Testament verses; the pairs put the Old
// Testament first.
constexpr long kNewTestamentVerses = 7957;
constexpr long kOldTestamentVerses = 23145;

struct SourceModule {
  const char* directoryName;
  char fileLetter;
  bool verseRenumbered;  // source numbers New Testament first
  int entryAdjustment;   // entry = base + n - entryAdjustment
};

// Modules 0..10: HEBREW, 2HEBREW, GREEK, 2GREEK, TSK, NOTES, TOPICS, 2TOPICS,
// PNT, MARGINOT, RWP.
const SourceModule& Module(int module);

// A verse's source number turned into the output numbering.
long RenumberVerse(long sourceNumber);
// A group offset in the output numbering turned into the source numbering:
// offsets from 23146 on lose 23146, the others gain 7956.
long SourceOffset(long outputOffset);

// Appends the path separator unless the path already ends in one.
std::string AddBackslash(const std::string& path);

// The path of the source file holding the group at `offset` (output
// numbering for verse-renumbered modules), built with '/' separators.
std::string BuildSourcePath(const std::string& basePath, int module, int style, long offset);

// 0 for an old-type tree, 1 for a new-type tree, -1 (after printing the
// message) when neither directory of offset 0 exists.
int FindSourceStyle(const std::string& basePath, int module, platform::Console& console);

// Finds source files as platform::FindPath would (the exact name first, else
// the first name in directory order that matches ignoring ASCII case), but
// reads each source directory once: a run asks for hundreds of files, most
// of them in few directories, many of them missing.
class SourceLocator {
 public:
  // The path of the existing file for a formed source path, or "" when
  // there is none.
  std::string Locate(const std::string& formedPath);

 private:
  struct Directory {
    std::string path;                                  // as found on disk
    std::unordered_set<std::string> exact;             // names present
    std::unordered_map<std::string, std::string> folded;  // upper-case name -> first match
  };
  const Directory& Find(const std::string& formedDirectory);
  std::map<std::string, Directory> directories_;
};

}  // namespace modconv
