// The database directory that an input stands for.
//
//   byte 0    bit i set: file i is left out of the directory
//   then      the files' bytes in the order of kDatabaseFiles, divided by
//             fuzzsupport::kCut (missing pieces give empty files)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

constexpr std::size_t kDatabaseFileCount = 8;
extern const char* const kDatabaseFiles[kDatabaseFileCount];

// Writes the directory of the input into a fresh `dir`; returns its path.
std::string WriteDatabaseInput(const std::uint8_t* data, std::size_t size, const std::string& dir);

// The input form of a directory's files (all present).
std::string DatabaseInput(const std::string& directory);

}  // namespace fuzzsupport
