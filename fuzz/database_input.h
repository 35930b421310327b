// The database directory that an input stands for.
//
//   byte 0    bit i set: file i (0 to 7) is left out of the directory
//   then      the files' bytes in the order of kDatabaseFiles, divided by
//             fuzzsupport::kCut. Missing pieces give empty files for the
//             eight database files; the word index (SCHOLAR.WDS/.XRF) and
//             the cross references (CXREF/ beside the directory) are
//             written only when the input has their pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

constexpr std::size_t kDatabaseFileCount = 8;   // the files of the directory
constexpr std::size_t kDatabaseInputFiles = 12;  // and the optional ones
// Paths relative to the database directory.
extern const char* const kDatabaseFiles[kDatabaseInputFiles];

// Writes the directory of the input as `dir`/DB, with its CXREF beside it
// in `dir`, `dir` made fresh; returns the path of the database directory.
std::string WriteDatabaseInput(const std::uint8_t* data, std::size_t size, const std::string& dir);

// The input form of a database directory's files. Optional files are taken
// up to the last of them that exists.
std::string DatabaseInput(const std::string& directory);

}  // namespace fuzzsupport
