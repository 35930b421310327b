// Lists of passages as a reader writes them: "John 3:16-18", "Gen 1:1-2:3",
// "Ps 119", "John 3:16,18", "Jude", "1 John", "Matt-John", "OT", "NT", and
// plain verse numbers ("26137-26139") on any database.
//
// The text is one list of REFs: a new REF starts at every book name (the
// longest name wins, so "John 3:16 1 John 4:8" is two REFs) and after every
// ';'. Quoting is never needed: the arguments are joined with blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace query {

// What the passages are read against.
struct PassageDatabase {
  bool canon = false;         // numbered as the 31102-verse canon: book names apply
  std::uint16_t lastVerse = 0;  // the database's last verse
};

// Parses a REF list into its verses, in the order written (a verse named
// twice is listed twice). On failure returns false and puts a message for
// the user (without the program name) in *error: an unknown book, a chapter
// or verse that does not exist, a range that runs backwards, a reference
// on a database without the canon.
bool ParsePassages(const std::string& text, const PassageDatabase& database, std::vector<std::uint16_t>* verses,
                   std::string* error);

// The arguments joined with one blank between them.
std::string JoinArguments(const std::vector<std::string>& args);

}  // namespace query
