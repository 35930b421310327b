// The built program, run as a user runs it: command line, output names and
// places, the existing-file prompt, failures and interruption.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>

#include "platform/paths.h"
#include "tests/support/compare.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/word_files.h"
#include "tests/wordindex/fixtures.h"
#include "tests/wordindex/literal_build.h"
#include "tools/makedb/database_writer.h"
#include "wordindex/start_builder.h"

namespace wordindex_test {
namespace {

using testsupport::FileExists;
using testsupport::ProgramPath;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

const char kBanner[] =
    "\n\tTALLYGEN.EXE  Version 1.0  Copyright (c) the Vellumprep developers\n"
    "TALLYGEN.EXE creates supplemental Online Bible database files to speed\n"
    "Vellumkeep's searches on OLB databases.\n";

const char kUsage[] =
    "\a\nTALLYGEN Syntax:  TALLYGEN [olbpath] [optpath]  <Enter>\n"
    "Where: [olbpath] is the path to the Online Bible directory containing\n"
    "TEXT.DAT. Example: C:\\BIBLE\\SCHOLAR\n"
    "Where: [optpath] is an optional path for the new supplemental files.\n"
    "NOTE: The [optpath] is only for CD-ROM based Online Bible databases.\n";

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(d);
  return names;
}

std::vector<std::string> SampleVerses() {
  return {"In the beginning God created | the heaven and the earth.",
          "And the earth was without form, and void; | and darkness <7> was upon the face of the deep.",
          "And the LORD God said, | Let there be light: | and there was light.", "Jesus wept."};
}

// The files of a complete build of `written` in dir/NAME.
void ExpectComplete(const dbwriter::WrittenDatabase& written, const std::string& dir, const std::string& name) {
  std::string wds, xrf;
  testsupport::ExpectedWordFiles(written, wds, xrf);
  EXPECT_EQ(testsupport::FirstDifference(ReadFile(dir + "/" + name + ".WDS"), wds), "") << dir << "/" << name << ".WDS";
  EXPECT_EQ(testsupport::FirstDifference(ReadFile(dir + "/" + name + ".XRF"), xrf), "") << dir << "/" << name << ".XRF";
}

TEST(Tallygen, NoArgumentPrintsTheUsageAndCreatesNothing) {
  TempDir tmp;
  auto result = RunProgram(ProgramPath("tallygen"), {}, tmp.Path());
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.output, std::string(kBanner) + kUsage);
  EXPECT_TRUE(Entries(tmp.Path()).empty());
}

TEST(Tallygen, HelpAndVersion) {
  auto help = RunProgram(ProgramPath("tallygen"), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("Usage: tallygen [olbpath] [optpath]"), std::string::npos) << help.output;
  EXPECT_EQ(RunProgram(ProgramPath("tallygen"), {"-h"}).output, help.output);
  auto version = RunProgram(ProgramPath("tallygen"), {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "tallygen 1.0\n");
}

TEST(Tallygen, BuildsBesideTheDatabase) {
  TempDir tmp;
  std::string dir = tmp / "Scholar";
  auto written = WriteTextDatabase(dir, SampleVerses());
  auto result = RunProgram(ProgramPath("tallygen"), {dir});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output.rfind(kBanner, 0), 0u);
  ExpectComplete(written, dir, "SCHOLAR");
  std::set<std::string> names = Entries(dir);
  for (const std::string& name : names) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(Tallygen, LowerCaseDatabaseFileNames) {
  TempDir tmp;
  std::string dir = tmp / "kjv";
  dbwriter::Layout layout;
  layout.lowerCaseNames = true;
  auto written = WriteTextDatabase(dir, SampleVerses(), layout);
  ASSERT_TRUE(FileExists(dir + "/text.dat"));
  auto result = RunProgram(ProgramPath("tallygen"), {dir});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  ExpectComplete(written, dir, "KJV");
}

TEST(Tallygen, OptionalPathTakesTheFiles) {
  TempDir tmp;
  std::string dir = tmp / "bible/scholar";
  auto written = WriteTextDatabase(dir, SampleVerses());
  testsupport::MakeDirectories(tmp / "Out");
  // The optional directory is found whatever the case it is given in.
  auto result = RunProgram(ProgramPath("tallygen"), {dir, tmp / "OUT"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  ExpectComplete(written, tmp / "Out", "SCHOLAR");
  EXPECT_FALSE(FileExists(dir + "/SCHOLAR.WDS"));
}

TEST(Tallygen, InvalidOptionalPath) {
  TempDir tmp;
  std::string dir = tmp / "scholar";
  WriteTextDatabase(dir, SampleVerses());
  WriteFile(tmp / "plainfile", "x");
  for (const std::string& opt : {tmp / "missing", tmp / "plainfile"}) {
    auto result = RunProgram(ProgramPath("tallygen"), {dir, opt});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, std::string(kBanner) + "\a\nUnable to validate optional path.\n" + opt +
                                 " is likely invalid. Check and restart.\n");
    EXPECT_FALSE(FileExists(dir + "/SCHOLAR.WDS"));
  }
}

TEST(Tallygen, ThreeArgumentsIgnoreTheSecond) {
  TempDir tmp;
  std::string dir = tmp / "scholar";
  auto written = WriteTextDatabase(dir, SampleVerses());
  auto result = RunProgram(ProgramPath("tallygen"), {dir, tmp / "missing", "extra"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  ExpectComplete(written, dir, "SCHOLAR");
}

TEST(Tallygen, UnopenableDatabase) {
  TempDir tmp;
  std::string noText = tmp / "notext";
  WriteTextDatabase(noText, SampleVerses());
  ASSERT_TRUE(platform::DeleteFile(noText + "/TEXT.DAT"));
  for (const std::string& dir : {tmp / "missing", noText}) {
    auto result = RunProgram(ProgramPath("tallygen"), {dir});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, std::string(kBanner) + "\a\nUnable to initialize Online Bible routines.\n" + dir +
                                 " is likely invalid. Check and restart.\n");
  }
  EXPECT_EQ(Entries(noText).count("NOTEXT.WDS"), 0u);
}

// The name comes from the directory's last component; where the files go
// follows the argument, its directories found whatever their case.
TEST(Tallygen, OutputNamesAndPlaces) {
  struct Case {
    const char* make;      // the database directory, under the temporary one
    const char* argument;  // as given, relative to the working directory
    const char* cwd;       // working directory, under the temporary one
    const char* files;     // where NAME.WDS and NAME.XRF must appear
    const char* name;
  };
  const Case cases[] = {
      {"bible/scholar", "bible/scholar/", "", "bible/scholar", "SCHOLAR"},
      {"bible/scholar", "bible\\scholar\\\\", "", "bible/scholar", "SCHOLAR"},
      {"Bible/Kjv", "bible/KJV", "", "Bible/Kjv", "KJV"},
      {"web", ".", "web", "web", "WEB"},
      {"top/web", "sub/..", "top/web", "top/web", "WEB"},
      {"x.WDS/db", "x.WDS/db", "", "x.WDS/db", "DB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir tmp;
    auto written = WriteTextDatabase(tmp / c.make, SampleVerses());
    testsupport::MakeDirectories(tmp / (std::string(c.make) + "/sub"));
    std::string cwd = std::string(c.cwd).empty() ? tmp.Path() : tmp / c.cwd;
    auto result = RunProgram(ProgramPath("tallygen"), {c.argument}, cwd);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ExpectComplete(written, tmp / c.files, c.name);
  }
}

// The name the files get, and on Windows never a drive's colon: a drive's
// root is a root like "/", a path relative to a drive names what follows it.
TEST(Tallygen, OutputNameTable) {
  struct Case {
    const char* olbpath;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\BIBLE\\SCHOLAR", "SCHOLAR"},
      {"\\SCHOLAR", "SCHOLAR"},
      {"scholar", "SCHOLAR"},
      {"/bible/Kjv1611//", "KJV1611"},
      {"/bible/web/sub/..", "WEB"},
      {"/", "SCHOLAR"},
#ifdef _WIN32
      {"E:\\", "SCHOLAR"},
      {"E:/", "SCHOLAR"},
      {"\\\\?\\E:\\", "SCHOLAR"},
      {"\\\\?\\E:\\Bible\\kjv\\", "KJV"},
      {"\\\\server\\share\\", "SCHOLAR"},
      {"\\\\server\\share\\web", "WEB"},
      {"C:dot", "DOT"},
      {"C:\\BIBLE\\KJV\\", "KJV"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.olbpath);
    const std::string name = wordindex::OutputName(c.olbpath);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(name.find(':'), std::string::npos);
  }
}

// An existing output is replaced only after a key; Esc, or nothing more to
// read, keeps it.
TEST(Tallygen, ExistingFilesPrompt) {
  struct Case {
    const char* name;
    const char* keys;
    int status;
    bool wdsNew;       // the .WDS was deleted and made again
    bool wdsComplete;  // ... and holds the built index
    bool xrfNew;
    int prompts;
  };
  const Case cases[] = {
      {"two keys", "xy", 0, true, true, true, 2},
      {"Enter is a key too", "\n\r", 0, true, true, true, 2},
      {"Esc at the first", "\x1b", 1, false, false, false, 1},
      {"end of input", "", 1, false, false, false, 1},
      {"Esc at the second", "x\x1b", 1, true, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    std::string dir = tmp / "scholar";
    auto written = WriteTextDatabase(dir, SampleVerses());
    WriteFile(dir + "/SCHOLAR.WDS", "old word file");
    WriteFile(dir + "/SCHOLAR.XRF", "old verse maps");
    auto result = RunProgram(ProgramPath("tallygen"), {dir}, "", c.keys);
    EXPECT_EQ(result.exitCode, c.status) << result.output;
    std::string wdsPrompt = "\a\n" + dir + "/SCHOLAR.WDS already exists!\nPress <Any Key> to DELETE and re-create. "
                            "Press <Esc> to abort.\n";
    std::string xrfPrompt = "\a\n" + dir + "/SCHOLAR.XRF already exists!\nPress <Any Key> to DELETE and re-create. "
                            "Press <Esc> to abort.\n";
    EXPECT_NE(result.output.find(wdsPrompt), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(xrfPrompt) != std::string::npos, c.prompts == 2) << result.output;
    if (c.status != 0) {
      EXPECT_EQ(result.output.substr(result.output.size() - 19), "Program Terminated.");
    }
    std::string wds = ReadFile(dir + "/SCHOLAR.WDS");
    std::string xrf = ReadFile(dir + "/SCHOLAR.XRF");
    if (c.wdsComplete) {
      ExpectComplete(written, dir, "SCHOLAR");
    } else {
      EXPECT_EQ(wds, c.wdsNew ? "" : "old word file");
      EXPECT_TRUE(FileExists(dir + "/SCHOLAR.WDS"));
      EXPECT_EQ(xrf, c.xrfNew ? "" : "old verse maps");
    }
  }
}

// A build stopped by a signal leaves the two outputs empty, as start-up
// made them, and no temporary file. A stop that lands after the outputs
// were complete (a slow delivery, as of a console event under wine) leaves
// them complete: never anything in between.
TEST(Tallygen, InterruptedBuildLeavesNothingThatLooksComplete) {
  TempDir tmp;
  std::string dir = tmp / "big";
  std::vector<std::string> verses;
  std::string vocabulary;
  for (unsigned v = 0; v < 20000; ++v) {
    std::string word;
    for (unsigned i = v; ; i /= 26) {
      word += static_cast<char>('a' + i % 26);
      if (i < 26) break;
    }
    verses.push_back("q" + word + " and the");
  }
  WriteTextDatabase(dir, verses);
  TempDir wholeTmp;
  const std::string whole = wholeTmp / "big";
  WriteTextDatabase(whole, verses);
  ASSERT_EQ(RunProgram(ProgramPath("tallygen"), {whole}).exitCode, 0);
  auto result =
      testsupport::RunProgramAndStop(ProgramPath("tallygen"), {dir}, "", "", 20000, testsupport::Stop::kTerminate);
  if (!result.stopUnavailable.empty()) GTEST_SKIP() << result.stopUnavailable;
  ASSERT_TRUE(result.stopped) << "the build ended before the signal; exit " << result.exitCode;
  std::set<std::string> names = Entries(dir);
  for (const std::string& name : names) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  EXPECT_TRUE(FileExists(dir + "/BIG.WDS"));
  const std::string wds = ReadFile(dir + "/BIG.WDS");
  const std::string xrf = ReadFile(dir + "/BIG.XRF");
  if (wds.empty()) {
    EXPECT_EQ(xrf, "");
  } else {
    EXPECT_TRUE(wds == ReadFile(whole + "/BIG.WDS")) << "a word file that is not the whole";
    EXPECT_TRUE(xrf == ReadFile(whole + "/BIG.XRF")) << "verse maps that are not the whole";
  }
}

TEST(Tallygen, RealKjv) {
  VP_REQUIRE_SHARED_DATA(data);
  TempDir tmp;
  std::string dir = tmp / "KJV";
  testsupport::MakeDirectories(dir);
  dbwriter::DatabaseSpec spec;
  std::string error;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(data + "/kjv.tsv", spec, &error)) << error;
  ASSERT_EQ(spec.verses.size(), 31102u);
  dbwriter::WrittenDatabase written;
  ASSERT_TRUE(dbwriter::WriteDatabase(dir, spec, dbwriter::Layout(), &written, &error)) << error;
  auto result = RunProgram(ProgramPath("tallygen"), {dir});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  ExpectComplete(written, dir, "KJV");
  // The three commonest words stand in more than 16000 verses each.
  int common = 0;
  for (const auto& entry : written.dictionary) common += entry.verses.size() > 16000;
  EXPECT_EQ(common, 3);
  std::string wds, xrf;
  ASSERT_TRUE(LiteralBuildOf(dir, wds, xrf));
  EXPECT_EQ(testsupport::FirstDifference(ReadFile(dir + "/KJV.WDS"), wds), "");
  EXPECT_EQ(testsupport::FirstDifference(ReadFile(dir + "/KJV.XRF"), xrf), "");
}

}  // namespace
}  // namespace wordindex_test
