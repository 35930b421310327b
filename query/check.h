// The check of a whole database: every file read as the library reads it,
// and what does not hold reported, so that a damaged database (a file cut
// short, zeroed, or taken from another database) is found instead of
// answering with empty or wrong verses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace query {

// Checks the current database (selected, main files open), whose directory
// is `databaseDir`, with the word index looked for as FindWordIndex does
// (`supplementalDir` "" for none). Returns one line per problem, without
// the program's name, in the order the files are read; empty when all
// holds. Checked: each index file long enough for the entries read from
// it; every verse's bytes inside TEXT.DAT and its tokens words of the
// dictionary; every dictionary entry's spelling inside TOKENS.DAT, the
// entries in ascending order, each verse list inside XREF.DAT, naming
// verses the database has, whose text holds the word; XREFNDXS.DAT's lists
// inside XREF.DAT; the CXREF files beside the database, when present; the
// word index, when found. Problems of one kind beyond the first few are
// summed up in one line. Changes the current word and the filter state.
std::vector<std::string> CheckDatabase(const std::string& databaseDir, const std::string& supplementalDir);

// For a database that OpenDatabase refused: one line for each file that is
// missing, cannot be read, is empty, or whose header gives an entry size
// the decoders cannot use. Never empty: a refusal none of these explains
// gives one line that says so.
std::vector<std::string> WhyDatabaseDoesNotOpen(const std::string& databaseDir);

// True when the bytes of `verse` (as TEXTNDX.DAT places them) run past the
// end of TEXT.DAT of the current database, so that reading it delivers
// less than the verse.
bool VerseLiesPastText(std::uint16_t verse);

// The same against a size of TEXT.DAT the caller has taken once, for a
// command that reads many verses.
bool VerseLiesPastText(std::uint16_t verse, std::uint64_t textSize);

// The size of the current database's TEXT.DAT; false when it cannot be told.
bool TextFileSize(std::uint64_t* size);

}  // namespace query
