// Hostile database files under the search and verse-text operations: every
// main file truncated at many lengths and damaged at random (a fixed seed).
// Whatever the damaged database decodes to, the shipped operations agree
// with the reference forms and keep their buffers consistent; under the
// sanitizers any read or write outside a buffer fails the test.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/literal_search.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/olbroutines/search_fixture.h"
#include "tests/support/sweep.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Runs the search and text operations over broken databases, one parameterised case for each file
// name in this array. A case writes a small database in two layouts, then overwrites its one file
// with each truncated or altered content and opens the directory again. When the open succeeds,
// ExerciseEverything works on the result through olb::currentDatabase, so the reset, the open and
// the select must come before it in that order.
const char* const kFiles[] = {"TEXT.DAT",    "TEXTNDX.DAT",  "TOKENS.DAT", "XREF.DAT",
                              "XREFNDX.DAT", "XREFNDXS.DAT", "VERSION.DAT"};

void ExerciseEverything() {
  olb::DatabaseRecord* db = olb::currentDatabase;
  std::uint16_t first = 0, last = 0, offset = 0, f2 = 0, l2 = 0, o2 = 0;
  olb::AlphabeticWordRange(first, last, offset);
  literal::AlphabeticWordRange(f2, l2, o2);
  EXPECT_EQ(first, f2);
  EXPECT_EQ(last, l2);

  const struct {
    const char* pattern;
    std::uint16_t type, part;
  } searches[] = {{"E", 3, 1}, {"", 3, 2}, {"A", 2, 1}, {"D", 1, 4}};
  for (const auto& s : searches) olbtest::ExpectSearchMatchesLiteral(s.pattern, s.type, s.part);
  // The range runs three tokens past the dictionary, and the cap keeps a damaged size from making
  // it long. With 20 entries t goes from 257 to 279, and 277 to 279 have no entry.
  unsigned tokens = std::min(db->dictionarySize + 3u, 300u);
  for (unsigned t = 257; t < 257 + tokens; ++t) {
    olb::VerseBitmap bitmap, reference;
    olb::WordVerseMap(static_cast<std::uint16_t>(t), bitmap, 2);
    literal::WordVerseMap(static_cast<std::uint16_t>(t), reference, 2);
    EXPECT_TRUE(bitmap == reference) << t;
  }

  unsigned verses = std::min(db->lastVerse() + 3u, 200u);
  for (unsigned v = 1; v <= verses; ++v) {
    std::vector<std::uint16_t> list;
    olb::ReadFilteredVerse(static_cast<std::uint16_t>(v), list, 7, 0, 0, 1);
    std::string text, reference;
    olb::GetVerseText(text, static_cast<std::uint16_t>(v), 7, 1, 0);
    // The reference joins the list that the shipped filter produced, so this compares the assembly
    // of the text and not the filtering.
    literal::JoinVerseText(list, reference);
    EXPECT_EQ(text, reference) << "verse " << v;
  }
  std::vector<unsigned char> run;
  std::vector<std::uint16_t> lengths;
  olb::ReadVerseRun(run, lengths, 1, static_cast<std::uint16_t>(verses));
  std::size_t sum = 0;
  for (std::uint16_t length : lengths) sum += length;
  EXPECT_LE(sum, run.size());
  // No result is compared here; the calls only have to return without touching memory outside the
  // bitmap.
  for (std::uint16_t number = 0; number < 6; ++number) {
    olb::VerseBitmap bitmap;
    olb::NumberVerseMap(number, bitmap, 1);
    olb::NumberVerseMap(number, bitmap, 0);
  }
}

class SearchHostileTest : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { olb::ResetDatabases(); }
};

TEST_P(SearchHostileTest, DamagedFilesGiveTheReferenceResults) {
  const std::string file = GetParam();
  std::uint32_t seed = 2718;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  dbwriter::DatabaseSpec spec = olbtest::SpecFromText(
      {"In the beginning <12> God | created", "the LORD is my shepherd <3>", "Abased Eded | bed | | end",
       "and God said", "Let there be light <12> <5>", "and there was light"});
  for (int layoutIndex = 0; layoutIndex < 2; ++layoutIndex) {
    dbwriter::Layout layout;
    if (layoutIndex == 1) {
      layout.xrefndxEntrySize = 7;
      layout.textndxEntrySize = 35;
      layout.caseSensitive = true;
    }
    testsupport::TempDir temp;
    const std::string dir = temp / "SCHOLAR";
    testsupport::MakeDirectories(dir);
    dbwriter::WrittenDatabase w;
    std::string error;
    ASSERT_TRUE(dbwriter::WriteDatabase(dir, spec, layout, &w, &error)) << error;
    // Both supplemental files come from the writer's record and stay whole, so they can disagree
    // with the damaged main file.
    std::string wds, xrf;
    testsupport::ExpectedWordFiles(w, wds, xrf);
    WriteFile(dir + "/SCHOLAR.WDS", wds);
    WriteFile(dir + "/SCHOLAR.XRF", xrf);
    const std::string path = dir + "/" + file;
    const std::string original = ReadFile(path);
    std::size_t form = 0;  // a sample of the damaged forms under VP_SAMPLE_EVERY
    auto probe = [&](const std::string& content) {
      // The counter advances for skipped forms too, and the random draws happen outside probe, so
      // sampling does not change what any form contains.
      if (!testsupport::InSample(form++)) return;
      WriteFile(path, content);
      // Without the reset the new database would not be number 0, which is the one selected below.
      olb::ResetDatabases();
      if (olb::OpenDatabase(dir) != 1) return;
      olb::SelectDatabase(0, 1);
      ExerciseEverything();
    };
    // For 1000 bytes the step is 41, giving 25 lengths from 0 to 984; the whole file is not among
    // them.
    for (std::size_t length = 0; length < original.size(); length += 1 + original.size() / 25)
      probe(original.substr(0, length));
    // An empty file is left out because the position is taken modulo the size.
    for (int round = 0; round < 25 && !original.empty(); ++round) {
      std::string damaged = original;
      int changes = 1 + next() % 8;
      for (int i = 0; i < changes; ++i) damaged[next() % damaged.size()] = static_cast<char>(next() & 0xFF);
      probe(damaged);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFile, SearchHostileTest, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // GoogleTest does not accept a dot in a parameter name, so TEXT.DAT
                           // becomes TEXT.
                           std::string name = param.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
