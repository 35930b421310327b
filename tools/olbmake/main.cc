// olbmake: builds an Online Bible database directory from a TSV of verses.
#include <string>

#include "platform/arguments.h"
#include "platform/cleanup.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "tools/olbmake/olbmake_main.h"

int main(int argc, char** argv) {
  platform::UseUtf8Arguments(argc, argv);
  platform::InstallFileSystem(&platform::RealFileSystem());
  // An interrupted run removes its temporary files.
  platform::InstallSignalCleanup();
  std::string out;
  std::string err;
  int status = dbwriter::OlbmakeMain(argc, argv, out, err);
  // Through the platform's console: a Windows console shows the text (a
  // path such as Évangile) whatever its code page; pipes and files get the
  // bytes.
  platform::StandardConsole().Write(out);
  platform::StandardConsole().Flush();
  platform::WriteStandardError(err);
  // A lost standard output is reported with its reason, as by every program.
  return platform::FinishStandardOutput("olbmake", status);
}
