#include "converter/modconv.h"

#include <cctype>

#include "recordpair/record_pair_writer.h"
#include "converter/source_paths.h"
#include "converter/v6_reader.h"
#include "platform/arguments.h"
#include "platform/paths.h"
#include "platform/version.h"

namespace modconv {

namespace {

const char kVersion[] = "1.0";

const char kUsageSyntax[] =
    "\nCorrect Syntax:\nMODCONV [olb path] [dest path] [file type] [Demo]\nWhere:\n[olb path] = Basic path for "
    "Online Bible files. Example: C:\\BIBLE\n[vk path] = Path for Vellumkeep files to be created. Example: "
    "C:\\VK\n[file type] = A number representing the type of file to convert.\n[Demo] = Limit files for "
    "demonstration purposes (See MODCONV.DOC)\n";
const char kUsageTypes[] =
    "\t\t1 = Standard Heb/Grk Lexicon\n\t\t2 = Secondary Lexicon (not used at this time)\n\t\t3 = Treasury "
    "SK\n\t\t4 = Notes (Commentary)\n\t\t5 = Peoples NT\n\t\t6 = Standard Topics (not used at this time)\n\t\t7 = "
    "Secondary Topics (not used at this time)\n\t\t8 = Marginot Notes\n\t\t9 = Word Pictures NT\nExample for Full "
    "Standard Heb/Grk Lexicon: MODCONV C:\\BIBLE C:\\VK 1\nProgram Terminated.";

// The text of --help.
const char kHelp[] =
    "Usage: modconv [olb path] [dest path] [file type] [Demo]\n"
    "       modconv -h | --help | --version\n"
    "\n"
    "Converts one Online Bible V6 text module into a Vellumkeep record-file\n"
    "pair: a data file of numbered text records and an index of their offsets.\n"
    "\n"
    "  olb path   the directory that holds the module's source directories, in\n"
    "             the old layout (HEBREW00/H00000) or the new (HEBREW.000/H00000)\n"
    "  dest path  the directory in which the pair is created; existing files are\n"
    "             never overwritten\n"
    "  file type  the module to convert and the pair it writes:\n"
    "    1  Standard Heb/Grk Lexicon  HEBREW, GREEK    LEX.DAT, LEX.NDX\n"
    "    2  Secondary Lexicon         2HEBREW, 2GREEK  LEX2.DAT, LEX2.NDX\n"
    "    3  Treasury SK               TSK              TSK.DAT, TSK.NDX\n"
    "    4  Notes (Commentary)        NOTES            COMMENT.VKC, COMMENT.NDX\n"
    "    5  Peoples NT                PNT              PNT.DAT, PNT.NDX\n"
    "    6  Standard Topics           TOPICS           TOPICS.DAT, TOPICS.NDX\n"
    "    7  Secondary Topics          2TOPICS          TOPICS2.DAT, TOPICS2.NDX\n"
    "    8  Marginot Notes            MARGINOT         MARGINOT.DAT, MARGINOT.NDX\n"
    "    9  Word Pictures NT          RWP              RWP.DAT, RWP.NDX\n"
    "  Demo       any word beginning with D or d converts a part only: files\n"
    "             V02850 to V03750 (about John) for types 3 to 5, T00000 to\n"
    "             T01050 for types 6 and 7, Matthew to Luke for type 9; types\n"
    "             1, 2 and 8 ignore it\n"
    "\n"
    "Paths may use / or \\. Source names are matched without regard to case.\n"
    "Exit status: 0 when the pair is finished, 1 when the run stopped on an\n"
    "error (a failed write deletes the pair), 2 for a bad command line.\n";

using recordpair::kLexiconRecords;
using recordpair::kTopicsRecords;
using recordpair::kVerseKeyedRecords;

constexpr int kFileTypeCount = 9;  // file types 1 to 9

// A lexicon pair holds the Hebrew records 1 to 8853, then the Greek ones.
constexpr long kHebrewRecords = 8853;
constexpr long kGreekRecords = 5899;

// Where books begin in the Old-Testament-first canon (0-based positions).
constexpr long kJohnFirstVerse = 26045;
constexpr long kActsFirstVerse = 26924;
constexpr long kHebrewsFirstVerse = 29964;

// A demonstration of the verse-keyed types 3 to 5 reads the groups from John
// 1:1 to below 26950 (into Acts 1) and shows that count.
constexpr long kDemoVerseFirst = kJohnFirstVerse;
constexpr long kDemoVerseLimit = 26950;

// Topics read every group offset up to 32767; a demonstration stops after
// the first group whose offset is above 1000 (the last is 1050).
constexpr long kTopicsBelow = kTopicsRecords + 1;
constexpr long kTopicsDemoBelow = 1000 + kGroupRecords + 1;

// The group offset that maps to source file V31100, which holds the last
// Old Testament verses when a module keeps them apart.
constexpr long kLastVerseGroup = 23144;

// Floors and key offsets: lexicons drop a record 0 and key records by their
// number; verse-keyed modules and topics keep every number, verse keys
// being the 0-based canon position (n - 1).
constexpr long kLexiconFloor = 0;
constexpr long kKeepEveryRecord = -1;
constexpr long kVerseKeyOffset = -1;

// One loop of groups: offsets from, from + 50, ... while below `below`,
// each group read with `params`.
struct GroupLoop {
  GroupParams params;
  long from;
  long below;
};

// What one run of a file type reads, and the count it shows.
struct RunPlan {
  int shownCount;
  int loopCount;
  GroupLoop loops[2];
  bool lastVerseGroup;  // then V31100 too, when the module has it
};

struct FileType {
  const char* dataName;
  const char* indexName;
  int recordCount;  // N of the pair's class
  RunPlan full;
  RunPlan demo;
};

constexpr FileType Lexicon(const char* data, const char* index, int hebrew, int greek) {
  const RunPlan plan{kLexiconRecords,
                     2,
                     {{{hebrew, 0, kLexiconFloor, kLexiconRecords, 0, 0}, 0, kHebrewRecords},
                      {{greek, kHebrewRecords, kLexiconFloor, kLexiconRecords, 0, 0}, 0, kGreekRecords}},
                     false};
  return {data, index, kLexiconRecords, plan, plan};  // no demonstration
}

constexpr GroupParams VerseParams(int module, long limit, long low = 0) {
  return {module, 0, kKeepEveryRecord, limit, kVerseKeyOffset, low};
}

// The whole canon, then V31100; a demonstration, unless `hasDemo` is false,
// reads its range only and shows its limit as the count.
constexpr FileType VerseKeyed(const char* data, const char* index, int module, bool hasDemo = true) {
  const RunPlan full{
      kVerseKeyedRecords, 1, {{VerseParams(module, kVerseKeyedRecords), 0, kVerseKeyedRecords}, {}}, true};
  const RunPlan demo{static_cast<int>(kDemoVerseLimit),
                     1,
                     {{VerseParams(module, kDemoVerseLimit), kDemoVerseFirst, kDemoVerseLimit}, {}},
                     false};
  return {data, index, kVerseKeyedRecords, full, hasDemo ? demo : full};
}

constexpr FileType Topics(const char* data, const char* index, int module) {
  const GroupParams params{module, 0, kKeepEveryRecord, kTopicsRecords, 0, 0};
  return {data,
          index,
          kTopicsRecords,
          {kTopicsRecords, 1, {{params, 0, kTopicsBelow}, {}}, false},
          {kTopicsRecords, 1, {{params, 0, kTopicsDemoBelow}, {}}, false}};
}

// Word Pictures covers Matthew to Luke, then Acts to Philemon; a
// demonstration reads the first range only.
constexpr FileType WordPictures(const char* data, const char* index) {
  const GroupLoop gospels{VerseParams(kModuleWordPictures, kJohnFirstVerse), 0, kJohnFirstVerse};
  const GroupLoop letters{VerseParams(kModuleWordPictures, kHebrewsFirstVerse, kActsFirstVerse), kActsFirstVerse,
                          kHebrewsFirstVerse};
  return {data,
          index,
          kVerseKeyedRecords,
          {kVerseKeyedRecords, 2, {gospels, letters}, false},
          {kVerseKeyedRecords, 1, {gospels, {}}, false}};
}

constexpr FileType kFileTypes[kFileTypeCount + 1] = {
    {"", "", 0, {}, {}},
    Lexicon("LEX.DAT", "LEX.NDX", kModuleHebrew, kModuleGreek),
    Lexicon("LEX2.DAT", "LEX2.NDX", kModuleHebrew2, kModuleGreek2),
    VerseKeyed("TSK.DAT", "TSK.NDX", kModuleTsk),
    VerseKeyed("COMMENT.VKC", "COMMENT.NDX", kModuleNotes),
    VerseKeyed("PNT.DAT", "PNT.NDX", kModulePnt),
    Topics("TOPICS.DAT", "TOPICS.NDX", kModuleTopics),
    Topics("TOPICS2.DAT", "TOPICS2.NDX", kModuleTopics2),
    VerseKeyed("MARGINOT.DAT", "MARGINOT.NDX", kModuleMarginot, false),  // ignores the demonstration
    WordPictures("RWP.DAT", "RWP.NDX"),
};

// The file type as a C library's atoi reads it: optional blanks and sign,
// then digits; anything else gives 0.
long ParseFileType(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < 1000000) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// One group, then the data written so far is pushed to the disk's buffers.
GroupOutcome Group(ConverterRun& run, const GroupParams& params, long offset) {
  const GroupOutcome outcome = ConvertGroup(run, params, offset);
  if (outcome != GroupOutcome::kDone) return outcome;
  return recordpair::FlushRecordData(run.pair) ? GroupOutcome::kDone : GroupOutcome::kPairDeleted;
}

GroupOutcome RunGroupLoops(ConverterRun& run, const RunPlan& plan) {
  for (int i = 0; i < plan.loopCount; ++i) {
    const GroupLoop& loop = plan.loops[i];
    for (long offset = loop.from; offset < loop.below; offset += kGroupRecords) {
      const GroupOutcome outcome = Group(run, loop.params, offset);
      if (outcome != GroupOutcome::kDone) return outcome;
    }
  }
  if (!plan.lastVerseGroup) return GroupOutcome::kDone;
  const GroupParams& params = plan.loops[0].params;
  const std::string last = BuildSourcePath(run.basePath, params.module, run.style, kLastVerseGroup);
  if (run.sources.Locate(last).empty()) return GroupOutcome::kDone;
  return Group(run, params, kLastVerseGroup);
}

int Usage(platform::Console& console, const char* error) {
  console.Write(error);
  PrintUsage(console);
  return kExitUsage;
}

std::string OutputPath(const std::string& directory, const char* name) {
  return AddBackslash(directory) + name;
}

}  // namespace

void PrintUsage(platform::Console& console) {
  console.Write(kUsageSyntax);
  console.Write(kUsageTypes);
}

std::string CheckDirectory(const std::string& argument, platform::Console& console) {
  std::string path = platform::NativeSeparators(argument);
  if (path.size() > 1 && path.back() == platform::kSeparator) path.pop_back();
  const std::string found = platform::FindPath(path);
  if (!found.empty() && platform::PathExists(found)) return found;
  console.Write(platform::Format("\n\aError! %s can't be accessed.", path.c_str()));
  PrintUsage(console);
  return std::string();
}

static int RunModconvBody(const std::vector<std::string>& args, platform::Console& console) {
  if (!args.empty() && platform::IsHelpArgument(args[0])) {
    console.Write(kHelp);
    return kExitFinished;
  }
  if (!args.empty() && args[0] == "--version") {
    console.Write(platform::VersionLine("modconv", kVersion));
    return kExitFinished;
  }
  const std::string problem = platform::ArgumentProblem("modconv", args);
  if (!problem.empty()) {
    console.Write(problem);
    return kExitUsage;
  }

  console.Write(platform::Format("MODCONV.EXE  Version %s  Copyright (c) the Vellumprep developers", kVersion));
  console.Write("\nMODCONV.EXE converts Online Bible V6 text files to Vellumkeep's Format.");
  if (args.size() < 2) return Usage(console, "\n\aError! Arguments Required.");
  const std::string base = CheckDirectory(args[0], console);
  if (base.empty()) return kExitUsage;
  const std::string destination = CheckDirectory(args[1], console);
  if (destination.empty()) return kExitUsage;
  const long fileType = args.size() > 2 ? ParseFileType(args[2]) : 0;
  if (fileType < 1 || fileType > kFileTypeCount)
    return Usage(console, "\n\aError! Invalid [file type], must be 1 thru 9");
  const bool demo = args.size() > 3 && !args[3].empty() && (args[3][0] == 'D' || args[3][0] == 'd');
  const FileType& type = kFileTypes[fileType];
  const RunPlan& plan = demo ? type.demo : type.full;

  ConverterRun run(console);
  run.basePath = base;
  run.pair.dataPath = OutputPath(destination, type.dataName);
  run.pair.indexPath = OutputPath(destination, type.indexName);
  // The style of the first module serves the whole run (the Greek half of a
  // lexicon included).
  run.style = FindSourceStyle(run.basePath, type.full.loops[0].params.module, console);
  if (run.style < 0) return kExitFailed;
  if (!recordpair::CreateRecordPair(run.pair, type.recordCount)) return kExitFailed;
  console.Write(platform::Format("\nProcessing %s and %s, %d records to process...\n", run.pair.dataPath.c_str(),
                                 run.pair.indexPath.c_str(), plan.shownCount));
  switch (RunGroupLoops(run, plan)) {
    case GroupOutcome::kDone:
      break;
    case GroupOutcome::kPairDeleted:
      return kExitFailed;
    case GroupOutcome::kPairKept:
      // Stopped early: what was written stays, its index complete.
      recordpair::CloseRecordPair(run.pair);
      return kExitFailed;
  }
  if (!recordpair::CloseRecordPair(run.pair)) return kExitFailed;
  console.Write("\n\aFinished!\n");
  return kExitFinished;
}

int RunModconv(const std::vector<std::string>& args, platform::Console& console) {
  const int status = RunModconvBody(args, console);
  console.Flush();
  return status;
}

}  // namespace modconv
