// Writes Online Bible V6 text module trees for tests.
//
// A module is a tree of DOS text files, one per group of 50 record numbers,
// in one directory per 3000 numbers:
//   new layout: <NAME>.<ddd>/<L><nnnnn>     e.g. HEBREW.030/H03000
//   old layout: <first 6 of NAME><dd>/<L><nnnnn>   e.g. HEBREW03/H03000
// where ddd = (number div 3000) * 30 in three digits (dd its first two) and
// nnnnn = (number div 50) * 50 in five. Numbers here are the module's own
// (for verse-keyed modules: New Testament first). A record is a header line
// of digits followed by text lines; lines end with CR LF.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

enum class V6Layout { Old, New };

struct V6WriterOptions {
  V6Layout layout = V6Layout::New;
  bool lowerCase = false;  // directory and file names in lower case
  bool ctrlZ = false;      // end every file with a Ctrl-Z byte (and junk after it)
};

// The directory and file names of the group that holds `number`.
std::string V6DirectoryName(const std::string& moduleName, long number, V6Layout layout);
std::string V6FileName(char fileLetter, long number);

// Maps a verse's 0-based position in the Old-Testament-first canon (31102
// verses) to its number in a verse-keyed V6 module.
long V6VerseNumber(long canonIndex);

// One record taken from a corpus.
struct CorpusEntry {
  long number;
  std::vector<std::string> lines;  // as they go into the module file
};

// A line that would start with a digit gets one leading space, which the
// reader's cleaning removes again: otherwise it would read as a header.
std::string ProtectLine(const std::string& line);

// Corpus files of the shared data (see its README):
//   "$$$NNNNN" entries (Strong's lexicons): the number is NNNNN.
//   "$$$NAME" entries (Nave's topics): numbered 1, 2, ... in file order, the
//   name becoming the first text line.
// Returns an empty list when the file cannot be read.
std::vector<CorpusEntry> ReadDollarCorpus(const std::string& path, bool numbered);
// book \t chapter \t verse \t text rows in canonical order (Old Testament
// first), numbered as a verse-keyed module numbers them.
std::vector<CorpusEntry> ReadVerseCorpus(const std::string& path);

class V6ModuleWriter {
 public:
  V6ModuleWriter(std::string baseDir, std::string moduleName, char fileLetter, V6WriterOptions options = {});

  // Adds a record to the file of its own group: a header line made of the
  // number in five digits (plus `headerRest`), then `lines`, each ended by
  // CR LF. Lines are written as given (the test supplies any oddities).
  void AddRecord(long number, const std::vector<std::string>& lines, const std::string& headerRest = "");
  // The same into the file of another group.
  void AddRecordToGroup(long groupNumber, long number, const std::vector<std::string>& lines,
                        const std::string& headerRest = "");
  // Appends raw bytes to the file of the group that holds `groupNumber`.
  void AddRaw(long groupNumber, const std::string& bytes);
  // Makes that group's file look DIET-compressed (first byte 0x7F).
  void MarkDiet(long groupNumber);

  void AddEntries(const std::vector<CorpusEntry>& entries);

  // Writes every file; returns the paths written.
  std::vector<std::string> Write() const;
  // Full path of the file for the group of `number`, as Write() names it.
  std::string FilePath(long number) const;

 private:
  std::string baseDir_;
  std::string moduleName_;
  char fileLetter_;
  V6WriterOptions options_;
  std::map<long, std::string> files_;  // group's first number -> content
};

}  // namespace testsupport
