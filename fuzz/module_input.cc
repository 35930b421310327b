/*
 * Translates between fuzz input bytes, a ModuleInput and a source tree on disk. ParseModuleInput
 * cuts the bytes into files with selectors, WriteModuleTree lays them out below a fresh directory,
 * and EncodeModuleInput goes back to bytes. ModuleFilePath ties selectors to paths for the tree.
 * File types index ten-row tables without a check, so they must be 1 to 9, which ParseModuleInput
 * ensures.
 */
#include "fuzz/module_input.h"

#include "recordpair/record_pair.h"
#include "converter/source_paths.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/bytes.h"

namespace fuzzsupport {

namespace {

constexpr std::size_t kMaxFiles = 24;
// Not a multiple of 50, so no ordinary selector reaches this offset.
constexpr long kLastVerseGroup = 23144;  // where V31100 is looked for

// The first source module of each file type (the converter's own table).
int FirstModule(int fileType) {
  // Types 1 and 2 start at modules 0 and 1; their second modules are 2 and 3, which ModuleFilePath
  // reaches by adding 2.
  static const int modules[10] = {0, 0, 1, 4, 5, 8, 6, 7, 9, 10};
  return modules[fileType];
}

bool IsLexicon(int fileType) { return fileType == 1 || fileType == 2; }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

}  // namespace

std::string ModuleFilePath(const ModuleInput& input, const std::string& base, std::uint16_t selector) {
  int module = FirstModule(input.fileType);
  if (IsLexicon(input.fileType) && (selector & 0x8000u) != 0) module += 2;
  const unsigned s = selector & 0x7FFFu;
  // s = 3 gives 150, s = 660 gives kLastVerseGroup, and s = 661 wraps to 50.
  const long offset = s % 661 == 660 ? kLastVerseGroup : 50L * (s % 660);
  std::string relative =
      modconv::BuildSourcePath("", module, input.oldLayout ? modconv::kOldStyle : modconv::kNewStyle, offset);
  if (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
  // Only the part below `base` is lowered, so the base directory is still found.
  return base + "/" + (input.lowerCase ? Lower(relative) : relative);
}

namespace {

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

ModuleInput ParseModuleInput(const std::uint8_t* data, std::size_t size) {
  ModuleInput input;
  if (size < 2) return input;
  // Byte 0 gives type 1, 8 gives 9, and 9 gives 1 again.
  input.fileType = data[0] % 9 + 1;
  input.oldLayout = (data[1] & 1) != 0;
  input.demo = (data[1] & 2) != 0;
  input.lowerCase = (data[1] & 4) != 0;
  for (const std::string& piece : CutPieces(data + 2, size - 2, kMaxFiles)) {
    // A piece needs two bytes for its selector; exactly two make an empty file.
    if (piece.size() < 2) continue;
    input.files.push_back({testsupport::U16At(piece, 0), piece.substr(2)});
  }
  return input;
}

std::string EncodeModuleInput(const ModuleInput& input) {
  std::string out;
  out += static_cast<char>(input.fileType - 1);
  out += static_cast<char>((input.oldLayout ? 1 : 0) | (input.demo ? 2 : 0) | (input.lowerCase ? 4 : 0));
  std::vector<std::string> pieces;
  for (const ModuleFile& f : input.files) {
    std::string piece;
    // Low byte first: 0x8001 is written as 01 80.
    piece += static_cast<char>(f.selector & 0xFF);
    piece += static_cast<char>(f.selector >> 8);
    pieces.push_back(piece + f.bytes);
  }
  return out + JoinPieces(pieces);
}

std::string WriteModuleTree(const ModuleInput& input, const std::string& dir) {
  const std::string base = FreshDirectory(dir);
  // Made even when the input has no files.
  MakeDirectories(Parent(ModuleFilePath(input, base, 0)));
  for (const ModuleFile& f : input.files) {
    const std::string path = ModuleFilePath(input, base, f.selector);
    MakeDirectories(Parent(path));
    // Two pieces for one file: the later one is appended, as a tree with one
    // file per group can only hold one.
    WriteFile(path, ReadFile(path) + f.bytes);
  }
  return base;
}

PairNames PairOf(int fileType) {
  static const PairNames names[10] = {
      {"", "", 0},
      {"LEX.DAT", "LEX.NDX", recordpair::kLexiconRecords},
      {"LEX2.DAT", "LEX2.NDX", recordpair::kLexiconRecords},
      {"TSK.DAT", "TSK.NDX", recordpair::kVerseKeyedRecords},
      {"COMMENT.VKC", "COMMENT.NDX", recordpair::kVerseKeyedRecords},
      {"PNT.DAT", "PNT.NDX", recordpair::kVerseKeyedRecords},
      {"TOPICS.DAT", "TOPICS.NDX", recordpair::kTopicsRecords},
      {"TOPICS2.DAT", "TOPICS2.NDX", recordpair::kTopicsRecords},
      {"MARGINOT.DAT", "MARGINOT.NDX", recordpair::kVerseKeyedRecords},
      {"RWP.DAT", "RWP.NDX", recordpair::kVerseKeyedRecords},
  };
  return names[fileType];
}

}  // namespace fuzzsupport
