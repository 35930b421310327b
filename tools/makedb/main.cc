// makedb: builds an Online Bible database directory from a TSV of verses.
#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "tools/makedb/makedb_main.h"

int main(int argc, char** argv) {
  platform::InstallFileSystem(&platform::RealFileSystem());
  std::string out;
  int status = dbwriter::MakeDbMain(argc, argv, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return status;
}
