#include "fuzz/database_input.h"

#include "fuzz/fuzz_support.h"

namespace fuzzsupport {

const char* const kDatabaseFiles[kDatabaseFileCount] = {"TEXT.DAT",    "TEXTNDX.DAT",  "TOKENS.DAT",  "XREF.DAT",
                                                        "XREFNDX.DAT", "XREFNDXS.DAT", "VERSION.DAT", "ID.DAT"};

std::string WriteDatabaseInput(const std::uint8_t* data, std::size_t size, const std::string& dir) {
  const std::string path = FreshDirectory(dir);
  if (size == 0) return path;
  const unsigned absent = data[0];
  std::vector<std::string> pieces = CutPieces(data + 1, size - 1, kDatabaseFileCount);
  pieces.resize(kDatabaseFileCount);
  for (std::size_t i = 0; i < kDatabaseFileCount; ++i) {
    if ((absent >> i) & 1u) continue;
    WriteFile(path + "/" + kDatabaseFiles[i], pieces[i]);
  }
  return path;
}

std::string DatabaseInput(const std::string& directory) {
  std::vector<std::string> pieces;
  unsigned absent = 0;
  for (std::size_t i = 0; i < kDatabaseFileCount; ++i) {
    const std::string path = directory + "/" + kDatabaseFiles[i];
    if (!FileExists(path)) absent |= 1u << i;
    pieces.push_back(ReadFile(path));
  }
  return std::string(1, static_cast<char>(absent)) + JoinPieces(pieces);
}

}  // namespace fuzzsupport
