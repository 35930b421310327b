// The databases the tests of the real corpora share: the KJV and the WEB
// made by olbmake and indexed by tallygen. Building them takes seconds, so
// the build's test run makes each once (the build_shared_databases program,
// run by CTest as the setup of a fixture) and every test process copies
// the files it needs. A test program run on its own, without that setup,
// builds them once in a scratch directory of its own.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct SharedDatabaseRecipe {
  const char* name;       // of the set's entry: ROOT/name holds the database
  const char* directory;  // ROOT/name/directory is the database, its cross
                          // references in ROOT/name/CXREF beside it
  const char* tsv;   // in the corpora directory
  std::vector<std::string> options;  // for olbmake
  bool indexed;                      // tallygen run on it afterwards
};

// Every database of the set, by name.
const std::vector<SharedDatabaseRecipe>& SharedDatabaseRecipes();

// Builds the named database under `root` with the built olbmake and
// tallygen; false with `error` set when it cannot be made. The database
// counts as whole only once its ".done" marker is written.
bool BuildSharedDatabase(const std::string& root, const std::string& name, const std::string& corpora,
                         std::string* error);

// Copies the named shared database into `destination` (made when missing),
// and its cross references into the CXREF directory beside `destination`,
// the files' modification times kept so that the word index stays as new
// as the text beside it; with `freshTimes` the copies are as new as they
// are, the word index written last. Returns false with `error` set when the
// corpora are missing or the database cannot be made.
bool CopySharedDatabase(const std::string& name, const std::string& destination, std::string* error,
                        bool freshTimes = false);

}  // namespace testsupport
