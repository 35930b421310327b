#include "converter/modconv.h"

#include <cctype>

#include "converter/record_pair_writer.h"
#include "converter/source_paths.h"
#include "converter/v6_reader.h"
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

constexpr long kVerseTotal = recordpair::kVerseKeyedRecords;  // 31102
constexpr long kDemoVerseFirst = 26045;
constexpr long kDemoVerseLimit = 26950;
constexpr long kHebrewRecords = 8853;
constexpr long kGreekRecords = 5899;
// The group offset that maps to source file V31100, which holds the last
// Old Testament verses when a module keeps them apart.
constexpr long kLastVerseGroup = 23144;

struct FileType {
  int firstModule;
  const char* dataName;
  const char* indexName;
  int recordCount;
};

const FileType kFileTypes[10] = {
    {0, "", "", 0},
    {0, "LEX.DAT", "LEX.NDX", recordpair::kLexiconRecords},
    {1, "LEX2.DAT", "LEX2.NDX", recordpair::kLexiconRecords},
    {4, "TSK.DAT", "TSK.NDX", recordpair::kVerseKeyedRecords},
    {5, "COMMENT.VKC", "COMMENT.NDX", recordpair::kVerseKeyedRecords},
    {8, "PNT.DAT", "PNT.NDX", recordpair::kVerseKeyedRecords},
    {6, "TOPICS.DAT", "TOPICS.NDX", recordpair::kTopicsRecords},
    {7, "TOPICS2.DAT", "TOPICS2.NDX", recordpair::kTopicsRecords},
    {9, "MARGINOT.DAT", "MARGINOT.NDX", recordpair::kVerseKeyedRecords},
    {10, "RWP.DAT", "RWP.NDX", recordpair::kVerseKeyedRecords},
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
int Group(ConverterRun& run, const GroupParams& params, long offset) {
  if (!ConvertGroup(run, params, offset)) return 0;
  return recordpair::FlushRecordData(run.pair);
}

int Loop(ConverterRun& run, const GroupParams& params, long from, long below) {
  for (long offset = from; offset < below; offset += 50)
    if (!Group(run, params, offset)) return 0;
  return 1;
}

// The verse-keyed types 3, 4, 5 and 8: the whole canon, or the demonstration
// range. A full run also reads V31100 when the module has it.
int VerseLoops(ConverterRun& run, int module, bool demo) {
  const long limit = demo ? kDemoVerseLimit : kVerseTotal;
  const GroupParams params{module, 0, -1, limit, -1, 0};
  if (demo) return Loop(run, params, kDemoVerseFirst, kDemoVerseLimit);
  if (!Loop(run, params, 0, kVerseTotal)) return 0;
  const std::string last = BuildSourcePath(run.basePath, module, run.style, kLastVerseGroup);
  if (run.sources.Locate(last).empty()) return 1;
  return Group(run, params, kLastVerseGroup);
}

int TopicsLoop(ConverterRun& run, int module, bool demo) {
  const GroupParams params{module, 0, -1, recordpair::kTopicsRecords, 0, 0};
  for (long offset = 0;; offset += 50) {
    if (!Group(run, params, offset)) return 0;
    if (demo && offset > 1000) return 1;
    if (offset + 50 > recordpair::kTopicsRecords) return 1;
  }
}

int RunGroupLoops(ConverterRun& run, int fileType, bool demo) {
  const int module = kFileTypes[fileType].firstModule;
  switch (fileType) {
    case 1:
    case 2: {
      const GroupParams hebrew{module, 0, 0, recordpair::kLexiconRecords, 0, 0};
      const GroupParams greek{module + 2, kHebrewRecords, 0, recordpair::kLexiconRecords, 0, 0};
      return Loop(run, hebrew, 0, kHebrewRecords) && Loop(run, greek, 0, kGreekRecords);
    }
    case 3:
    case 4:
    case 5:
      return VerseLoops(run, module, demo);
    case 6:
    case 7:
      return TopicsLoop(run, module, demo);
    case 8:
      return VerseLoops(run, module, false);
    default: {  // 9: Word Pictures, New Testament only, in two ranges
      if (!Loop(run, GroupParams{module, 0, -1, 26045, -1, 0}, 0, 26045)) return 0;
      if (demo) return 1;
      return Loop(run, GroupParams{module, 0, -1, 29964, -1, 26924}, 26924, 29964);
    }
  }
}

int ShownCount(int fileType, bool demo) {
  if (fileType >= 3 && fileType <= 5 && demo) return static_cast<int>(kDemoVerseLimit);
  return kFileTypes[fileType].recordCount;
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
  if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
    PrintUsage(console);
    console.Write("\n");
    return kExitFinished;
  }
  if (!args.empty() && args[0] == "--version") {
    console.Write(platform::VersionLine("modconv", kVersion));
    return kExitFinished;
  }

  console.Write(platform::Format("MODCONV.EXE  Version %s  Copyright (c) the Vellumprep developers", kVersion));
  console.Write("\nMODCONV.EXE converts Online Bible V6 text files to Vellumkeep's Format.");
  if (args.size() < 2) return Usage(console, "\n\aError! Arguments Required.");
  const std::string base = CheckDirectory(args[0], console);
  if (base.empty()) return kExitUsage;
  const std::string destination = CheckDirectory(args[1], console);
  if (destination.empty()) return kExitUsage;
  const long fileType = args.size() > 2 ? ParseFileType(args[2]) : 0;
  if (fileType < 1 || fileType > 9) return Usage(console, "\n\aError! Invalid [file type], must be 1 thru 9");
  const bool demo = args.size() > 3 && !args[3].empty() && (args[3][0] == 'D' || args[3][0] == 'd');
  const FileType& type = kFileTypes[fileType];

  ConverterRun run(console);
  run.basePath = base;
  run.pair.dataPath = OutputPath(destination, type.dataName);
  run.pair.indexPath = OutputPath(destination, type.indexName);
  run.style = FindSourceStyle(run.basePath, type.firstModule, console);
  if (run.style < 0) return kExitFailed;
  if (!recordpair::CreateRecordPair(run.pair, type.recordCount)) return kExitFailed;
  console.Write(platform::Format("\nProcessing %s and %s, %d records to process...\n", run.pair.dataPath.c_str(),
                                 run.pair.indexPath.c_str(), ShownCount(static_cast<int>(fileType), demo)));
  if (!RunGroupLoops(run, static_cast<int>(fileType), demo)) {
    // Stopped early: what was written stays, its index complete.
    if (run.pair.open) recordpair::CloseRecordPair(run.pair);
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
