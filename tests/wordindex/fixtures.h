// Databases for the builder's tests, written by the database writer (the
// files the builder must make of them: tests/support/word_files.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/olbmake/database_writer.h"

namespace wordindex_test {

// Writes a database of the given verse texts (see dbwriter::ParseVerseText)
// into `dir`, which is created. Fails the current test on an error.
dbwriter::WrittenDatabase WriteTextDatabase(const std::string& dir, const std::vector<std::string>& verses,
                                            const dbwriter::Layout& layout = dbwriter::Layout(),
                                            const std::vector<std::string>& extraWords = {});

// The 32-bit .WDS entry k (the offset of word t0 + k's map).
std::uint32_t WdsEntry(const std::string& wds, std::size_t k);

}  // namespace wordindex_test
