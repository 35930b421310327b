/*
 * Turns fuzz input into a database directory and a directory back into input; both walk the same
 * table, so its order fixes each file's piece.
 */
#include "fuzz/database_input.h"

#include "fuzz/fuzz_support.h"

namespace fuzzsupport {

const char* const kDatabaseFiles[kDatabaseInputFiles] = {
    "TEXT.DAT",    "TEXTNDX.DAT", "TOKENS.DAT",  "XREF.DAT",          "XREFNDX.DAT",           "XREFNDXS.DAT",
    "VERSION.DAT", "ID.DAT",      "SCHOLAR.WDS", "SCHOLAR.XRF", "../CXREF/CXREF.DAT", "../CXREF/CXREFNDX.DAT"};

std::string WriteDatabaseInput(const std::uint8_t* data, std::size_t size, const std::string& dir) {
  const std::string path = FreshDirectory(dir) + "/DB";
  MakeDirectories(path);
  if (size == 0) return path;
  const unsigned absent = data[0];
  std::vector<std::string> pieces = CutPieces(data + 1, size - 1, kDatabaseInputFiles);
  // Taken before the resize, whose padding would hide how many pieces the input had.
  const std::size_t given = pieces.size();
  pieces.resize(kDatabaseInputFiles);
  for (std::size_t i = 0; i < kDatabaseInputFiles; ++i) {
    // A first byte of 5 skips files 0 and 2; file 8 needs at least nine pieces.
    if (i < kDatabaseFileCount ? ((absent >> i) & 1u) != 0 : i >= given) continue;
    // Piece 11 never comes without piece 10, so this serves both CXREF files.
    if (i == kDatabaseInputFiles - 2) MakeDirectories(path + "/../CXREF");
    WriteFile(path + "/" + kDatabaseFiles[i], pieces[i]);
  }
  return path;
}

std::string DatabaseInput(const std::string& directory) {
  std::vector<std::string> pieces;
  unsigned absent = 0;
  std::size_t last = kDatabaseFileCount;
  for (std::size_t i = 0; i < kDatabaseInputFiles; ++i) {
    const std::string path = directory + "/" + kDatabaseFiles[i];
    if (!FileExists(path)) {
      if (i < kDatabaseFileCount) absent |= 1u << i;
    } else if (i >= kDatabaseFileCount) {
      // With file 10 the only optional one, this gives 11: pieces 8 and 9 stay as placeholders.
      last = i + 1;
    }
    pieces.push_back(ReadFile(path));
  }
  pieces.resize(last);
  return std::string(1, static_cast<char>(absent)) + JoinPieces(pieces);
}

}  // namespace fuzzsupport
