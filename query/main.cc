// olbquery: reads an Online Bible database from the shell.
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/console_stream.h"
#include "platform/file_system.h"
#include "query/olbquery.h"

int main(int argc, char** argv) {
  platform::UseUtf8Arguments(argc, argv);
  platform::InstallFileSystem(&platform::RealFileSystem());
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = 0;
  {
    // The results go out through the standard console, like every program's.
    platform::ConsoleStreamBuffer buffer(platform::StandardConsole());
    std::ostream out(&buffer);
    status = query::RunOlbqueryOnStandardOutput(args, out, std::cerr);
    out.flush();
  }
  return platform::FinishStandardOutput("olbquery", status);
}
