// pairview: reads, searches, checks and exports record-file pairs.
#include <iostream>
#include <string>
#include <vector>

#include "pairview/pairview.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/file_system.h"

// Converts the arguments and installs the real file system before anything uses them, then runs
// the command without the program name; its status passes through FinishStandardOutput, whose
// result becomes the exit code.
int main(int argc, char** argv) {
  platform::UseUtf8Arguments(argc, argv);
  platform::InstallFileSystem(&platform::RealFileSystem());
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = pairview::RunPairview(args, platform::StandardConsole(), std::cerr);
  std::cerr.flush();
  return platform::FinishStandardOutput("pairview", status);
}
