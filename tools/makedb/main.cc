// makedb: builds an Online Bible database directory from a TSV of verses.
#include <cstdio>
#include <string>

#include "platform/arguments.h"
#include "platform/cleanup.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "tools/makedb/makedb_main.h"

namespace {

// Writes all of `text` to the stream and flushes it; false when it cannot.
bool Put(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::UseUtf8Arguments(argc, argv);
  platform::InstallFileSystem(&platform::RealFileSystem());
  // An interrupted run removes its temporary files.
  platform::InstallSignalCleanup();
  std::string out;
  std::string err;
  int status = dbwriter::MakeDbMain(argc, argv, out, err);
  Put(stdout, out);
  Put(stderr, err);
  // A lost standard output is reported with its reason, as by every program.
  return platform::FinishStandardOutput("makedb", status);
}
