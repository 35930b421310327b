// The built program, run as a user runs it: command line, output names and
// places, the existing-file prompt, failures and interruption.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>

#include "platform/paths.h"
#include "tests/support/compare.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/system_facilities.h"
#include "tests/support/temp_dir.h"
#include "tests/support/word_files.h"
#include "tests/wordindex/fixtures.h"
#include "tests/wordindex/literal_build.h"
#include "tools/olbmake/database_writer.h"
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

std::string Prompt(const std::string& path) {
  return "\a\n" + path + " already exists!\nPress <Any Key> to DELETE and re-create. Press <Esc> to abort.\n";
}

// The names in dir that are neither the database's files nor the outputs:
// temporary files and backups a run left behind.
std::set<std::string> LeftOver(const std::string& dir, const std::string& name) {
  std::set<std::string> left;
  for (const std::string& entry : Entries(dir))
    if (entry.find(".DAT") == std::string::npos && entry != name + ".WDS" && entry != name + ".XRF")
      left.insert(entry);
  return left;
}

// An existing output is replaced only after a key, and only by a complete
// build: Esc, or nothing more to read, at either prompt leaves both files
// exactly as they were.
TEST(Tallygen, ExistingFilesPrompt) {
  struct Case {
    const char* name;
    bool wdsExists;
    bool xrfExists;
    const char* keys;
    int status;  // 0: both files replaced by the build
    int prompts;
  };
  const Case cases[] = {
      {"two keys", true, true, "xy", 0, 2},
      {"Enter is a key too", true, true, "\n\r", 0, 2},
      {"Esc at the first", true, true, "\x1b", 1, 1},
      {"end of input", true, true, "", 1, 1},
      {"Esc at the second", true, true, "x\x1b", 1, 2},
      {"end of input at the second", true, true, "x", 1, 2},
      {"only the verse maps, Esc", false, true, "\x1b", 1, 1},
      {"only the verse maps, a key", false, true, "x", 0, 1},
      {"only the word file, a key", true, false, "x", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    std::string dir = tmp / "scholar";
    auto written = WriteTextDatabase(dir, SampleVerses());
    if (c.wdsExists) WriteFile(dir + "/SCHOLAR.WDS", "old word file");
    if (c.xrfExists) WriteFile(dir + "/SCHOLAR.XRF", "old verse maps");
    auto result = RunProgram(ProgramPath("tallygen"), {dir}, "", c.keys);
    EXPECT_EQ(result.exitCode, c.status) << result.output;
    std::string prompts;
    if (c.wdsExists) prompts += Prompt(dir + "/SCHOLAR.WDS");
    if (c.xrfExists && c.prompts == (c.wdsExists ? 2 : 1)) prompts += Prompt(dir + "/SCHOLAR.XRF");
    EXPECT_EQ(result.output.substr(0, std::string(kBanner).size() + prompts.size()), kBanner + prompts);
    if (c.status == 0) {
      ExpectComplete(written, dir, "SCHOLAR");
    } else {
      EXPECT_EQ(result.output, kBanner + prompts + "Program Terminated.");
      EXPECT_EQ(FileExists(dir + "/SCHOLAR.WDS"), c.wdsExists);
      EXPECT_EQ(FileExists(dir + "/SCHOLAR.XRF"), c.xrfExists);
      EXPECT_EQ(ReadFile(dir + "/SCHOLAR.WDS"), c.wdsExists ? "old word file" : "");
      EXPECT_EQ(ReadFile(dir + "/SCHOLAR.XRF"), c.xrfExists ? "old verse maps" : "");
    }
    EXPECT_EQ(LeftOver(dir, "SCHOLAR"), std::set<std::string>());
  }
}

// A database big enough that its build can be stopped or made to fail part
// way, and the files of its complete build.
struct BigDatabase {
  TempDir tmp;
  TempDir wholeTmp;
  std::string dir = tmp / "big";
  std::string whole = wholeTmp / "big";
  std::vector<std::string> verses;

  BigDatabase() {
    for (unsigned v = 0; v < 20000; ++v) {
      std::string word;
      for (unsigned i = v;; i /= 26) {
        word += static_cast<char>('a' + i % 26);
        if (i < 26) break;
      }
      verses.push_back("q" + word + " and the");
    }
    WriteTextDatabase(dir, verses);
    WriteTextDatabase(whole, verses);
  }
  std::string Wds() const { return ReadFile(dir + "/BIG.WDS"); }
  std::string Xrf() const { return ReadFile(dir + "/BIG.XRF"); }
};

// A build stopped by a signal leaves the outputs as they were before it
// (an old pair whole, or none), and no temporary file or backup. A stop
// that lands after the new files were complete and in place (a slow
// delivery, as of a console event under wine) leaves them complete: never
// anything in between.
TEST(Tallygen, InterruptedBuildLeavesTheOldFiles) {
  for (bool oldPair : {true, false}) {
    SCOPED_TRACE(oldPair ? "an old pair" : "no old files");
    BigDatabase db;
    ASSERT_EQ(RunProgram(ProgramPath("tallygen"), {db.whole}).exitCode, 0);
    if (oldPair) {
      WriteFile(db.dir + "/BIG.WDS", "old word file");
      WriteFile(db.dir + "/BIG.XRF", "old verse maps");
    }
    auto result = testsupport::RunProgramAndStop(ProgramPath("tallygen"), {db.dir}, "", oldPair ? "xy" : "", 20000,
                                                 testsupport::Stop::kTerminate);
    if (!result.stopUnavailable.empty()) GTEST_SKIP() << result.stopUnavailable;
    ASSERT_TRUE(result.stopped) << "the build ended before the signal; exit " << result.exitCode;
    EXPECT_EQ(LeftOver(db.dir, "BIG"), std::set<std::string>());
    const bool complete = db.Wds() == ReadFile(db.whole + "/BIG.WDS");
    if (complete) {
      EXPECT_TRUE(db.Xrf() == ReadFile(db.whole + "/BIG.XRF")) << "verse maps that are not the whole";
    } else if (oldPair) {
      EXPECT_EQ(db.Wds(), "old word file");
      EXPECT_EQ(db.Xrf(), "old verse maps");
    } else {
      EXPECT_FALSE(FileExists(db.dir + "/BIG.WDS"));
      EXPECT_FALSE(FileExists(db.dir + "/BIG.XRF"));
    }
  }
}

// A write that fails during the build (the disk full) is reported with the
// file's name and leaves the old pair whole.
TEST(Tallygen, FailedWriteLeavesTheOldFiles) {
  VP_REQUIRE_FACILITY(testsupport::Facility::kFileSizeLimit);
  BigDatabase db;
  WriteFile(db.dir + "/BIG.WDS", "old word file");
  WriteFile(db.dir + "/BIG.XRF", "old verse maps");
  testsupport::RunSettings settings;
  settings.stdinText = "xy";
  // Below the word file's size (four bytes a word) and its first write.
  settings.fileSizeLimit = 40000;
  auto result = testsupport::RunProgramWith(ProgramPath("tallygen"), {db.dir}, settings);
  ASSERT_NE(result.exitCode, testsupport::kCannotSetUp);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  const std::string message =
      "\a\nUnable to write " + db.dir + "/BIG.WDS\nMake sure the disk has room and restart.\n";
  EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
  EXPECT_EQ(db.Wds(), "old word file");
  EXPECT_EQ(db.Xrf(), "old verse maps");
  EXPECT_EQ(LeftOver(db.dir, "BIG"), std::set<std::string>());
}

// An output held open by a reader where that keeps it from being replaced
// (Vellumkeep searching on Windows): the verse maps, already replaced, are
// put back, and the old pair stays whole.
TEST(Tallygen, OutputHeldOpenLeavesTheOldFiles) {
  VP_REQUIRE_FACILITY(testsupport::Facility::kHeldFiles);
  TempDir tmp;
  std::string dir = tmp / "scholar";
  WriteTextDatabase(dir, SampleVerses());
  WriteFile(dir + "/SCHOLAR.WDS", "old word file");
  WriteFile(dir + "/SCHOLAR.XRF", "old verse maps");
  testsupport::ProgramResult result;
  {
    testsupport::HeldOpenFile held(dir + "/SCHOLAR.WDS");
    ASSERT_TRUE(held.Held());
    result = RunProgram(ProgramPath("tallygen"), {dir}, "", "xy");
  }
  EXPECT_EQ(result.exitCode, 1) << result.output;
  const std::string message =
      "\a\nUnable to replace " + dir + "/SCHOLAR.WDS\nMake sure you have write access and restart.\n";
  EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
  EXPECT_EQ(ReadFile(dir + "/SCHOLAR.WDS"), "old word file");
  EXPECT_EQ(ReadFile(dir + "/SCHOLAR.XRF"), "old verse maps");
  EXPECT_EQ(LeftOver(dir, "SCHOLAR"), std::set<std::string>());
}

// An output the user may not write gets no prompt and is never replaced,
// though a rename in a directory the user may write would get past it.
TEST(Tallygen, ProtectedOutputIsNeverReplaced) {
  TempDir tmp;
  std::string dir = tmp / "scholar";
  WriteTextDatabase(dir, SampleVerses());
  ASSERT_TRUE(testsupport::GiveToProtectionTestUser(tmp.Path()));
  ASSERT_TRUE(testsupport::GiveToProtectionTestUser(dir));
  struct Case {
    const char* what;
    const char* protectedName;
    const char* keys;
    std::string expected;  // after the banner
  };
  const Case cases[] = {
      {"word file", "SCHOLAR.WDS", "", "\a\nUnable to create " + dir +
                                           "/SCHOLAR.WDS\nMake sure you have write access and restart.\n"},
      {"verse maps", "SCHOLAR.XRF", "x", Prompt(dir + "/SCHOLAR.WDS") + "\a\nUnable to create " + dir +
                                            "/SCHOLAR.XRF\nMake sure you have write access and restart.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"SCHOLAR.WDS", "SCHOLAR.XRF"}) {
      platform::DeleteFile(dir + "/" + name);
      WriteFile(dir + "/" + name, "old");
      ASSERT_TRUE(testsupport::GiveToProtectionTestUser(dir + "/" + name));
    }
    ASSERT_TRUE(testsupport::ProtectFromWriting(dir + "/" + c.protectedName));
    testsupport::RunSettings settings;
    settings.stdinText = c.keys;
    settings.uid = testsupport::ProtectionTestUser();
    auto result = testsupport::RunProgramWith(ProgramPath("tallygen"), {dir}, settings);
    if (result.exitCode == testsupport::kCannotSetUp) GTEST_SKIP() << "cannot run as user " << settings.uid;
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(result.output, kBanner + c.expected);
    EXPECT_EQ(ReadFile(dir + "/SCHOLAR.WDS"), "old");
    EXPECT_EQ(ReadFile(dir + "/SCHOLAR.XRF"), "old");
    EXPECT_EQ(LeftOver(dir, "SCHOLAR"), std::set<std::string>());
    ASSERT_TRUE(testsupport::AllowWriting(dir + "/" + c.protectedName));
  }
}

// A directory the user may not write: the same messages as a delete and a
// create there give, at the same point, and nothing is changed.
TEST(Tallygen, ReadOnlyDirectory) {
  VP_REQUIRE_FACILITY(testsupport::Facility::kModeBits);
  struct Case {
    const char* what;
    bool outputsExist;
    const char* keys;
    const char* after;  // after the banner and the prompts, with %s the directory
  };
  const Case cases[] = {
      {"no outputs", false, "", "\a\nUnable to create %s/SCHOLAR.WDS\nMake sure you have write access and restart.\n"},
      {"outputs to replace", true, "x",
       "\a\nUnable to delete %s/SCHOLAR.WDS\nCheck file read-write attribute and restart.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    std::string dir = tmp / "scholar";
    WriteTextDatabase(dir, SampleVerses());
    ASSERT_TRUE(testsupport::GiveToProtectionTestUser(tmp.Path()));
    for (const char* name : {"SCHOLAR.WDS", "SCHOLAR.XRF"}) {
      if (!c.outputsExist) continue;
      WriteFile(dir + "/" + name, "old");
      ASSERT_TRUE(testsupport::GiveToProtectionTestUser(dir + "/" + name));
    }
    ASSERT_TRUE(testsupport::GiveToProtectionTestUser(dir));
    ASSERT_TRUE(testsupport::SetModeBits(dir, 0555));
    const std::set<std::string> before = Entries(dir);
    testsupport::RunSettings settings;
    settings.stdinText = c.keys;
    settings.uid = testsupport::ProtectionTestUser();
    auto result = testsupport::RunProgramWith(ProgramPath("tallygen"), {dir}, settings);
    ASSERT_TRUE(testsupport::SetModeBits(dir, 0755));
    if (result.exitCode == testsupport::kCannotSetUp) GTEST_SKIP() << "cannot run as user " << settings.uid;
    EXPECT_EQ(result.exitCode, 1) << result.output;
    std::string expected = kBanner;
    if (c.outputsExist) expected += Prompt(dir + "/SCHOLAR.WDS");
    expected += platform::Format(c.after, dir.c_str());
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(Entries(dir), before);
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
