// The word index of a database (the .WDS word file and the .XRF verse-map
// file that tallygen writes): where it is found and whether it fits the
// database it is used with.
//
// The library reads NAME.WDS and NAME.XRF (supplementalName) from the
// database directory and then from supplementalDir. tallygen names its files
// after the database directory (KJV.WDS for a directory KJV), while older
// copies carry the name SCHOLAR; so the index is looked for under both names,
// and a file that was built for another database, or before the database
// last changed, is told apart from one that fits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace query {

enum class WordIndexState {
  kNone,        // no word file in any place looked at
  kFits,        // found, and it is what tallygen writes for the database
  kDoesNotFit,  // found, but see `problems`
};

struct WordIndex {
  WordIndexState state = WordIndexState::kNone;
  std::string name;       // the files' name without extension: SCHOLAR or the one tallygen gives
  std::string directory;  // where they lie: the database directory or the supplemental one
  bool inSupplementalDir = false;
  std::string wdsPath;    // the word file found ("" for kNone)
  std::string xrfPath;    // the verse-map file beside it (named so even when it is missing)
  // Why it does not fit, one phrase each ("it is empty"); empty when it fits.
  std::vector<std::string> problems;
  // The names looked for, in order (for a message when none is found).
  std::vector<std::string> namesTried;
};

// Finds the word index of the database in `databaseDir`, which must be the
// current database (selected, main files open): the first readable file of
// SCHOLAR.WDS in databaseDir, NAME.WDS in databaseDir (NAME the name tallygen
// gives databaseDir's files), SCHOLAR.WDS in supplementalDir, NAME.WDS in
// supplementalDir ("" is no supplemental directory), with NAME.XRF beside
// it. It does not fit when the word file is empty or too short, its first
// token or its word count differs from what tallygen writes for the
// database, its .XRF is missing or ends before the last map the word file
// points to, or either file is older than the newest of TEXT.DAT,
// TEXTNDX.DAT, TOKENS.DAT, XREF.DAT and XREFNDX.DAT by more than
// kCopySlackSeconds. Reads the dictionary; the current word changes.
WordIndex FindWordIndex(const std::string& databaseDir, const std::string& supplementalDir);

// A copy of a database directory keeps no order among its files' times:
// this much older than the database still counts as made from it.
constexpr std::int64_t kCopySlackSeconds = 10;

// Sets the library's supplementalName and supplementalDir so that
// WordVerseMap and everything built on it read the files FindWordIndex
// found (with none found: SCHOLAR, and supplementalDir as given).
void UseWordIndex(const WordIndex& index, const std::string& supplementalDir);

// The line that tells the user what is wrong with the index: "" when it
// fits; for kNone which names were looked for where; otherwise the word
// file and its problems. Each ends with what to do ("run tallygen").
std::string WordIndexNote(const WordIndex& index, const std::string& databaseDir,
                          const std::string& supplementalDir);

}  // namespace query
