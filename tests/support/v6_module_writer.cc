/*
 * Builds a module tree in memory and then writes it out. The corpus readers turn data files into
 * numbered entries; the adding methods append text to the string kept for a group in files_, and
 * Write turns each such string into one file. Content stays in the order it was added, with no
 * sorting and no check for duplicate numbers, so a test can compose irregular files as well as
 * regular ones.
 */
#include "tests/support/v6_module_writer.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace testsupport {

namespace {

std::string Digits(long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*ld", width, value);
  return buffer;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Integer division drops the remainder: 3149 gives 3100, and 49 gives 0.
long GroupOf(long number) { return number / 50 * 50; }

}  // namespace

std::string V6DirectoryName(const std::string& moduleName, long number, V6Layout layout) {
  // The division comes first on purpose: 3149 / 3000 * 30 is 30, hence "030", and 6200 gives
  // "060", of which the old layout keeps "06".
  const std::string sub = Digits(number / 3000 * 30, 3);
  if (layout == V6Layout::New) return moduleName + "." + sub;
  return moduleName.substr(0, 6) + sub.substr(0, 2);
}

std::string V6FileName(char fileLetter, long number) { return std::string(1, fileLetter) + Digits(GroupOf(number), 5); }

long V6VerseNumber(long canonIndex) {
  // Old Testament verses (0..23144) follow the 7957 New Testament verses.
  return canonIndex < 23145 ? canonIndex + 7958 : canonIndex - 23144;
}

std::string ProtectLine(const std::string& line) {
  if (!line.empty() && line[0] >= '0' && line[0] <= '9') return " " + line;
  return line;
}

std::vector<CorpusEntry> ReadDollarCorpus(const std::string& path, bool numbered) {
  std::vector<CorpusEntry> entries;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("$$$", 0) == 0) {
      CorpusEntry entry;
      entry.number = static_cast<long>(entries.size()) + 1;
      if (numbered) {
        entry.number = 0;
        // Stops at the first character that is no digit, so "$$$00012" gives 12; the bound keeps
        // the number to nine significant digits, which fit a 32-bit long.
        for (std::size_t i = 3; i < line.size() && line[i] >= '0' && line[i] <= '9' && entry.number < 100000000; ++i)
          entry.number = entry.number * 10 + (line[i] - '0');
      }
      if (!numbered) entry.lines.push_back(ProtectLine(line.substr(3)));
      entries.push_back(entry);
    } else if (!entries.empty()) {
      // Lines ahead of the first "$$$" line belong to no entry and are dropped.
      entries.back().lines.push_back(ProtectLine(line));
    }
  }
  return entries;
}

std::vector<CorpusEntry> ReadVerseCorpus(const std::string& path) {
  std::vector<CorpusEntry> entries;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The text follows the third tab.
    std::size_t tab = std::string::npos, from = 0;
    for (int i = 0; i < 3; ++i) {
      tab = line.find('\t', from);
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    // A row with fewer than three tabs is skipped and takes no position, so the numbering counts
    // accepted rows, not lines of the file.
    if (tab == std::string::npos) continue;
    CorpusEntry entry;
    entry.number = V6VerseNumber(static_cast<long>(entries.size()));
    entry.lines.push_back(ProtectLine(line.substr(tab + 1)));
    entries.push_back(entry);
  }
  return entries;
}

V6ModuleWriter::V6ModuleWriter(std::string baseDir, std::string moduleName, char fileLetter,
                               V6WriterOptions options)
    : baseDir_(std::move(baseDir)), moduleName_(std::move(moduleName)), fileLetter_(fileLetter), options_(options) {}

void V6ModuleWriter::AddRecord(long number, const std::vector<std::string>& lines, const std::string& headerRest) {
  AddRecordToGroup(number, number, lines, headerRest);
}

// `groupNumber` picks the file while `number` goes into the header, so a record can be placed in a
// file where its number does not belong.
void V6ModuleWriter::AddRecordToGroup(long groupNumber, long number, const std::vector<std::string>& lines,
                                      const std::string& headerRest) {
  std::string& file = files_[GroupOf(groupNumber)];
  file += Digits(number, 5) + headerRest + "\r\n";
  for (const std::string& line : lines) file += line + "\r\n";
}

void V6ModuleWriter::AddEntries(const std::vector<CorpusEntry>& entries) {
  for (const CorpusEntry& entry : entries) AddRecord(entry.number, entry.lines);
}

void V6ModuleWriter::AddRaw(long groupNumber, const std::string& bytes) { files_[GroupOf(groupNumber)] += bytes; }

void V6ModuleWriter::MarkDiet(long groupNumber) {
  std::string& file = files_[GroupOf(groupNumber)];
  // Later additions go to the end, so the mark stays the first byte whether it is set before or
  // after the records.
  file.insert(0, 1, '\x7f');
}

std::string V6ModuleWriter::FilePath(long number) const {
  std::string dir = V6DirectoryName(moduleName_, number, options_.layout);
  std::string name = V6FileName(fileLetter_, number);
  // The base directory is left as given; only the names made here change case.
  if (options_.lowerCase) {
    dir = Lower(dir);
    name = Lower(name);
  }
  return baseDir_ + "/" + dir + "/" + name;
}

std::vector<std::string> V6ModuleWriter::Write() const {
  std::vector<std::string> written;
  // The map yields groups in ascending order, so the returned paths follow it. The key is the
  // group's first number, which FilePath maps to the same path as any other number of that group.
  for (const auto& [first, content] : files_) {
    const std::string path = FilePath(first);
    MakeDirectories(path.substr(0, path.rfind('/')));
    std::string bytes = content;
    // Text after a Ctrl-Z must never be read.
    if (options_.ctrlZ) bytes += "\x1a" "99999\r\nafter the end\r\n";
    WriteFile(path, bytes);
    written.push_back(path);
  }
  return written;
}

}  // namespace testsupport
