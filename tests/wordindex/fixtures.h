// Databases for the builder's tests, written by the database writer, and
// the files the builder must make of them as the writer's own knowledge
// gives them.
#pragma once

#include <string>
#include <vector>

#include "tools/makedb/database_writer.h"

namespace wordindex_test {

// Writes a database of the given verse texts (see dbwriter::ParseVerseText)
// into `dir`, which is created. Fails the current test on an error.
dbwriter::WrittenDatabase WriteTextDatabase(const std::string& dir, const std::vector<std::string>& verses,
                                            const dbwriter::Layout& layout = dbwriter::Layout(),
                                            const std::vector<std::string>& extraWords = {});

// The .WDS and .XRF bytes for a written database whose verses hold no
// alternation or phase tokens: the run of dictionary entries whose presented
// spelling begins with a letter, each with its verse list and the parts its
// token stands in.
void ExpectedFiles(const dbwriter::WrittenDatabase& written, std::string& wds, std::string& xrf);

// "" when equal, otherwise where and how two byte strings first differ.
std::string Difference(const std::string& actual, const std::string& expected);

// The 32-bit .WDS entry k (the offset of word t0 + k's map).
std::uint32_t WdsEntry(const std::string& wds, std::size_t k);

}  // namespace wordindex_test
