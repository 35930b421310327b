/*
 * Builds databases from the corpora with olbmake and tallygen and hands out copies of them. A
 * request to copy looks up the recipe, finds a root whose marker shows a whole build (building
 * there first if need be), then copies the database directory and, where there is one, the CXREF
 * directory beside it. The marker file ties building and copying together: it is removed before a
 * build starts and written after the last step succeeds.
 */
#include "tests/support/shared_databases.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/paths.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

namespace {

std::string DoneMarker(const std::string& root, const std::string& name) { return root + "/" + name + ".done"; }

// The root of a whole set: the one the test run's setup made (named by
// VP_SHARED_DATABASES), else one made by this process the first time.
bool RootHolding(const std::string& name, const std::string& corpora, std::string* root, std::string* error) {
  const char* fromEnv = std::getenv("VP_SHARED_DATABASES");
  // The marker is tested, not the directory, because a build that failed halfway leaves a
  // directory too.
  if (fromEnv != nullptr && *fromEnv != '\0' && FileExists(DoneMarker(fromEnv, name))) {
    *root = fromEnv;
    return true;
  }
  // Static, so that later calls in this process find the databases that earlier ones built; each
  // name is built there when first asked for.
  static std::unique_ptr<TempDir> ownSet;
  if (!ownSet) ownSet.reset(new TempDir);
  *root = ownSet->Path();
  if (FileExists(DoneMarker(*root, name))) return true;
  return BuildSharedDatabase(*root, name, corpora, error);
}

// The pointer stays valid because the recipes lie in a static vector that is not changed after it
// is made.
const SharedDatabaseRecipe* FindRecipe(const std::string& name) {
  for (const SharedDatabaseRecipe& r : SharedDatabaseRecipes()) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

bool IsWordIndexFile(const std::string& file) {
  // Names shorter than four characters are taken whole, since size() - 4 would wrap around to a
  // huge position.
  std::string suffix = file.size() < 4 ? file : file.substr(file.size() - 4);
  return suffix == ".WDS" || suffix == ".XRF";
}

// Copies the plain files of one directory into another, times kept unless
// `freshTimes`; the word index files come last either way.
bool CopyFiles(const std::string& source, const std::string& destination, bool freshTimes, std::string* error) {
  MakeDirectories(destination);
  std::vector<std::string> files = platform::ListDirectory(source);
  // With fresh times the order of writing decides the modification times, so the index must follow
  // the text it was made from in order not to look out of date.
  std::stable_partition(files.begin(), files.end(), [](const std::string& f) { return !IsWordIndexFile(f); });
  for (const std::string& file : files) {
    const std::string from = source + "/" + file;
    const std::string to = destination + "/" + file;
    if (!platform::IsRegularFile(from)) continue;
    WriteFile(to, ReadFile(from));
    if (!freshTimes && !MakeOlderThan(to, from, 0)) {
      *error = "cannot set the time of " + to;
      return false;
    }
  }
  return true;
}

}  // namespace

const std::vector<SharedDatabaseRecipe>& SharedDatabaseRecipes() {
  static const std::vector<SharedDatabaseRecipe> recipes = {
      {"KJV", "KJV", "kjv.tsv", {"--cross-references"}, true},
      // The same text under the name whose word index olbquery finds first.
      {"SCHOLAR", "SCHOLAR", "kjv.tsv", {"--cross-references"}, true},
      {"WEB", "WEB", "web.tsv", {}, true},
      // The WEB by line: its 31104 verses as a database without the canon.
      {"WEB-by-line", "WEB", "web-strongs.tsv", {"--by-line", "--numbers"}, false},
  };
  return recipes;
}

bool BuildSharedDatabase(const std::string& root, const std::string& name, const std::string& corpora,
                         std::string* error) {
  const SharedDatabaseRecipe* recipe = FindRecipe(name);
  if (recipe == nullptr) {
    *error = "no shared database is called " + name;
    return false;
  }
  // The marker goes first: a build broken off after this point cannot leave an old marker that
  // vouches for a missing or partial database.
  RemoveTree(DoneMarker(root, name));
  RemoveTree(root + "/" + name);
  // The entry's name and the directory differ for some recipes: "WEB-by-line" is built in
  // ROOT/WEB-by-line/WEB, apart from ROOT/WEB/WEB.
  const std::string dir = root + "/" + name + "/" + recipe->directory;
  MakeDirectories(dir);
  std::vector<std::string> args = recipe->options;
  args.push_back(corpora + "/" + recipe->tsv);
  args.push_back(dir);
  ProgramResult made = RunProgram(ProgramPath("olbmake"), args);
  if (made.exitCode != 0) {
    *error = "olbmake " + name + ": " + made.output + made.errors;
    return false;
  }
  if (recipe->indexed) {
    ProgramResult indexed = RunProgram(ProgramPath("tallygen"), {dir});
    if (indexed.exitCode != 0) {
      *error = "tallygen " + name + ": " + indexed.output + indexed.errors;
      return false;
    }
  }
  WriteFile(DoneMarker(root, name), "");
  return true;
}

bool CopySharedDatabase(const std::string& name, const std::string& destination, std::string* error,
                        bool freshTimes) {
  std::string corpora = SharedDataDir();
  if (corpora.empty()) {
    *error = "real corpora not found";
    return false;
  }
  const SharedDatabaseRecipe* recipe = FindRecipe(name);
  if (recipe == nullptr) {
    *error = "no shared database is called " + name;
    return false;
  }
  std::string root;
  if (!RootHolding(name, corpora, &root, error)) return false;
  const std::string holder = root + "/" + name;
  if (!CopyFiles(holder + "/" + recipe->directory, destination, freshTimes, error)) return false;
  // A recipe without cross references may leave no CXREF directory, and the copy is then complete.
  if (!platform::IsDirectory(holder + "/CXREF")) return true;
  // The destination needs a slash before its last part and none at its end: "/tmp/x/KJV" gives
  // "/tmp/x", so the references land in "/tmp/x/CXREF".
  std::string parent = destination.substr(0, destination.find_last_of('/'));
  return CopyFiles(holder + "/CXREF", parent + "/CXREF", freshTimes, error);
}

}  // namespace testsupport
