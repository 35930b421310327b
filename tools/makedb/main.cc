// makedb: builds an Online Bible database directory from a TSV of verses.
#include <cstdio>
#include <string>

#include "tools/makedb/makedb_main.h"

int main(int argc, char** argv) {
  std::string out;
  int status = dbwriter::MakeDbMain(argc, argv, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return status;
}
