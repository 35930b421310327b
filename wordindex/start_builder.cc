#include "wordindex/start_builder.h"

#include "olbroutines/database.h"
#include "platform/ascii.h"
#include "platform/paths.h"
#include "wordindex/tallygen.h"

namespace wordindex {

namespace {

const char kUsageText[] =
    "\a\nTALLYGEN Syntax:  TALLYGEN [olbpath] [optpath]  <Enter>\n"
    "Where: [olbpath] is the path to the Online Bible directory containing\n"
    "TEXT.DAT. Example: C:\\BIBLE\\SCHOLAR\n"
    "Where: [optpath] is an optional path for the new supplemental files.\n"
    "NOTE: The [optpath] is only for CD-ROM based Online Bible databases.\n";

std::string UpperCase(std::string text) {
  for (char& c : text) c = platform::AsciiCapital(c);
  return text;
}

// The database in olbpath cannot be opened or its files cannot be read.
void ReportUnusableDatabase(const std::string& olbpath, platform::Console& console) {
  console.Write(platform::Format(
      "\a\nUnable to initialize Online Bible routines.\n%s is likely invalid. Check and restart.\n", olbpath.c_str()));
}

// Whether a new file may be put into the directory of `path`.
bool DirectoryTakesFiles(const std::string& path) {
  std::string dir = platform::DirectoryPart(path);
  return platform::IsReadWrite(dir.empty() ? std::string(".") : dir);
}

// Asks before an existing output is replaced and checks that it may be:
// the file is replaced only at the end of a complete build, by a rename,
// which would get past a file's own protection, so the access that a
// delete and a create would need is checked here, where they stood.
// Returns kReady when the output may be written.
StartResult CheckOutput(const std::string& path, platform::Console& console) {
  if (platform::PathExists(path) && platform::IsReadWrite(path)) {
    console.WritePrompt(platform::Format(
        "\a\n%s already exists!\nPress <Any Key> to DELETE and re-create. Press <Esc> to abort.\n", path.c_str()));
    int key = console.ReadKey();
    // Nothing more to read counts as Esc: no file is replaced unasked.
    if (key == platform::kKeyEscape || key == platform::kEndOfInput) {
      console.Write("Program Terminated.");
      return StartResult::kAborted;
    }
    if (!platform::IsRegularFile(path) || !DirectoryTakesFiles(path)) {
      console.Write(platform::Format("\a\nUnable to delete %s\nCheck file read-write attribute and restart.\n",
                                     path.c_str()));
      return StartResult::kFailed;
    }
    return StartResult::kReady;
  }
  // A name that exists in any other form (a read-only file, a dangling
  // link) is refused, never followed or replaced.
  if (platform::PathExists(path) || platform::IsSymbolicLink(path) || !DirectoryTakesFiles(path)) {
    ReportCreateFailure(path, console);
    return StartResult::kFailed;
  }
  return StartResult::kReady;
}

// The last component of a path after its root, trailing separators
// ignored: empty for a root alone ("/", "E:/", "//?/E:/", "//server/share/")
// and for a drive's current directory ("C:"), so that a drive letter and
// its colon never end up in a file name.
std::string LastComponent(const std::string& path) {
  std::string native = platform::NativeSeparators(path);
  std::string rest = native.substr(platform::RootLength(native));
  while (!rest.empty() && platform::IsSeparator(rest.back())) rest.pop_back();
  return platform::FileNamePart(rest);
}

}  // namespace

void PrintBanner(platform::Console& console) {
  console.Write(platform::Format("\n\tTALLYGEN.EXE  Version %s  Copyright (c) the Vellumprep developers\n", kVersion));
  console.Write(
      "TALLYGEN.EXE creates supplemental Online Bible database files to speed\n"
      "Vellumkeep's searches on OLB databases.\n");
}

void PrintUsage(platform::Console& console) { console.Write(kUsageText); }

std::string OutputName(const std::string& olbpath) {
  std::string name = LastComponent(olbpath);
  if (name.empty() || name == "." || name == "..") name = LastComponent(platform::AbsolutePath(olbpath));
  if (name.empty()) name = "SCHOLAR";
  return UpperCase(name);
}

std::string OutputDirectory(const std::vector<std::string>& args) {
  const std::string& dir = args.size() == 2 ? args[1] : args[0];
  return platform::FindPath(dir);
}

StartResult StartBuilder(const std::vector<std::string>& args, platform::Console& console, OutputFiles& files) {
  PrintBanner(console);
  if (args.empty()) {
    PrintUsage(console);
    return StartResult::kUsage;
  }
  const std::string& olbpath = args[0];
  if (!olb::OpenDatabase(platform::StripTrailingSeparators(olbpath))) {
    ReportUnusableDatabase(olbpath, console);
    return StartResult::kFailed;
  }
  // The database just opened is the last of the table (number 0 in a fresh
  // process).
  olb::SelectDatabase(olb::openDatabaseCount - 1, 1);
  if (olb::currentDatabase == nullptr || !olb::currentDatabase->filesOpen) {
    ReportUnusableDatabase(olbpath, console);
    return StartResult::kFailed;
  }
  if (args.size() == 2 && !platform::IsDirectory(platform::FindPath(args[1]))) {
    console.Write(platform::Format("\a\nUnable to validate optional path.\n%s is likely invalid. Check and restart.\n",
                                   args[1].c_str()));
    return StartResult::kFailed;
  }
  std::string name = OutputName(olbpath);
  std::string dir = OutputDirectory(args);
  files.wdsPath = platform::JoinPath(dir, name + ".WDS");
  files.xrfPath = platform::JoinPath(dir, name + ".XRF");

  StartResult result = CheckOutput(files.wdsPath, console);
  if (result != StartResult::kReady) return result;
  result = CheckOutput(files.xrfPath, console);
  if (result != StartResult::kReady) return result;
  if (!OpenTemporaryFiles(files, console)) {
    AbandonOutputs(files);
    return StartResult::kFailed;
  }
  return StartResult::kReady;
}

}  // namespace wordindex
