// The V6 module tree that an input stands for, and the converter run on it.
//
//   byte 0     file type: byte % 9 + 1
//   byte 1     bit 0: old directory layout; bit 1: Demo run; bit 2: names
//              in lower case
//   then       up to 24 source files divided by fuzzsupport::kCut, each a
//              16-bit selector and the file's bytes. The selector's bit 15
//              picks the second module of a lexicon (Greek); its low 15 bits
//              s pick the group at offset 50 * (s % 660) of the output
//              numbering, or the group of V31100 when s % 661 is 660.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

struct ModuleFile {
  std::uint16_t selector;
  std::string bytes;
};

struct ModuleInput {
  int fileType = 1;
  bool oldLayout = false;
  bool demo = false;
  bool lowerCase = false;
  std::vector<ModuleFile> files;
};

ModuleInput ParseModuleInput(const std::uint8_t* data, std::size_t size);
std::string EncodeModuleInput(const ModuleInput& input);

// The path of the source file that a selector names, below `base`.
std::string ModuleFilePath(const ModuleInput& input, const std::string& base, std::uint16_t selector);

// Writes the module's tree into a fresh directory `dir` (always with the
// directory that the converter looks for first); returns its path.
std::string WriteModuleTree(const ModuleInput& input, const std::string& dir);

// The pair's names and record count N for a file type.
struct PairNames {
  const char* data;
  const char* index;
  int records;
};
PairNames PairOf(int fileType);

}  // namespace fuzzsupport
