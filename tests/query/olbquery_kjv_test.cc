// olbquery on the whole KJV, made by olbmake from kjv.tsv and indexed by
// tallygen: every verse's text against its line of the TSV, every word's
// verse maps against the writer's own knowledge of where each word stands,
// references, and export read back by olbmake. Skipped when the corpora are
// absent.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "query/olbquery.h"
#include "query/versification.h"
#include "tests/query/run_query.h"
#include "tools/olbmake/database_writer.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/sweep.h"
#include "tests/support/shared_databases.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ProgramPath;
using testsupport::ProgramResult;
using testsupport::RunProgram;

struct TsvLine {
  std::string book, chapter, verse, text;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TsvLine SplitTsv(const std::string& line) {
  TsvLine t;
  std::size_t a = line.find('\t');
  std::size_t b = line.find('\t', a + 1);
  std::size_t c = line.find('\t', b + 1);
  if (c == std::string::npos) return t;
  t.book = line.substr(0, a);
  t.chapter = line.substr(a + 1, b - a - 1);
  t.verse = line.substr(b + 1, c - b - 1);
  t.text = line.substr(c + 1);
  if (!t.text.empty() && t.text.back() == '\r') t.text.pop_back();
  return t;
}

// Runs of blanks as one, none at either end.
std::string OneBlank(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class KjvQuery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string data = testsupport::SharedDataDir();
    if (data.empty()) return;
    tmp = new testsupport::TempDir;
    std::ifstream in(data + "/kjv.tsv");
    std::string line;
    while (std::getline(in, line)) kjv.push_back(SplitTsv(line));
    // olbmake --cross-references then tallygen, made once for the run.
    db = *tmp / "SCHOLAR";
    std::string error;
    ASSERT_TRUE(testsupport::CopySharedDatabase("SCHOLAR", db, &error, true)) << error;
  }

  // The writer's own account of the same database (olbmake is the writer),
  // and its copy in tmp/again; made by the first test that asks, as it
  // takes most of a test's time and half the tests need none of it.
  static const dbwriter::WrittenDatabase& Writer() {
    if (written != nullptr) return *written;
    std::string data = testsupport::SharedDataDir();
    spec = new dbwriter::DatabaseSpec;
    written = new dbwriter::WrittenDatabase;
    std::string error;
    EXPECT_TRUE(dbwriter::ReadVerseTsv(data + "/kjv.tsv", *spec, &error)) << error;
    spec->crossReferences = dbwriter::SharedRareWordReferences(*spec, 3);  // olbmake --cross-references
    testsupport::MakeDirectories(*tmp / "again");
    EXPECT_TRUE(dbwriter::WriteDatabase(*tmp / "again", *spec, dbwriter::Layout(), written, &error)) << error;
    // The shared database copied again after the writer's copy: its word
    // index is then the newer, as --supplemental with the writer's copy
    // needs.
    EXPECT_TRUE(testsupport::CopySharedDatabase("SCHOLAR", db, &error, true)) << error;
    return *written;
  }

  static void TearDownTestSuite() {
    delete written;
    delete spec;
    delete tmp;
    written = nullptr;
    spec = nullptr;
    tmp = nullptr;
    kjv.clear();
  }

  void SetUp() override {
    if (tmp == nullptr) GTEST_SKIP() << "real corpora not found (set VP_SHARED_DATA); skipping";
  }

  static testsupport::TempDir* tmp;
  static std::string db;
  static std::vector<TsvLine> kjv;
  static dbwriter::DatabaseSpec* spec;
  static dbwriter::WrittenDatabase* written;
};

testsupport::TempDir* KjvQuery::tmp = nullptr;
std::string KjvQuery::db;
std::vector<TsvLine> KjvQuery::kjv;
dbwriter::DatabaseSpec* KjvQuery::spec = nullptr;
dbwriter::WrittenDatabase* KjvQuery::written = nullptr;

using querytest::Query;
using querytest::Result;

TEST_F(KjvQuery, InfoShowsTheCanon) {
  ProgramResult r = RunProgram(ProgramPath("olbquery"), {db, "info"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(r.output.find("\nlast verse: 31102\nsecond section: 23146\n"), std::string::npos) << r.output;
}

// export writes every verse's text as `text` gives it; each line is the
// verse's line of kjv.tsv with runs of blanks as one.
TEST_F(KjvQuery, EveryVersesTextIsItsLineOfTheTsv) {
  ProgramResult r = RunProgram(ProgramPath("olbquery"), {db, "export"});
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  std::vector<std::string> lines = Lines(r.output);
  ASSERT_EQ(lines.size(), kjv.size());
  int wrong = 0;
  for (std::size_t i = 0; i < lines.size() && wrong < 10; ++i) {
    TsvLine got = SplitTsv(lines[i]);
    const TsvLine& want = kjv[i];
    bool same = got.book == want.book && got.chapter == want.chapter && got.verse == want.verse &&
                got.text == OneBlank(want.text);
    if (!same) {
      ++wrong;
      ADD_FAILURE() << "verse " << i + 1 << "\n got: " << lines[i] << "\nwant: " << want.book << '\t' << want.chapter
                    << '\t' << want.verse << '\t' << OneBlank(want.text);
    }
  }
}

TEST_F(KjvQuery, TextOfAVerseGivenByNumberOrReference) {
  // The longest verse, verses with the blank-before marks, a spread.
  std::vector<std::uint16_t> verses = {1, 12827, 23145, 23146, 26137, 31102};
  for (std::size_t i = 0; i < kjv.size(); ++i) {
    if (kjv[i].text.find(" ?") != std::string::npos || i % 3001 == 0) verses.push_back(static_cast<std::uint16_t>(i + 1));
  }
  for (std::uint16_t v : verses) {
    SCOPED_TRACE(v);
    std::string want = " " + OneBlank(kjv[v - 1].text) + "\n";
    ProgramResult byNumber = RunProgram(ProgramPath("olbquery"), {db, "text", std::to_string(v)});
    EXPECT_EQ(byNumber.exitCode, 0) << byNumber.errors;
    EXPECT_EQ(byNumber.output, want);
    Result byReference = Query({db, "text", query::ReferenceText(v)});
    EXPECT_EQ(byReference.out, want);
  }
  for (const char* reference : {"Jn 3:16", "john 3.16", "JOHN 3:16"}) {
    EXPECT_EQ(Query({db, "text", reference}).out, " " + OneBlank(kjv[26136].text) + "\n") << reference;
  }
  Result missing = Query({db, "text", "John 3:37"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("John 3 has no verse 37"), std::string::npos) << missing.err;
}

// For every word and part, `word` gives the verses of the word's list in
// which the writer put the word in that part (parts 3 and later count as
// part 4); each line carries the verse's reference. The dictionary is
// shared out among kWordShares cases by entry number, so that ctest runs
// the shares side by side.
const int kWordShares = 4;

class KjvQueryWords : public KjvQuery, public testing::WithParamInterface<int> {};

TEST_P(KjvQueryWords, EveryWordsMapsAgreeWithTheWriter) {
  const dbwriter::WrittenDatabase& writer = Writer();
  auto maps = writer.PartMaps();
  int wrong = 0;
  std::size_t checked = 0;
  const auto share = static_cast<std::size_t>(GetParam());
  for (std::size_t e = share; e < writer.dictionary.size() && wrong < 10; e += kWordShares) {
    const dbwriter::WrittenEntry& entry = writer.dictionary[e];
    auto token = static_cast<std::uint16_t>(e + 257);
    // Sampled within the share, so that every share takes its part.
    if (entry.filler || entry.verses.empty() || !testsupport::InSample(e / kWordShares)) continue;
    const auto& places = maps[token];
    // A sample of the parts for the common words keeps the run short; every
    // word gets part 1 and one other part.
    for (std::uint16_t part : {std::uint16_t{1}, static_cast<std::uint16_t>(2 + e % 3)}) {
      std::string want;
      std::size_t count = 0;
      std::uint16_t previous = 0;
      for (const auto& place : places) {
        if (!((place.second >> (part - 1)) & 1u) || place.first == previous) continue;
        previous = place.first;
        want += std::to_string(place.first) + " " + query::ReferenceText(place.first) + "\n";
        ++count;
      }
      want += std::to_string(count) + " verses\n";
      Result r = Query({db, "word", entry.presented, std::to_string(part)});
      ++checked;
      if (r.out != want || r.status != 0) {
        ++wrong;
        ADD_FAILURE() << "word " << entry.presented << " " << part << ": " << r.err << "\n got " << r.out.substr(0, 200)
                      << "\nwant " << want.substr(0, 200);
      }
    }
  }
  EXPECT_GT(checked, 20000u / kWordShares / testsupport::SampleEvery());
}

INSTANTIATE_TEST_SUITE_P(Shares, KjvQueryWords, testing::Range(0, kWordShares));

// Every verse's cross references, from the CXREF files olbmake wrote beside
// the database, as the writer made them; a verse without gives result -1.
TEST_F(KjvQuery, CrossReferencesOfEveryVerse) {
  const dbwriter::WrittenDatabase& writer = Writer();
  ASSERT_FALSE(writer.crossReferences.empty());
  int wrong = 0;
  std::size_t without = 0;
  for (std::uint16_t v = 1; v <= query::kCanonVerses && wrong < 10; ++v) {
    if (!testsupport::InSample(v - 1u)) continue;
    auto found = writer.crossReferences.find(v);
    std::string want;
    if (found == writer.crossReferences.end() || found->second.empty()) {
      if (++without % 7 != 0) continue;  // a sample of the verses without
      want = "result -1\n0 verses\n";
    } else {
      want = "result 1\n";
      for (std::uint16_t r : found->second) want += std::to_string(r) + " " + query::ReferenceText(r) + "\n";
      want += std::to_string(found->second.size()) + " verses\n";
    }
    Result r = Query({db, "xref", std::to_string(v)});
    if (r.out != want || r.status != 0 || !r.err.empty()) {
      ++wrong;
      ADD_FAILURE() << "xref " << v << ": " << r.err << "\n got " << r.out << "\nwant " << want;
    }
  }
  ProgramResult byReference = RunProgram(ProgramPath("olbquery"), {db, "xref", "Gen 1:1"});
  EXPECT_EQ(byReference.exitCode, 0);
  EXPECT_EQ(byReference.output, Query({db, "xref", "1"}).out);
}

// The same database without supplemental files of its own finds tallygen's
// files through --supplemental, given with or without a trailing separator.
TEST_F(KjvQuery, SupplementalFilesFromAnotherDirectory) {
  Writer();
  std::string bare = *tmp / "again";  // the writer's copy: no SCHOLAR.WDS
  ASSERT_FALSE(testsupport::FileExists(bare + "/SCHOLAR.WDS"));
  for (const char* word : {"God", "LORD", "charity"}) {
    std::string want = Query({db, "word", word, "1"}).out;
    for (const std::string& maps : {db, db + "/"}) {
      ProgramResult r = RunProgram(ProgramPath("olbquery"), {"--supplemental", maps, bare, "word", word, "1"});
      EXPECT_EQ(r.exitCode, 0) << r.errors;
      EXPECT_EQ(r.output, want) << word << " with " << maps;
      EXPECT_EQ(r.errors, "");
    }
    ProgramResult none = RunProgram(ProgramPath("olbquery"), {bare, "word", word, "2"});
    EXPECT_NE(none.errors.find("note: no SCHOLAR.WDS"), std::string::npos) << none.errors;
    EXPECT_EQ(none.output, want) << "without the files every part gives the whole list";
  }
}

TEST_F(KjvQuery, FindCombinesWordsInAnyCase) {
  const dbwriter::WrittenDatabase& writer = Writer();
  std::map<std::uint16_t, int> hits;
  for (const char* w : {"Faith", "Hope"}) {
    for (std::uint16_t v : writer.dictionary[writer.TokenOf(w) - 257].verses) hits[v] |= (w[0] == 'F' ? 1 : 2);
  }
  std::string want;
  std::size_t count = 0;
  for (const auto& hit : hits) {
    if (hit.second != 3) continue;
    want += std::to_string(hit.first) + " " + query::ReferenceText(hit.first) + "\n";
    ++count;
  }
  want += std::to_string(count) + " verses\n";
  ProgramResult r = RunProgram(ProgramPath("olbquery"), {db, "find", "faith", "HOPE"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.output, want);
  EXPECT_GT(count, 5u);
}

TEST_F(KjvQuery, ExportReadByOlbmakeGivesTheSameText) {
  ProgramResult first = RunProgram(ProgramPath("olbquery"), {db, "export"});
  ASSERT_EQ(first.exitCode, 0);
  testsupport::WriteFile(*tmp / "export.tsv", first.output);
  testsupport::MakeDirectories(*tmp / "copy");
  ProgramResult made = RunProgram(ProgramPath("olbmake"), {*tmp / "export.tsv", *tmp / "copy"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  ProgramResult second = RunProgram(ProgramPath("olbquery"), {*tmp / "copy", "export"});
  ASSERT_EQ(second.exitCode, 0);
  EXPECT_TRUE(first.output == second.output) << "the exports differ";
}

}  // namespace

namespace {

// The WEB with Strong's numbers (web-strongs.tsv read with the tags taken
// into XREFNDXS.DAT): every numbered list, by section, as the writer made
// it, and every verse's text (curly quotes, dashes) as web.tsv has it. Its
// 31104 verses are not the canon's, so verse lines are bare numbers.
TEST(WebStrongsQuery, NumberedListsBySectionAndTheText) {
  VP_REQUIRE_SHARED_DATA(data);
  dbwriter::DatabaseSpec spec;
  std::string error;
  dbwriter::TsvOptions options;
  options.numbers = true;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(data + "/web-strongs.tsv", spec, &error, options)) << error;
  testsupport::TempDir tmp;
  std::string db = tmp / "WEB";
  testsupport::MakeDirectories(db);
  dbwriter::WrittenDatabase written;
  ASSERT_TRUE(dbwriter::WriteDatabase(db, spec, dbwriter::Layout(), &written, &error)) << error;
  ASSERT_GT(written.numberVerses.size(), 5000u);
  std::uint16_t second = spec.secondSectionStart;
  ASSERT_EQ(second, 23146);
  int wrong = 0;
  std::size_t item = 0;
  for (const auto& entry : written.numberVerses) {
    if (item++ % 5 != 0 || !testsupport::InSample(item / 5) || wrong >= 10) continue;
    std::string firstWant, secondWant;
    std::size_t firstCount = 0, secondCount = 0;
    std::uint16_t previous = 0;
    for (std::uint16_t v : entry.second) {
      if (v == previous) continue;
      previous = v;
      (v < second ? firstWant : secondWant) += std::to_string(v) + "\n";
      ++(v < second ? firstCount : secondCount);
    }
    firstWant += std::to_string(firstCount) + " verses\n";
    secondWant += std::to_string(secondCount) + " verses\n";
    Result first = Query({db, "number", std::to_string(entry.first), "1"});
    Result other = Query({db, "number", std::to_string(entry.first), "2"});
    if (first.out != firstWant || other.out != secondWant) {
      ++wrong;
      ADD_FAILURE() << "number " << entry.first << "\n got " << first.out.substr(0, 100) << " / "
                    << other.out.substr(0, 100) << "\nwant " << firstWant.substr(0, 100) << " / "
                    << secondWant.substr(0, 100);
    }
  }
  // God: H430 in over 2000 verses of the first section, G2316 in over 1000
  // of the second.
  EXPECT_GT(Lines(Query({db, "number", "430", "1"}).out).size(), 2000u);
  EXPECT_GT(Lines(Query({db, "number", "2316", "2"}).out).size(), 1000u);

  std::vector<std::string> exported = Lines(Query({db, "export"}).out);
  std::ifstream in(data + "/web.tsv");
  std::string line;
  std::size_t verse = 0;
  wrong = 0;
  while (std::getline(in, line) && wrong < 10) {
    ++verse;
    ASSERT_LE(verse, exported.size());
    std::string want = "\t\t" + std::to_string(verse) + "\t" + OneBlank(SplitTsv(line).text);
    if (exported[verse - 1] != want) {
      ++wrong;
      ADD_FAILURE() << "verse " << verse << "\n got " << exported[verse - 1] << "\nwant " << want;
    }
  }
  EXPECT_EQ(verse, exported.size());
}

}  // namespace
