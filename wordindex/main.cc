// tallygen: builds the .WDS and .XRF files of an Online Bible database.
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/cleanup.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "wordindex/tallygen.h"

int main(int argc, char** argv) {
  platform::UseUtf8Arguments(argc, argv);
  platform::InstallFileSystem(&platform::RealFileSystem());
  platform::InstallSignalCleanup();
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = wordindex::RunTallygen(args, platform::StandardConsole());
  return platform::FinishStandardOutput("tallygen", status);
}
