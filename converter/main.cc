// MODCONV: converts an Online Bible V6 text module into a record-file pair.
#include <string>
#include <vector>

#include "converter/modconv.h"
#include "platform/arguments.h"
#include "platform/cleanup.h"
#include "platform/console.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  platform::UseUtf8Arguments(argc, argv);
  platform::InstallFileSystem(&platform::RealFileSystem());
  platform::InstallSignalCleanup();
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = modconv::RunModconv(args, platform::StandardConsole());
  return platform::FinishStandardOutput("modconv", status);
}
