// Databases by name: OLB_PATH lists directories that hold databases (':'
// between them on POSIX systems, ';' on Windows), and a DBDIR that is not
// an existing directory is looked up there by name, without regard to case.
// Also the summary of every database found there, for --list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "olbroutines/database.h"

namespace query {

// The directories of a search path's value, in order; empty entries are
// dropped (they do not stand for the current directory).
std::vector<std::string> SplitSearchPath(const std::string& value, char separator);

// The database directory that DBDIR names: DBDIR itself when it is an
// existing directory, else the first directory of the search path that
// holds an entry of that name (any case) which is a directory. "" when
// there is none.
std::string ResolveDatabaseDirectory(const std::string& given, const std::vector<std::string>& searchPath);

// Why a DBDIR was not found, naming where it was looked for.
std::string NotFoundMessage(const std::string& given, const std::vector<std::string>& searchPath, bool pathSet);

// Whether the database's XREFNDXS.DAT lists any verse: a writer may leave
// it with no item or with empty ones (a database made without Strong's
// numbers).
bool HasNumberedLists(const olb::DatabaseRecord& db, const std::string& directory);

// One database of --list.
struct DatabaseSummary {
  std::string name;       // the directory's name
  std::string directory;  // its path
  std::string id;         // the identifier's three parts, "-" for an empty one
  std::uint16_t verses = 0;
  bool canon = false;
  std::string index;             // the word index: "fits", "none" or "does not fit"
  bool crossReferences = false;  // CXREF files beside it
  bool numberedLists = false;    // a usable XREFNDXS.DAT
};

// Every directory directly inside the search path's directories that opens
// as a database, in the order of the search path and then by name. The
// directories that hold TEXT.DAT but do not open are put in *failed.
std::vector<DatabaseSummary> ListDatabases(const std::vector<std::string>& searchPath,
                                           std::vector<std::string>* failed);

}  // namespace query
