// The reference build of the .WDS and .XRF files: every verse of every
// word's verse list read and filtered in turn, the filter state carried from
// one to the next, each token list walked for the word's token. It is the
// plainest statement of what the files hold; the shipped build must give
// the same bytes.
#pragma once

#include <string>

namespace wordindex_test {

// Builds both files of the current database (selected, main files open)
// into the strings. False when no entry begins with a letter or a verse list
// did not fit; the strings then hold what was built so far.
bool LiteralBuild(std::string& wds, std::string& xrf);

// Opens the database in `directory` in a fresh table, selects it and runs
// LiteralBuild. False also when the database does not open.
bool LiteralBuildOf(const std::string& directory, std::string& wds, std::string& xrf);

}  // namespace wordindex_test
