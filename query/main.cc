// olbquery: reads an Online Bible database from the shell.
#include <iostream>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/file_system.h"
#include "query/olbquery.h"

int main(int argc, char** argv) {
  platform::UseUtf8Arguments(argc, argv);
  platform::InstallFileSystem(&platform::RealFileSystem());
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return query::RunOlbquery(args, std::cout, std::cerr);
}
