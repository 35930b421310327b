/*
 * Turns a command line into one build and an exit status. Help, version and refused arguments are
 * answered before a database is opened. Otherwise StartBuilder opens the database and the
 * temporary files, and BuildWordIndex fills them, then commits or abandons them. The table of open
 * databases outlives a run, so it is reset before and after.
 */
#include "wordindex/tallygen.h"

#include "olbroutines/database.h"
#include "platform/arguments.h"
#include "platform/version.h"
#include "wordindex/output_files.h"
#include "wordindex/start_builder.h"
#include "wordindex/word_index_build.h"

namespace wordindex {

namespace {

void PrintHelp(platform::Console& console) {
  PrintBanner(console);
  console.Write(
      "\nUsage: tallygen [olbpath] [optpath]\n"
      "       tallygen -h | --help | --version\n"
      "\n"
      "Reads the Online Bible database in [olbpath] (the directory that holds\n"
      "TEXT.DAT) and writes NAME.WDS and NAME.XRF, NAME being the directory's\n"
      "name in capitals, into [olbpath], or into [optpath] when it is given.\n"
      "Paths may use / or \\. An existing output is replaced only after a key\n"
      "press; Esc keeps it. Exit status: 0 after a complete build, 1 after an\n"
      "error or Esc, 2 when no argument is given.\n");
}

}  // namespace

int RunTallygen(const std::vector<std::string>& args, platform::Console& console, const BuildOptions& options) {
  if (!args.empty() && platform::IsHelpArgument(args[0])) {
    PrintHelp(console);
    return kExitComplete;
  }
  if (!args.empty() && args[0] == "--version") {
    console.Write(platform::VersionLine("tallygen", kVersion));
    return kExitComplete;
  }
  const std::string problem = platform::ArgumentProblem("tallygen", args);
  if (!problem.empty()) {
    console.Write(problem);
    return kExitUsage;
  }
  // One run, one database: the table starts empty even when a caller runs
  // the builder more than once in a process.
  olb::ResetDatabases();
  OutputFiles files;
  StartResult started = StartBuilder(args, console, files);
  // Failure is the default, so Esc at a prompt, a failed start and a failed build all give 1.
  int status = kExitFailed;
  if (started == StartResult::kUsage) status = kExitUsage;
  // Only kReady promises the writers that the build dereferences, and that args[0] exists: an
  // empty command line gives kUsage.
  if (started == StartResult::kReady && BuildWordIndex(console, files, args[0], options)) status = kExitComplete;
  console.Flush();
  olb::ResetDatabases();
  return status;
}

}  // namespace wordindex
