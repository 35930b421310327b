// NOTEPACK: compacts the modified commentary-class record-file pairs in the
// current directory.
#include <string>
#include <vector>

#include "compactor/notepack.h"
#include "platform/arguments.h"
#include "platform/cleanup.h"
#include "platform/console.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  platform::UseUtf8Arguments(argc, argv);
  platform::InstallFileSystem(&platform::RealFileSystem());
  platform::InstallSignalCleanup();
  // Leaves out argv[0], so a run without arguments passes an empty vector, which HandleArguments
  // takes as leave to go on.
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = notepack::RunNotepack(platform::StandardConsole(), args);
  // The process exits with what this call returns, not with status directly.
  return platform::FinishStandardOutput("notepack", status);
}
