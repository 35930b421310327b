// olbquery's word index and check on the whole KJV and WEB, made by olbmake
// from the corpora and indexed by tallygen: the files tallygen names after
// the directory answer as SCHOLAR's do, and check finds each of the files
// a build reads cut short, zeroed or swapped with the WEB's. Skipped when
// the corpora are absent.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/shared_databases.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ProgramPath;
using testsupport::ProgramResult;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::WriteFile;

ProgramResult Query(const std::vector<std::string>& args) { return RunProgram(ProgramPath("olbquery"), args); }

std::string LastLine(const std::string& text) {
  std::size_t end = text.size() > 0 ? text.size() - 1 : 0;
  std::size_t at = text.rfind('\n', end > 0 ? end - 1 : 0);
  return at == std::string::npos || end == 0 ? text : text.substr(at + 1);
}

// The KJV with part separators: the first two "; " of a verse divide it,
// so that words stand in parts 0 to 2.
std::string KjvWithParts(const std::string& tsv) {
  std::istringstream in(tsv);
  std::string line, out;
  while (std::getline(in, line)) {
    std::size_t text = line.find('\t', line.find('\t', line.find('\t') + 1) + 1);
    for (int cut = 0; cut < 2 && text != std::string::npos; ++cut) {
      std::size_t at = line.find("; ", text);
      if (at == std::string::npos) break;
      line.replace(at, 2, " | ");
      text = at + 3;
    }
    out += line + '\n';
  }
  return out;
}

class KjvCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string data = testsupport::SharedDataDir();
    if (data.empty()) return;
    tmp = new testsupport::TempDir;
    // Each by olbmake (the KJV with --cross-references) and tallygen, made
    // once for the run; the tests damage these copies.
    std::string error;
    kjv = *tmp / "KJV";
    web = *tmp / "WEB";
    ASSERT_TRUE(testsupport::CopySharedDatabase("KJV", kjv, &error)) << error;
    ASSERT_TRUE(testsupport::CopySharedDatabase("WEB", web, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete tmp;
    tmp = nullptr;
  }
  static std::string Make(const std::string& dir, std::vector<std::string> args) {
    testsupport::MakeDirectories(dir);
    args.push_back(dir);
    ProgramResult made = RunProgram(ProgramPath("olbmake"), args);
    EXPECT_EQ(made.exitCode, 0) << made.output << made.errors;
    ProgramResult indexed = RunProgram(ProgramPath("tallygen"), {dir});
    EXPECT_EQ(indexed.exitCode, 0) << indexed.output;
    return dir;
  }

  static testsupport::TempDir* tmp;
  static std::string kjv, web;
};

testsupport::TempDir* KjvCheck::tmp = nullptr;
std::string KjvCheck::kjv, KjvCheck::web;

TEST_F(KjvCheck, TheIndexTallygenNamesAnswersAsScholarAndFitsOnlyItsDatabase) {
  VP_REQUIRE_SHARED_DATA(data);
  // Made here, not for the suite: no other test reads it, and each test
  // runs in a process of its own.
  WriteFile(*tmp / "kjv-parts.tsv", KjvWithParts(ReadFile(data + "/kjv.tsv")));
  const std::string parted = Make(*tmp / "PARTS/KJV", {*tmp / "kjv-parts.tsv"});
  ASSERT_TRUE(testsupport::FileExists(parted + "/KJV.WDS"));
  std::vector<std::vector<std::string>> asks;
  for (int part = 1; part <= 4; ++part) {
    std::string p = std::to_string(part);
    asks.push_back({"word", "LORD", p});
    asks.push_back({"word", "grace", p});
    asks.push_back({"find", "--part", p, "lord*", "*eth"});
    asks.push_back({"find", "--part", p, "the", "god"});
  }
  auto answers = [&](std::string* errors) {
    std::vector<std::string> out;
    for (std::vector<std::string> args : asks) {
      args.insert(args.begin(), parted);
      ProgramResult r = Query(args);
      EXPECT_EQ(r.exitCode, 0) << r.errors;
      out.push_back(r.output);
      *errors += r.errors;
    }
    return out;
  };
  std::string errors;
  std::vector<std::string> own = answers(&errors);
  EXPECT_EQ(errors, "");
  ASSERT_NE(own[4 * 1 + 2], "0 verses\n") << "lord* stands in part 1 of some verses";

  std::string wds = ReadFile(parted + "/KJV.WDS");
  std::string xrf = ReadFile(parted + "/KJV.XRF");
  testsupport::RemoveTree(parted + "/KJV.WDS");
  testsupport::RemoveTree(parted + "/KJV.XRF");
  WriteFile(parted + "/SCHOLAR.WDS", wds);
  WriteFile(parted + "/SCHOLAR.XRF", xrf);
  EXPECT_EQ(answers(&errors), own);
  EXPECT_EQ(errors, "");

  // The WEB's index, under this database's own name: doubted aloud, and
  // find --part answers from the text as before.
  WriteFile(parted + "/SCHOLAR.WDS", ReadFile(web + "/WEB.WDS"));
  WriteFile(parted + "/SCHOLAR.XRF", ReadFile(web + "/WEB.XRF"));
  for (std::size_t i = 2; i < asks.size(); i += 4) {
    std::vector<std::string> args = asks[i];
    args.insert(args.begin(), parted);
    ProgramResult r = Query(args);
    EXPECT_EQ(r.output, own[i]);
    EXPECT_NE(r.errors.find("SCHOLAR.WDS does not fit this database"), std::string::npos) << r.errors;
  }
  testsupport::RemoveTree(parted + "/SCHOLAR.WDS");
  testsupport::RemoveTree(parted + "/SCHOLAR.XRF");
  WriteFile(parted + "/KJV.WDS", wds);
  WriteFile(parted + "/KJV.XRF", xrf);
}

// One case per database file, each damaging its own copy of the KJV.
class KjvCheckDamage : public KjvCheck, public testing::WithParamInterface<const char*> {};

TEST_P(KjvCheckDamage, EveryDamagedFileIsFoundAndTheIntactDatabasesAreOk) {
  VP_REQUIRE_SHARED_DATA(data);
  for (const std::string& db : {kjv, web}) {
    ProgramResult intact = Query({db, "check"});
    EXPECT_EQ(intact.exitCode, 0) << intact.output;
    EXPECT_EQ(intact.output, "ok\n");
    EXPECT_EQ(intact.errors, "");
  }
  {
    const char* file = GetParam();
    const std::string path = kjv + "/" + file;
    const std::string original = ReadFile(path);
    struct Damage {
      const char* name;
      std::string bytes;
    };
    const Damage damages[] = {
        {"cut short", original.substr(0, original.size() / 2)},
        {"cut to 100000 bytes", original.substr(0, std::min<std::size_t>(original.size() - 1, 100000))},
        {"zeroed", std::string(original.size(), '\0')},
        {"swapped with the WEB's", ReadFile(web + "/" + file)},
    };
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(file) + " " + damage.name);
      WriteFile(path, damage.bytes);
      ProgramResult r = Query({kjv, "check"});
      EXPECT_EQ(r.exitCode, 1) << r.output;
      EXPECT_NE(r.output, "ok\n");
      EXPECT_NE(LastLine(r.output).find(" problems\n"), std::string::npos) << r.output;
    }
    // Put back as it was, its time too: a database file newer than the
    // index would make the index stale.
    WriteFile(path, original);
    ASSERT_TRUE(testsupport::MakeOlderThan(path, kjv + "/KJV.WDS", 0));
  }
  EXPECT_EQ(Query({kjv, "check"}).output, "ok\n");
}

std::string DamagedFileName(const testing::TestParamInfo<const char*>& file) {
  std::string name = file.param;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Files, KjvCheckDamage,
                         testing::Values("TEXT.DAT", "TEXTNDX.DAT", "TOKENS.DAT", "XREF.DAT", "XREFNDX.DAT"),
                         DamagedFileName);

// The fault that started it: TEXT.DAT cut to 100000 bytes exported 29397
// empty verses with status 0.
TEST_F(KjvCheck, ExportOfACutTextNamesTheVersesItCannotRead) {
  VP_REQUIRE_SHARED_DATA(data);
  const std::string path = kjv + "/TEXT.DAT";
  const std::string original = ReadFile(path);
  WriteFile(path, original.substr(0, 100000));
  ProgramResult r = Query({kjv, "export"});
  WriteFile(path, original);
  ASSERT_TRUE(testsupport::MakeOlderThan(path, kjv + "/KJV.WDS", 0));
  EXPECT_EQ(r.exitCode, 1);
  std::size_t lines = 0, named = 0;
  for (char c : r.output) lines += c == '\n';
  for (char c : r.errors) named += c == '\n';
  EXPECT_EQ(lines, 31102u);
  EXPECT_GT(named, 29000u);
  EXPECT_NE(r.errors.find("olbquery: verse 31102 Revelation 22:21: its text lies past the end of TEXT.DAT"),
            std::string::npos);
}

}  // namespace
