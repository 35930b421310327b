// vp_search_path: the installer's helper for the stored PATH, which it
// changes without a limit on its length.
//   vp_search_path add|remove machine|user DIR
// Exit status 0 when DIR is (add) or is no longer (remove) an entry, 1 when
// the PATH cannot be read or written, 2 for a usage error.
#include <string>

#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/windows_registry.h"
#include "tools/search_path/path_entries.h"

int main(int argc, char** argv) {
  platform::UseUtf8Arguments(argc, argv);
  const std::string action = argc == 4 ? argv[1] : "";
  const std::string scopeName = argc == 4 ? argv[2] : "";
  if ((action != "add" && action != "remove") || (scopeName != "machine" && scopeName != "user")) {
    platform::WriteStandardError("usage: vp_search_path add|remove machine|user DIR\n");
    return 2;
  }
  const platform::PathScope scope = scopeName == "machine" ? platform::PathScope::kMachine : platform::PathScope::kUser;
  const std::string dir = argv[3];
  std::string path;
  std::string error;
  if (!platform::ReadStoredPath(scope, path, error)) {
    platform::WriteStandardError("vp_search_path: cannot read the PATH: " + error + "\n");
    return 1;
  }
  const std::string changed = action == "add" ? searchpath::WithEntry(path, dir) : searchpath::WithoutEntry(path, dir);
  if (changed != path && !platform::WriteStoredPath(scope, changed, error)) {
    platform::WriteStandardError("vp_search_path: cannot store the PATH: " + error + "\n");
    return 1;
  }
  return 0;
}
