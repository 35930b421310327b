/*
 * Runs the program from its command line to its exit status, using a fixed table of file pairs.
 * Arguments are settled first, and any argument ends the run before the warning appears. Otherwise
 * Enter must be pressed before the table is walked by position, each position going to CompactPair
 * with the same console and settings. The first pair that reports failure stops the walk.
 */
#include "compactor/notepack.h"

#include "platform/arguments.h"
#include "platform/paths.h"
#include "platform/version.h"

namespace notepack {

using recordpair::RecordClass;

// The position here is the pair number given to CompactPair, so the order of rows is the order of
// work. With the last column, key 5 has index entry 5 in COMMENT but entry 4 in LEX and TOPICS,
// where the shift is -1.
const PairEntry kPairList[kPairCount] = {
    {"COMMENT.NDX", "COMMENT.VKC", RecordClass::VerseKeyed, 3889, 0},
    {"COMMENTW.NDX", "COMMENTW.VKC", RecordClass::VerseKeyed, 3889, 0},
    {"PNT.NDX", "PNT.DAT", RecordClass::VerseKeyed, 3889, 0},
    {"TSK.NDX", "TSK.DAT", RecordClass::VerseKeyed, 3889, 0},
    {"MARGINOT.NDX", "MARGINOT.DAT", RecordClass::VerseKeyed, 3889, 0},
    {"RWP.NDX", "RWP.DAT", RecordClass::VerseKeyed, 3889, 0},
    {"UXREF.NDX", "UXREF.DAT", RecordClass::VerseKeyed, 3889, 0},
    {"LEX.NDX", "LEX.DAT", RecordClass::Lexicon, 1846, -1},
    {"TOPICS.NDX", "TOPICS.DAT", RecordClass::Topics, 4097, -1},
};

namespace {

constexpr char kUsage[] =
    "Usage: notepack [-h | --help | --version]\n"
    "\n"
    "Compacts the modified commentary-class record-file pairs in the current\n"
    "directory (COMMENT, COMMENTW, PNT, TSK, MARGINOT, RWP, UXREF, LEX and TOPICS):\n"
    "the live records of each pair are copied into a new data file and its index\n"
    "is rebuilt from their keys. Pairs that are not marked as modified are left\n"
    "alone. The program asks for Enter before it starts.\n"
    "\n"
    "Exit status: 0 when finished OK, 1 when the run was abnormally terminated,\n"
    "2 for a bad argument, 3 when a key other than Enter stopped it.\n";

constexpr char kBanner[] = "\n    NOTEPACK.EXE  Version 1.0  Copyright (c) the Vellumprep developers\n";

constexpr char kWarning[] =
    "\n\a\aWARNING! NOTEPACK is provided to clean \"dead\" space from your COMMENTARY\n"
    "class files (COMMENT, COMMENTW, UXREF, MARGINOT, PNT, RWP, TSK, LEX). It will\n"
    "check for any modified files of this class in the current directory ONLY.\n"
    "If a file is corrupt, NOTEPACK can salvage some parts, but it will also\n"
    "discard suspect portions. Therefore, YOU SHOULD BACKUP THESE FILES (copy them\n"
    "to another directory, at least) BEFORE running NOTEPACK.\n"
    "\n"
    "Press <Enter> to continue.\n"
    "<Any Other Key> Exits NOTEPACK.\n";

// Handles the command line; returns an exit status when the run ends here,
// -1 when it goes on.
int HandleArguments(platform::Console& console, const std::vector<std::string>& args) {
  // -1 lies outside the exit statuses 0 to 3, so the caller can tell it from kExitOk.
  if (args.empty()) return -1;
  if (args.size() == 1 && platform::IsHelpArgument(args[0])) {
    console.Write(kUsage);
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    console.Write(platform::VersionLine("notepack"));
    return kExitOk;
  }
  // Help and version count only when alone: "--version x" has two arguments and comes here.
  const std::string problem = platform::ArgumentProblem("notepack", args);
  if (!problem.empty()) {
    console.Write(problem);
    return kExitUsage;
  }
  console.Write("notepack: unexpected argument \"" + args[0] + "\" (notepack takes none; see --help)\n");
  return kExitUsage;
}

}  // namespace

int RunNotepack(platform::Console& console, const std::vector<std::string>& args, const NotepackOptions& options) {
  int early = HandleArguments(console, args);
  if (early >= 0) return early;

  // The caller's options are const, so the default goes into a copy. Calling an empty
  // std::function would throw.
  NotepackOptions settings = options;
  if (!settings.freeSpace) settings.freeSpace = platform::FreeSpace;

  console.Write(kBanner);
  console.WritePrompt(kWarning);
  // Any other key returns before the loop, so no pair has been handed to CompactPair yet.
  if (console.ReadKey() != platform::kKeyEnter) {
    console.Write("NOTEPACK TERMINATED\n");
    return kExitDeclined;
  }
  for (int pair = 0; pair < kPairCount; ++pair) {
    // Pairs handled before a failure are not rolled back here; later ones are not tried.
    if (CompactPair(pair, console, settings) == 0) {
      console.Write("\n\aProgram Abnormally Terminated\n");
      console.Flush();
      return kExitFailed;
    }
  }
  console.Write("\n\aFinished OK!\n");
  console.Flush();
  return kExitOk;
}

}  // namespace notepack
