// The realistic fixture reads as its texts, in a directory not named
// SCHOLAR, and gets SCHOLAR.WDS/.XRF from tallygen beside it or in a
// separate supplemental directory.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/search.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/realistic_database.h"
#include "tests/support/supplemental_files.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/piece_reference.h"

namespace {

TEST(RealisticDatabaseTest, ReadsAsItsTexts) {
  testsupport::RealisticDatabase db = testsupport::MakeRealisticDatabase();
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "MYBIBLE");
  dbwriter::WrittenDatabase written;
  ASSERT_TRUE(olbtest::OpenWritten(dir / "MYBIBLE", db.spec, dbwriter::Layout(), &written));
  for (std::size_t v = 1; v <= db.texts.size(); ++v) {
    EXPECT_EQ(testsupport::CurrentVerseText(static_cast<std::uint16_t>(v)), db.texts[v - 1]) << v;
    std::string library;
    olb::GetVerseText(library, static_cast<std::uint16_t>(v), 7, 1, 0);
    EXPECT_EQ(library, db.texts[v - 1]) << v;
  }
  olb::ResetDatabases();
}

// Checks a SCHOLAR pair against the writer's record of where each word
// stands: the .WDS begins with the first word token T0, then the .XRF
// start of every word's groups; one 4-bit group per verse of the word's
// list, bit p for part p (3 for parts 3 and up).
void ExpectScholarPair(const std::string& dir, const dbwriter::WrittenDatabase& written) {
  std::string wds = testsupport::ReadFile(dir + "/SCHOLAR.WDS");
  std::string xrf = testsupport::ReadFile(dir + "/SCHOLAR.XRF");
  ASSERT_GE(wds.size(), 2u);
  const auto* w = reinterpret_cast<const unsigned char*>(wds.data());
  std::uint16_t first = platform::LoadU16(w);
  std::uint16_t expectedFirst = 0;
  for (std::size_t e = 0; e < written.dictionary.size() && expectedFirst == 0; ++e) {
    char c = written.dictionary[e].presented.empty() ? '\0' : written.dictionary[e].presented[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) expectedFirst = static_cast<std::uint16_t>(e + 257);
  }
  EXPECT_EQ(first, expectedFirst);
  auto maps = written.PartMaps();
  std::size_t checked = 0;
  for (std::size_t e = static_cast<std::size_t>(first - 257); e < written.dictionary.size(); ++e) {
    auto token = static_cast<std::uint16_t>(e + 257);
    std::size_t at = 2 + 4 * static_cast<std::size_t>(token - first);
    ASSERT_LE(at + 4, wds.size()) << written.dictionary[e].presented;
    std::uint32_t start = platform::LoadU32(w + at);
    const auto& places = maps[token];
    for (std::size_t i = 0; i < places.size(); ++i) {
      ASSERT_LT(start + i / 2, xrf.size());
      unsigned byte = static_cast<unsigned char>(xrf[start + i / 2]);
      unsigned group = i % 2 == 0 ? byte & 0x0F : byte >> 4;
      EXPECT_EQ(group, places[i].second) << written.dictionary[e].presented << " verse " << places[i].first;
      ++checked;
    }
  }
  EXPECT_GT(checked, 10u);
}

TEST(RealisticDatabaseTest, ScholarFilesBesideOrApart) {
  testsupport::RealisticDatabase db = testsupport::MakeRealisticDatabase();
  testsupport::TempDir dir;
  testsupport::MakeDirectories(dir / "MYBIBLE");
  testsupport::MakeDirectories(dir / "supplemental");
  dbwriter::WrittenDatabase written;
  std::string error;
  ASSERT_TRUE(dbwriter::WriteDatabase(dir / "MYBIBLE", db.spec, dbwriter::Layout(), &written, &error)) << error;

  EXPECT_EQ(testsupport::WriteScholarFiles(dir / "MYBIBLE", dir / "supplemental"), "");
  EXPECT_FALSE(testsupport::FileExists(dir / "MYBIBLE/SCHOLAR.WDS"));
  EXPECT_FALSE(testsupport::FileExists(dir / "supplemental/MYBIBLE.WDS"));
  ExpectScholarPair(dir / "supplemental", written);

  EXPECT_EQ(testsupport::WriteScholarFiles(dir / "MYBIBLE"), "");
  ExpectScholarPair(dir / "MYBIBLE", written);
  // The word "light" stands in parts 1, 2, 3 and 4 of verse 6: groups 0b1110.
  auto light = written.PartMaps().at(written.TokenOfTextWord("light"));
  EXPECT_EQ(light.back(), (std::pair<std::uint16_t, std::uint8_t>{6, 0x0E}));
  // The library's part-limited map reads the pair from the supplemental
  // directory when the database directory has none, and both give "light"
  // in parts 1 to 4 of verse 6 only.
  std::uint16_t lightToken = written.TokenOfTextWord("light");
  for (const std::string& where : {std::string("MYBIBLE"), std::string("supplemental")}) {
    SCOPED_TRACE(where);
    if (where == "supplemental") platform::DeleteFile(dir / "MYBIBLE/SCHOLAR.WDS");
    olb::ResetDatabases();
    ASSERT_EQ(olb::OpenDatabase(dir / "MYBIBLE"), 1);
    olb::SelectDatabase(0, 1);
    olb::supplementalDir = dir / "supplemental/";
    for (std::uint16_t part = 1; part <= 4; ++part) {
      olb::VerseBitmap bitmap;
      olb::WordVerseMap(lightToken, bitmap, part);
      EXPECT_EQ(olb::VerseMarked(bitmap, 6), part >= 2) << part;
    }
    olb::supplementalDir.clear();
  }
  olb::ResetDatabases();
  ASSERT_TRUE(dbwriter::WriteDatabase(dir / "MYBIBLE", db.spec, dbwriter::Layout(), &written, &error)) << error;
  // A database directory named SCHOLAR keeps tallygen's own names.
  testsupport::MakeDirectories(dir / "SCHOLAR");
  ASSERT_TRUE(dbwriter::WriteDatabase(dir / "SCHOLAR", db.spec, dbwriter::Layout(), &written, &error)) << error;
  EXPECT_EQ(testsupport::WriteScholarFiles(dir / "SCHOLAR"), "");
  ExpectScholarPair(dir / "SCHOLAR", written);
}

}  // namespace
