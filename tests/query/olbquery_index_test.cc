// olbquery end to end on the word index and on damaged databases: which
// word file is used, the note for one that is missing or does not fit, find
// --part without one, check, and verses that lie past the end of TEXT.DAT.
// The databases are made by olbmake and indexed by tallygen, as a user makes
// them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/sweep.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ProgramPath;
using testsupport::ProgramResult;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

// Verses of Genesis 1 built from a pool of words, with part separators, so
// that a word stands in different parts of different verses. `shift`
// changes the words and their order, for a database of other content.
std::string PartedVerses(int verses, int shift) {
  static const char* const kWords[] = {"grace", "mercy", "peace", "truth", "law",    "light", "word",
                                       "life",  "faith", "hope",  "love",  "spirit", "water", "bread"};
  const int pool = static_cast<int>(sizeof kWords / sizeof kWords[0]);
  std::string tsv;
  for (int v = 1; v <= verses; ++v) {
    std::string text;
    int length = 4 + (v * 7 + shift) % 6;
    for (int i = 0; i < length; ++i) {
      if (i > 0) text += (i % 3 == 0 && (v + i + shift) % 2 == 0) ? " | " : " ";
      text += kWords[(v * 5 + i * 3 + shift * 11) % pool];
      if (shift != 0) text += "s";
    }
    tsv += "Genesis\t1\t" + std::to_string(v) + '\t' + text + ".\n";
  }
  return tsv;
}

const int kVerses = 31;  // Genesis 1 has 31 verses

std::string MakeDatabase(const std::string& dir, const std::string& tsv) {
  testsupport::MakeDirectories(dir);
  WriteFile(dir + ".tsv", tsv);
  // By line: a small database of its own numbering, whatever the books say.
  ProgramResult made = RunProgram(ProgramPath("olbmake"), {"--by-line", dir + ".tsv", dir});
  EXPECT_EQ(made.exitCode, 0) << made.output << made.errors;
  return dir;
}

void Index(const std::vector<std::string>& args) {
  ProgramResult indexed = RunProgram(ProgramPath("tallygen"), args);
  ASSERT_EQ(indexed.exitCode, 0) << indexed.output;
}

ProgramResult Query(const std::vector<std::string>& args) { return RunProgram(ProgramPath("olbquery"), args); }

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The answers that depend on the word index: each part of one word and of a
// find of two words, one of them a prefix.
std::vector<std::string> IndexAnswers(const std::vector<std::string>& before, const std::string& db,
                                      const std::string& word, const std::string& other, std::string* errors) {
  std::vector<std::string> answers;
  for (int part = 1; part <= 4; ++part) {
    std::vector<std::string> args = before;
    args.insert(args.end(), {db, "word", word, std::to_string(part)});
    ProgramResult w = Query(args);
    EXPECT_EQ(w.exitCode, 0) << w.errors;
    answers.push_back(w.output);
    *errors += w.errors;
    args = before;
    args.insert(args.end(), {db, "find", "--part", std::to_string(part), word, other + "*"});
    ProgramResult f = Query(args);
    EXPECT_EQ(f.exitCode, 0) << f.errors;
    answers.push_back(f.output);
    *errors += f.errors;
  }
  return answers;
}

void Rename(const std::string& from, const std::string& to) {
  WriteFile(to, ReadFile(from));
  testsupport::RemoveTree(from);
}

class OlbqueryIndex : public ::testing::Test {
 protected:
  TempDir dir_;
};

// A database without an index, run from a directory that holds another
// database's SCHOLAR.WDS (of the same text, so that using it would limit
// the parts): the other index is not used.
TEST_F(OlbqueryIndex, TheCurrentDirectorysIndexIsNotUsed) {
  std::string tsv = PartedVerses(kVerses, 0);
  std::string other = MakeDatabase(dir_ / "SCHOLAR", tsv);
  Index({other});
  ASSERT_TRUE(testsupport::FileExists(other + "/SCHOLAR.WDS"));
  std::string db = MakeDatabase(dir_ / "PLAIN", tsv);
  ProgramResult whole = Query({db, "verses", "grace"});
  std::string list = whole.output.substr(whole.output.find('\n') + 1);
  testsupport::RunSettings settings;
  settings.workingDir = other;
  ProgramResult r = testsupport::RunProgramWith(ProgramPath("olbquery"), {db, "word", "grace", "2"}, settings);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.output, list) << "every verse of the list, the part not tested";
  EXPECT_TRUE(Contains(r.errors, "note: no SCHOLAR.WDS or PLAIN.WDS in " + db)) << r.errors;
  // The same index given as the supplemental directory is used.
  ProgramResult given = Query({"--supplemental", other, db, "word", "grace", "2"});
  EXPECT_EQ(given.errors, "");
  EXPECT_NE(given.output, list);
}

// tallygen names the files after the directory (KJV.WDS for KJV); they are
// found there and in the supplemental directory, and answer as the same
// files named SCHOLAR do.
TEST_F(OlbqueryIndex, TheFilesTallygenNamesAreFoundAndAnswerAsScholar) {
  std::string db = MakeDatabase(dir_ / "KJV", PartedVerses(kVerses, 0));
  std::string none;
  std::vector<std::string> without = IndexAnswers({}, db, "grace", "li", &none);
  Index({db});
  ASSERT_TRUE(testsupport::FileExists(db + "/KJV.WDS"));
  std::string errors;
  std::vector<std::string> own = IndexAnswers({}, db, "grace", "li", &errors);
  EXPECT_EQ(errors, "");
  EXPECT_NE(own[2], without[2]) << "the index limits word grace to part 1";

  Rename(db + "/KJV.WDS", db + "/SCHOLAR.WDS");
  Rename(db + "/KJV.XRF", db + "/SCHOLAR.XRF");
  EXPECT_EQ(IndexAnswers({}, db, "grace", "li", &errors), own);
  EXPECT_EQ(errors, "");

  testsupport::RemoveTree(db + "/SCHOLAR.WDS");
  testsupport::RemoveTree(db + "/SCHOLAR.XRF");
  testsupport::MakeDirectories(dir_ / "maps");
  Index({db, dir_ / "maps"});
  ASSERT_TRUE(testsupport::FileExists(dir_ / "maps/KJV.WDS"));
  EXPECT_EQ(IndexAnswers({"--supplemental", dir_ / "maps"}, db, "grace", "li", &errors), own);
  EXPECT_EQ(errors, "");
}

// An index that does not fit is named in one note by the commands that use
// it; find --part then reads the parts from the text and answers as a
// fitting index does, and check counts it as a problem.
TEST_F(OlbqueryIndex, AnIndexThatDoesNotFitIsNotedAndFindStillAnswers) {
  std::string db = MakeDatabase(dir_ / "KJV", PartedVerses(kVerses, 0));
  std::string foreign = MakeDatabase(dir_ / "OTHER", PartedVerses(kVerses + 9, 1));
  Index({db});
  Index({foreign});
  const std::string wds = ReadFile(db + "/KJV.WDS");
  const std::string xrf = ReadFile(db + "/KJV.XRF");
  std::string errors;
  const std::vector<std::string> right = IndexAnswers({}, db, "grace", "li", &errors);
  ASSERT_EQ(errors, "");

  struct Case {
    const char* name;
    std::string wds;
    std::string xrf;
    bool older;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"empty", "", xrf, false, "it is empty"},
      {"too short", wds.substr(0, 4), xrf, false, "it is only 4 bytes long"},
      {"cut short", wds.substr(0, wds.size() - 8), xrf, false, "words where tallygen writes"},
      {"another database's", ReadFile(foreign + "/OTHER.WDS"), ReadFile(foreign + "/OTHER.XRF"), false,
       "the map of '"},
      {"verse maps cut short", wds, xrf.substr(0, xrf.size() / 2), false, "shorter than the"},
      {"older than the database", wds, xrf, true, "it is older than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(db + "/KJV.WDS", c.wds);
    WriteFile(db + "/KJV.XRF", c.xrf);
    if (c.older) {
      ASSERT_TRUE(testsupport::MakeOlderThan(db + "/KJV.WDS", db + "/TEXT.DAT", 3600));
      ASSERT_TRUE(testsupport::MakeOlderThan(db + "/KJV.XRF", db + "/TEXT.DAT", 3600));
    }
    for (int part = 1; part <= 4; ++part) {
      ProgramResult f = Query({db, "find", "--part", std::to_string(part), "grace", "li*"});
      EXPECT_EQ(f.exitCode, 0) << f.errors;
      EXPECT_EQ(f.output, right[static_cast<std::size_t>(2 * part - 1)]) << "part " << part;
      EXPECT_EQ(Lines(f.errors), 1) << f.errors;
      EXPECT_EQ(f.errors.rfind("olbquery: note: the word index ", 0), 0u) << f.errors;
      EXPECT_TRUE(Contains(f.errors, "KJV.WDS does not fit this database: ")) << f.errors;
      EXPECT_TRUE(Contains(f.errors, c.problem)) << f.errors;
      EXPECT_TRUE(Contains(f.errors, "run tallygen")) << f.errors;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{db, "word", "grace", "2"}, {db, "search", "GRAC", "2", "1"}}) {
      ProgramResult r = Query(args);
      EXPECT_EQ(r.exitCode, 0) << r.errors;
      EXPECT_EQ(Lines(r.errors), 1) << r.errors;
      EXPECT_TRUE(Contains(r.errors, c.problem)) << r.errors;
    }
    ProgramResult check = Query({db, "check"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(Contains(check.output, "KJV.WDS does not fit this database: ")) << check.output;
    EXPECT_TRUE(Contains(check.output, "\n1 problems\n")) << check.output;
    EXPECT_EQ(Lines(check.errors), 1) << check.errors;
    // Commands that do not use the index say nothing of it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {db, "text", "1"}, {db, "verses", "grace"}, {db, "find", "grace"}, {db, "info"}}) {
      ProgramResult r = Query(args);
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.errors, "") << args[1];
    }
  }
}

// Without any index, find --part also reads the parts from the text.
TEST_F(OlbqueryIndex, FindByPartWithoutAnIndexReadsTheText) {
  std::string db = MakeDatabase(dir_ / "KJV", PartedVerses(kVerses, 0));
  Index({db});
  std::string errors;
  std::vector<std::string> right = IndexAnswers({}, db, "grace", "li", &errors);
  testsupport::RemoveTree(db + "/KJV.WDS");
  for (int part = 1; part <= 4; ++part) {
    ProgramResult f = Query({db, "find", "--part", std::to_string(part), "grace", "li*"});
    EXPECT_EQ(f.output, right[static_cast<std::size_t>(2 * part - 1)]) << "part " << part;
    EXPECT_TRUE(Contains(f.errors, "note: no SCHOLAR.WDS or KJV.WDS")) << f.errors;
    EXPECT_TRUE(Contains(f.errors, "read from the verse text")) << f.errors;
  }
}

// Each of the files a build reads cut short, zeroed, or taken from another
// database: check finds it and fails; the intact database is ok.
TEST_F(OlbqueryIndex, CheckFindsEveryDamagedFile) {
  std::string db = MakeDatabase(dir_ / "BIBLE", PartedVerses(kVerses, 0));
  std::string other = MakeDatabase(dir_ / "OTHER", PartedVerses(kVerses, 1));
  Index({db});
  ProgramResult intact = Query({db, "check"});
  EXPECT_EQ(intact.exitCode, 0) << intact.output;
  EXPECT_EQ(intact.output, "ok\n");
  EXPECT_EQ(intact.errors, "");
  ProgramResult otherIntact = Query({other, "check"});
  EXPECT_EQ(otherIntact.output, "ok\n");

  for (const char* file : {"TEXT.DAT", "TEXTNDX.DAT", "TOKENS.DAT", "XREF.DAT", "XREFNDX.DAT"}) {
    const std::string path = db + "/" + file;
    const std::string original = ReadFile(path);
    struct Damage {
      const char* name;
      std::string bytes;
    };
    const Damage damages[] = {
        {"cut short", original.substr(0, original.size() / 2)},
        {"zeroed", std::string(original.size(), '\0')},
        {"from another database", ReadFile(other + "/" + file)},
    };
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(file) + " " + damage.name);
      ASSERT_NE(damage.bytes, original);
      WriteFile(path, damage.bytes);
      ProgramResult r = Query({db, "check"});
      EXPECT_EQ(r.exitCode, 1) << r.output;
      EXPECT_GE(Lines(r.output), 2) << r.output;
      std::string last = r.output.substr(r.output.rfind('\n', r.output.size() - 2) + 1);
      EXPECT_EQ(last, std::to_string(Lines(r.output) - 1) + " problems\n") << r.output;
    }
    WriteFile(path, original);
    ASSERT_TRUE(testsupport::MakeOlderThan(path, db + "/BIBLE.WDS", 0));  // the index stays newer
  }
  EXPECT_EQ(Query({db, "check"}).output, "ok\n");
}

// A TEXT.DAT cut short: the commands that read verse text finish what they
// can read, name each verse past the end and fail, instead of printing
// empty verses as if all were well.
TEST_F(OlbqueryIndex, VersesPastTheEndOfTheTextFailTheRun) {
  std::string db = MakeDatabase(dir_ / "BIBLE", PartedVerses(kVerses, 0));
  std::string text = ReadFile(db + "/TEXT.DAT");
  WriteFile(db + "/TEXT.DAT", text.substr(0, text.size() / 3));

  ProgramResult exported = Query({db, "export"});
  EXPECT_EQ(exported.exitCode, 1);
  EXPECT_EQ(Lines(exported.output), kVerses);
  ProgramResult check = Query({db, "check"});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_TRUE(Contains(check.output, "runs past the end of TEXT.DAT")) << check.output;
  int past = Lines(exported.errors);
  EXPECT_GT(past, 0);
  EXPECT_LT(past, kVerses);
  EXPECT_TRUE(Contains(exported.errors,
                       "olbquery: verse " + std::to_string(kVerses) + ": its text lies past the end of TEXT.DAT"))
      << exported.errors;

  ProgramResult first = Query({db, "text", "1"});
  EXPECT_EQ(first.exitCode, 0) << first.errors;
  EXPECT_EQ(first.errors, "");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {db, "text", std::to_string(kVerses)},
           {db, "pieces", std::to_string(kVerses)},
           {db, "run", "1", std::to_string(kVerses)},
           {db, "find", "--text", "grace"}}) {
    SCOPED_TRACE(args[1]);
    ProgramResult r = Query(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.errors, "lies past the end of TEXT.DAT")) << r.errors;
  }
}

// A database that does not open: check says which file stops it.
TEST_F(OlbqueryIndex, CheckOfADatabaseThatDoesNotOpenNamesTheFile) {
  std::string db = MakeDatabase(dir_ / "BIBLE", PartedVerses(kVerses, 0));
  struct Case {
    const char* file;
    std::string bytes;
    const char* problem;
  };
  const Case cases[] = {
      {"TEXTNDX.DAT", std::string(100, '\0'), "TEXTNDX.DAT's header gives entries of"},
      {"XREFNDX.DAT", std::string(100, '\0'), "XREFNDX.DAT's header gives entries of"},
      {"ID.DAT", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string original = ReadFile(db + "/" + c.file);
    if (c.bytes.empty()) {
      testsupport::RemoveTree(db + "/" + c.file);
    } else {
      WriteFile(db + "/" + c.file, c.bytes);
    }
    ProgramResult r = Query({db, "check"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output.rfind("the database in " + db + " does not open\n", 0), 0u) << r.output;
    EXPECT_TRUE(Contains(r.output, c.bytes.empty() ? std::string(c.file) + " is missing" : c.problem)) << r.output;
    EXPECT_TRUE(Contains(r.output, "\n2 problems\n")) << r.output;
    WriteFile(db + "/" + c.file, original);
  }
  EXPECT_EQ(Query({db, "check"}).output, "ok\n");
}

// Bytes changed at random places and files cut at random lengths, in each
// file of the database and of its index: check and the commands that use
// the index end with a status of their own (0, or 1 for what they found),
// never a crash, and check never calls a changed database ok when the
// commands notice damage.
TEST_F(OlbqueryIndex, ChangedBytesAnywhereGiveADefinedResult) {
  std::string db = MakeDatabase(dir_ / "BIBLE", PartedVerses(kVerses, 0));
  Index({db});
  std::uint32_t seed = 12345;
  auto random = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return below == 0 ? 0 : (seed >> 8) % below;
  };
  std::size_t caseNumber = 0;
  for (const char* file : {"TEXT.DAT", "TEXTNDX.DAT", "TOKENS.DAT", "XREF.DAT", "XREFNDX.DAT", "XREFNDXS.DAT",
                           "VERSION.DAT", "BIBLE.WDS", "BIBLE.XRF"}) {
    const std::string path = db + "/" + file;
    const std::string original = ReadFile(path);
    for (int round = 0; round < 6; ++round) {
      // The random draws are made for every round, so that a sample takes
      // the same changes as the whole sweep.
      bool taken = testsupport::InSample(caseNumber++);
      std::string changed = original;
      if (round % 3 == 2) {
        changed.resize(random(static_cast<std::uint32_t>(original.size())));
      } else {
        for (int k = 0; k < 1 + round * 3 && !changed.empty(); ++k) {
          changed[random(static_cast<std::uint32_t>(changed.size()))] = static_cast<char>(random(256));
        }
      }
      if (!taken) continue;
      SCOPED_TRACE(std::string(file) + " round " + std::to_string(round));
      WriteFile(path, changed);
      ProgramResult check = Query({db, "check"});
      EXPECT_TRUE(check.exitCode == 0 || check.exitCode == 1) << check.exitCode << check.errors;
      ProgramResult exported = Query({db, "export"});
      EXPECT_TRUE(exported.exitCode == 0 || exported.exitCode == 1) << exported.exitCode << exported.errors;
      if (exported.exitCode == 1 && exported.errors.find("past the end of TEXT.DAT") != std::string::npos) {
        EXPECT_EQ(check.exitCode, 1) << "check missed what export found: " << exported.errors;
      }
      for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
               {db, "word", "grace", "2"}, {db, "search", "GRAC", "2", "3"}, {db, "find", "--part", "2", "l*"}}) {
        ProgramResult r = Query(args);
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << args[1] << " " << r.exitCode << r.errors;
      }
    }
    WriteFile(path, original);
    ASSERT_TRUE(testsupport::MakeOlderThan(path, db + "/BIBLE.XRF", 0));  // the index stays newer
  }
  EXPECT_EQ(Query({db, "check"}).output, "ok\n");
}

}  // namespace
