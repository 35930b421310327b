// Word search and verse maps: the supplemental files and every rule for
// using them, word patterns over the whole dictionary, the range of letter
// words, verse lists, numbered lists and cross references.
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/literal_search.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/olbroutines/search_fixture.h"
#include "tools/olbmake/database_writer.h"
#include "tests/support/bytes.h"
#include "tests/support/sweep.h"
#include "tests/support/temp_dir.h"

namespace {

using olbtest::Verses;
using olbtest::VersesOf;
using testsupport::MakeDirectories;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Appending byte by byte keeps zero bytes, which a string literal passed as a C string would end
// at. Each value is cut to its low eight bits.
std::string Bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out += static_cast<char>(v);
  return out;
}

// A .WDS of the given first token and offsets.
std::string Wds(std::uint16_t firstToken, std::initializer_list<std::uint32_t> offsets) {
  // The token takes two bytes and each offset four, so Wds(257, {0, 2}) is ten bytes long. The
  // offsets are byte positions in the .XRF: the map of token 257 starts at 0 and ends before 2,
  // the next one would start at 2.
  std::string out;
  testsupport::AppendU16(out, firstToken);
  for (std::uint32_t o : offsets) testsupport::AppendU32(out, o);
  return out;
}

// Shared ground for the tests here: a temporary directory for the database files, helpers that
// write and open a database in it, and Map, which runs the shipped code against the reference in
// literal_search.h. Databases and supplemental settings are globals, so a test that changes them
// depends on TearDown to put them back.
class WordSearchTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the databases are let go while temp_ still exists.
  // The two settings must return to these values because other tests count on finding SCHOLAR
  // files without setting a name.
  void TearDown() override {
    olb::ResetDatabases();
    olb::supplementalDir.clear();
    olb::supplementalName = "SCHOLAR";
  }

  // Line i of the text becomes verse i + 1, and moreVerses go in behind the lines, so they never
  // shift the verse numbers a test expects. The extra words enter the dictionary without standing
  // in a verse. A failed open is recorded by EXPECT_TRUE, but the caller still gets its record and
  // runs on.
  dbwriter::WrittenDatabase Open(const std::string& dir, const std::vector<std::string>& lines,
                                 const dbwriter::Layout& layout = dbwriter::Layout(),
                                 const std::vector<std::string>& extraWords = {},
                                 const std::vector<dbwriter::Verse>& moreVerses = {}) {
    MakeDirectories(dir);
    dbwriter::DatabaseSpec spec = olbtest::SpecFromText(lines);
    spec.extraWords = extraWords;
    spec.verses.insert(spec.verses.end(), moreVerses.begin(), moreVerses.end());
    dbwriter::WrittenDatabase written;
    EXPECT_TRUE(olbtest::OpenWritten(dir, spec, layout, &written));
    return written;
  }

  // Twelve verses; "grace" (the only word, token 257) in verses 5, 9 and 12.
  dbwriter::WrittenDatabase OpenGrace(const std::string& dir) {
    // Verse n is lines[n - 1], hence the indexes 4, 8 and 11 for verses 5, 9 and 12.
    std::vector<std::string> lines(12, ".");
    lines[4] = lines[8] = lines[11] = "grace";
    return Open(dir, lines);
  }

  // Computes the map with both implementations, reports a difference and returns the shipped one,
  // so each caller checks against the reference as well as against its own expected verses.
  Verses Map(std::uint16_t token, std::uint16_t part) {
    olb::VerseBitmap bitmap;
    // With each bit set beforehand, an expected empty or partial result also proves that
    // WordVerseMap clears what the bitmap held.
    bitmap.fill(0xFF);
    olb::WordVerseMap(token, bitmap, part);
    olb::VerseBitmap reference;
    literal::WordVerseMap(token, reference, part);
    EXPECT_EQ(VersesOf(bitmap), VersesOf(reference)) << "shipped and reference differ, part " << part;
    return VersesOf(bitmap);
  }

  // Parts count from 1 and the vector from 0: element 0 is part 1, element 3 is part 4.
  std::vector<Verses> AllParts(std::uint16_t token) {
    std::vector<Verses> out;
    for (std::uint16_t part = 1; part <= 4; ++part) out.push_back(Map(token, part));
    return out;
  }

  testsupport::TempDir temp_;
};

// Element 0 is what part 1 must give, so the part numbers here are one higher than in the comment
// on kGraceGroups. Part 4 holds no entry and stays empty; with the map in use, that separates this
// result from kGraceEverywhere.
const std::vector<Verses> kGraceByPart = {{5}, {9}, {12}, {}};
const std::vector<Verses> kGraceEverywhere = {{5, 9, 12}, {5, 9, 12}, {5, 9, 12}, {5, 9, 12}};
// The map of "grace": entry 1 in part 0, entry 2 in part 1, entry 3 in part 2.
const std::string kGraceGroups = Bytes({0x21, 0x04});

TEST_F(WordSearchTest, PartsFromTheSupplementalGroups) {
  std::string dir = temp_ / "SCHOLAR";
  OpenGrace(dir);
  // Written after the database is open, as in the tests below that rewrite these files between
  // calls. They pass only if the files are looked up when a map is asked for, not when the
  // database is opened.
  WriteFile(dir + "/SCHOLAR.WDS", Wds(257, {0, 2}));
  WriteFile(dir + "/SCHOLAR.XRF", kGraceGroups);
  EXPECT_EQ(AllParts(257), kGraceByPart);
  // A part outside 1 to 4 marks nothing when the map is there.
  EXPECT_EQ(Map(257, 0), Verses{});
  EXPECT_EQ(Map(257, 5), Verses{});
}

TEST_F(WordSearchTest, WithoutSupplementalFilesEveryVerseOfTheList) {
  OpenGrace(temp_ / "SCHOLAR");
  // Without a map nothing tells the parts apart, so the same whole list must come back for each of
  // the four.
  EXPECT_EQ(AllParts(257), kGraceEverywhere);
}

TEST_F(WordSearchTest, FilesNamedAfterTheDatabaseAreNotUsedSupplementalDirIs) {
  std::string dir = temp_ / "BIBLE/MYBIBLE";
  OpenGrace(dir);
  // These files would split "grace" by part if they were read. The name setting is still SCHOLAR,
  // so files called after the database directory must make no difference.
  WriteFile(dir + "/MYBIBLE.WDS", Wds(257, {0, 2}));
  WriteFile(dir + "/MYBIBLE.XRF", kGraceGroups);
  EXPECT_EQ(AllParts(257), kGraceEverywhere);

  std::string extra = temp_ / "extra";
  MakeDirectories(extra);
  WriteFile(extra + "/SCHOLAR.WDS", Wds(257, {0, 2}));
  WriteFile(extra + "/SCHOLAR.XRF", kGraceGroups);
  // The setting is given with its trailing slash, as in the other tests that name a directory.
  olb::supplementalDir = extra + "/";
  EXPECT_EQ(AllParts(257), kGraceByPart);

  // The database directory comes first.
  WriteFile(dir + "/SCHOLAR.WDS", Wds(258, {0, 2}));
  WriteFile(dir + "/SCHOLAR.XRF", kGraceGroups);
  // The files beside the database begin at token 258 and so say nothing about 257, while those in
  // extra would split it by part. Getting every verse shows that the lookup stopped at the first
  // .WDS it found and did not go on to the second place because the word was missing.
  EXPECT_EQ(AllParts(257), kGraceEverywhere);
}

TEST_F(WordSearchTest, TheNameSettingChoosesTheFilesInBothPlaces) {
  std::string dir = temp_ / "BIBLE/MYBIBLE";
  OpenGrace(dir);
  // The two pairs are made to answer differently: SCHOLAR starts at 258 and leaves "grace"
  // unmapped, MYBIBLE starts at 257 and maps it. The result then tells which pair was read.
  WriteFile(dir + "/SCHOLAR.WDS", Wds(258, {0, 2}));
  WriteFile(dir + "/SCHOLAR.XRF", kGraceGroups);
  WriteFile(dir + "/MYBIBLE.WDS", Wds(257, {0, 2}));
  WriteFile(dir + "/MYBIBLE.XRF", kGraceGroups);
  olb::supplementalName = "MYBIBLE";
  EXPECT_EQ(AllParts(257), kGraceByPart);
  olb::supplementalName = "SCHOLAR";
  EXPECT_EQ(AllParts(257), kGraceEverywhere);

  // Only in the supplemental directory, under the name set.
  testsupport::RemoveTree(dir + "/MYBIBLE.WDS");
  // MYBIBLE.XRF is still beside the database. Without its .WDS it must not end the lookup, which
  // has to go on to the supplemental directory.
  std::string extra = temp_ / "extra";
  MakeDirectories(extra);
  WriteFile(extra + "/MYBIBLE.WDS", Wds(257, {0, 2}));
  WriteFile(extra + "/MYBIBLE.XRF", kGraceGroups);
  olb::supplementalDir = extra + "/";
  olb::supplementalName = "MYBIBLE";
  EXPECT_EQ(AllParts(257), kGraceByPart);
  // Neither place has files of this name, so there is no falling back to the SCHOLAR pair that
  // still lies beside the database.
  olb::supplementalName = "OTHER";
  EXPECT_EQ(AllParts(257), kGraceEverywhere);
}

// An empty supplementalDir is no directory: the current directory, which
// may hold another database's word file, is never read.
TEST_F(WordSearchTest, EmptySupplementalDirDoesNotReadTheCurrentDirectory) {
  std::string dir = temp_ / "BIBLE/MYBIBLE";
  OpenGrace(dir);
  std::string elsewhere = temp_ / "elsewhere";
  MakeDirectories(elsewhere);
  WriteFile(elsewhere + "/SCHOLAR.WDS", Wds(257, {0, 2}));
  WriteFile(elsewhere + "/SCHOLAR.XRF", kGraceGroups);
  // From inside this directory, joining an empty directory name with SCHOLAR.WDS would find a
  // usable map, and the next check would see kGraceByPart instead of every verse.
  testsupport::WorkingDirectory inside(elsewhere);
  olb::supplementalDir.clear();
  EXPECT_EQ(AllParts(257), kGraceEverywhere);
  // The same files given as the supplemental directory are used.
  olb::supplementalDir = elsewhere + "/";
  EXPECT_EQ(AllParts(257), kGraceByPart);
}

TEST_F(WordSearchTest, FilesFoundWhateverTheirCaseAndTheXrfBesideTheWdsFound) {
  // The database lies under a directory named OLD.WDS: the .XRF is named
  // from the file name of the .WDS, not from the first ".WDS" of the path.
  std::string dir = temp_ / "OLD.WDS/BIBLE";
  OpenGrace(dir);
  // The two names differ in case from the setting and from each other, so finding the .WDS is not
  // enough: the .XRF needs a lookup of its own that ignores case.
  WriteFile(dir + "/scholar.wds", Wds(257, {0, 2}));
  WriteFile(dir + "/Scholar.Xrf", kGraceGroups);
  EXPECT_EQ(AllParts(257), kGraceByPart);
}

// Each case breaks one condition for using a map, and the answer must be the whole list in each
// part, never an empty or half-filled one. A search then finds too much rather than losing verses.
TEST_F(WordSearchTest, MapsThatAreNotAllThereMarkEveryVerse) {
  struct Case {
    const char* name;
    std::string wds;
    std::string xrf;
  };
  // Ten bytes: two of token, four of start and four of end. Cutting at 9 therefore loses just the
  // last byte of the end offset.
  const std::string wds = Wds(257, {0, 2});
  // The last case guards the bounds check itself. In 32-bit arithmetic, 0xFFFFFFFF plus the two
  // bytes of the map wraps to 1, which would look like a position inside the two-byte verse-map
  // file. The first case has the same trap at the other end: 257 less 258 is no index.
  const Case cases[] = {
      {"token below the first token", Wds(258, {0, 2}), kGraceGroups},
      {"empty word file", "", kGraceGroups},
      {"word file of one byte", wds.substr(0, 1), kGraceGroups},
      {"word file without the end offset", wds.substr(0, 9), kGraceGroups},
      {"end before start", Wds(257, {2, 0}), kGraceGroups},
      {"one byte for three entries", Wds(257, {0, 1}), kGraceGroups},
      {"verse-map file too short", wds, kGraceGroups.substr(0, 1)},
      {"start beyond the verse-map file", Wds(257, {100, 102}), kGraceGroups},
      {"start past 4 GB minus the map", Wds(257, {0xFFFFFFFFu, 0xFFFFFFFFu}), kGraceGroups},
  };
  std::string dir = temp_ / "SCHOLAR";
  OpenGrace(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir + "/SCHOLAR.WDS", c.wds);
    WriteFile(dir + "/SCHOLAR.XRF", c.xrf);
    EXPECT_EQ(AllParts(257), kGraceEverywhere);
  }
  // No .XRF at all.
  testsupport::RemoveTree(dir + "/SCHOLAR.XRF");
  WriteFile(dir + "/SCHOLAR.WDS", wds);
  EXPECT_EQ(AllParts(257), kGraceEverywhere);
  // A directory named SCHOLAR.WDS is no word file; the one in
  // supplementalDir is used instead.
  testsupport::RemoveTree(dir + "/SCHOLAR.WDS");
  MakeDirectories(dir + "/SCHOLAR.WDS");
  WriteFile(dir + "/SCHOLAR.XRF", kGraceGroups);
  // The supplemental directory is still unset at this point, so passing over the directory leaves
  // no word file at all.
  EXPECT_EQ(AllParts(257), kGraceEverywhere);
  std::string extra = temp_ / "extra";
  MakeDirectories(extra);
  // The offsets skip the three bytes "abc", so this .WDS only fits the .XRF next to it. The one
  // beside the database is two bytes long and does not reach offset 3; pairing with it would give
  // every verse instead of the parts.
  WriteFile(extra + "/SCHOLAR.WDS", Wds(257, {3, 5}));
  WriteFile(extra + "/SCHOLAR.XRF", "abc" + kGraceGroups);
  olb::supplementalDir = extra + "/";
  EXPECT_EQ(AllParts(257), kGraceByPart);
}

TEST_F(WordSearchTest, VerseNumbersOutsideTheBitmapAreSkipped) {
  dbwriter::Layout layout;
  // Plain lists store a verse number in two bytes, so the three verses of "grace" fill six bytes
  // that can be overwritten in place without moving another list.
  layout.lists = dbwriter::ListForm::kPlain;
  std::string dir = temp_ / "SCHOLAR";
  dbwriter::WrittenDatabase w = OpenGrace(dir);
  olb::ResetDatabases();
  // The plain list 5, 9, 12 of "grace" becomes 0, 31105, 9.
  std::vector<std::string> lines(12, ".");
  lines[4] = lines[8] = lines[11] = "grace";
  w = Open(dir, lines, layout);
  std::string xref = ReadFile(dir + "/XREF.DAT");
  // Entry 0 of the dictionary is token 257, and "grace" is the only word of this text.
  const dbwriter::WrittenEntry& grace = w.dictionary[0];
  ASSERT_EQ(grace.xrefLength, 6);
  std::string list;
  testsupport::AppendU16(list, 0);
  // With 0 this tests both edges: the numbers that can be marked run from 1 to 31104, the same
  // range ExpectedSearch collects.
  testsupport::AppendU16(list, 31105);
  testsupport::AppendU16(list, 9);
  xref.replace(grace.xrefOffset, 6, list);
  WriteFile(dir + "/XREF.DAT", xref);
  // The file was changed behind the open database, so it is opened afresh before its lists are
  // read.
  olb::ResetDatabases();
  ASSERT_EQ(olb::OpenDatabase(dir), 1);
  olb::SelectDatabase(0, 1);
  EXPECT_EQ(Map(257, 1), Verses({9}));
  // The list itself keeps them, in list order.
  olb::TokenToText(257);
  std::vector<std::uint16_t> verses;
  std::uint16_t count = 0;
  // ReadWordVerses is given no word: it reads the list of the current one, which TokenToText has
  // just set, so the order of the two calls matters. Element 0 of the vector is the count, and
  // three verses make four elements.
  EXPECT_EQ(olb::ReadWordVerses(count, verses), 3);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(verses, std::vector<std::uint16_t>({3, 0, 31105, 9}));
  // With a map: entry 3 (verse 9) in part 2.
  WriteFile(dir + "/SCHOLAR.WDS", Wds(257, {0, 2}));
  WriteFile(dir + "/SCHOLAR.XRF", kGraceGroups);
  // Skipped numbers still use up their entries in the map. Verse 9 remains entry 3 and falls in
  // part 3, not part 1, where it would land if 0 and 31105 were dropped before counting. Entry 1
  // is verse 0, which leaves part 1 empty.
  EXPECT_EQ(Map(257, 3), Verses({9}));
  EXPECT_EQ(Map(257, 1), Verses{});
}

TEST_F(WordSearchTest, WordsPastThe16384thHaveTheirOwnMaps) {
  // 17576 words in no verse (Baaa to Bzzz), then the words of the text.
  std::vector<std::string> extra;
  // Three letters give 26 * 26 * 26 = 17576 words, and they sort before Yak and Zulu, so those two
  // get tokens beyond 257 + 17576 = 17833.
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b)
      for (char c = 'a'; c <= 'z'; ++c) extra.push_back(std::string("B") + a + b + c);
  std::string dir = temp_ / "SCHOLAR";
  dbwriter::WrittenDatabase w =
      Open(dir, {"zulu | yak", "yak zulu | | zulu", "yak | zulu", "| | | zulu"}, dbwriter::Layout(), extra);
  std::string wds, xrf;
  // Both strings come out of one call because the offsets in the first are positions in the
  // second; they are written as a pair.
  testsupport::ExpectedWordFiles(w, wds, xrf);
  WriteFile(dir + "/SCHOLAR.WDS", wds);
  WriteFile(dir + "/SCHOLAR.XRF", xrf);
  for (const char* word : {"Yak", "Zulu"}) {
    std::uint16_t token = w.TokenOf(word);
    // Offsets in the .WDS are four bytes wide, so entry 16384 lies 65536 bytes on. A position kept
    // in 16 bits would wrap to 0 there and give these words the maps of the first ones.
    ASSERT_GT(token, 257 + 16384);
    for (std::uint16_t part = 1; part <= 4; ++part)
      EXPECT_EQ(Map(token, part), olbtest::VersesInPart(w, token, part)) << word << " part " << part;
  }
  // Worked out by hand, apart from the helper: "zulu" stands in part 1 of verse 1, parts 1 and 3
  // of verse 2, part 2 of verse 3, and behind three dividers in verse 4.
  EXPECT_EQ(Map(w.TokenOf("Zulu"), 4), Verses({4}));
}

// ---- SearchWords ----

// What a search must find, from the writer's knowledge alone: every word
// whose text begins with a letter and matches in capitals; its verses in the
// part when the word is among the supplemental words, all its verses
// otherwise.
Verses ExpectedSearch(const dbwriter::WrittenDatabase& w, const std::string& pattern, unsigned type, unsigned part,
                      bool supplemental) {
  std::vector<unsigned char> mapped(w.dictionary.size(), 0);
  if (supplemental) {
    std::size_t e = 0;
    while (e < w.dictionary.size() && !olbtest::StartsWithLetter(w.dictionary[e].presented)) ++e;
    // The mapped words are one unbroken run: leading entries that begin with no letter are passed
    // over, then the run ends at the next such entry. With 123, Abel, _mid, apple only Abel is
    // mapped, and apple keeps its whole list whatever part is asked for.
    for (; e < w.dictionary.size() && olbtest::StartsWithLetter(w.dictionary[e].presented); ++e) mapped[e] = 1;
  }
  std::vector<unsigned char> hit(31105, 0);
  for (std::size_t e = 0; e < w.dictionary.size(); ++e) {
    const dbwriter::WrittenEntry& entry = w.dictionary[e];
    // Entry e has token e + 257. Tokens from firstNumberToken on belong to numbers and are no
    // words to match.
    if (e + 257 >= w.firstNumberToken || !olbtest::StartsWithLetter(entry.text)) continue;
    // Only the word is folded, by subtracting 32 from a to z. The pattern is used as given, so one
    // in small letters matches nothing.
    std::string upper = entry.text;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    // Only the first occurrence counts, for the suffix type too. ABASED has ED at 4, and 4 + 2 is
    // its length 6, so it matches. An empty pattern is found at 0: a prefix and a substring of
    // each word, but a suffix only of an empty one.
    std::size_t at = upper.find(pattern);
    bool match = at != std::string::npos &&
                 (type == 3 || (type == 2 && at == 0) || (type == 1 && at + pattern.size() == upper.size()));
    if (!match) continue;
    auto token = static_cast<std::uint16_t>(e + 257);
    // A verse may come from several matching words. Marking it in hit removes duplicates, and
    // reading hit upwards below gives the ascending order of VersesOf.
    for (std::uint16_t v : mapped[e] ? olbtest::VersesInPart(w, token, part) : entry.verses) hit[v] = 1;
  }
  Verses out;
  for (unsigned v = 1; v < hit.size(); ++v)
    if (hit[v]) out.push_back(static_cast<std::uint16_t>(v));
  return out;
}

// Shipped against the reference (result and work both), from a result that
// already holds verse 1; returns the verses found without verse 1 when it
// came from the start.
Verses Search(const std::string& pattern, std::uint16_t type, std::uint16_t part) {
  olb::VerseBitmap result{}, work{}, referenceResult{}, referenceWork{};
  olb::MarkVerse(result, 1);
  olb::MarkVerse(referenceResult, 1);
  // Both work maps start from the same filler, so the comparison below covers bytes that a search
  // should have left alone as well as those it wrote.
  work.fill(0x5A);
  referenceWork.fill(0x5A);
  olb::SearchWords(pattern, type, result, work, part);
  literal::SearchWords(pattern, type, referenceResult, referenceWork, part);
  EXPECT_EQ(VersesOf(result), VersesOf(referenceResult)) << pattern << " type " << type << " part " << part;
  EXPECT_TRUE(work == referenceWork) << "work differs: " << pattern << " type " << type << " part " << part;
  // In the first result verse 1 was set beforehand, so nobody could tell whether the search found
  // it. The second run starts empty, and it reuses work as the first left it, so leftovers there
  // must not leak into the result.
  olb::VerseBitmap fresh{};
  olb::SearchWords(pattern, type, fresh, work, part);
  return VersesOf(fresh);
}

TEST_F(WordSearchTest, SuffixIsTheFirstOccurrenceAtTheEnd) {
  std::string dir = temp_ / "SCHOLAR";
  Open(dir, {"Abased", "Eded", "bed"});
  // EDED ends in ED, but its first ED is at 0, and 0 + 2 is not its length 4, so verse 2 is
  // missing. In BED it is at 1, and 1 + 2 = 3 fits.
  EXPECT_EQ(Search("ED", olb::kMatchSuffix, 1), Verses({1, 3}));
  EXPECT_EQ(Search("ED", olb::kMatchPrefix, 1), Verses({2}));
  EXPECT_EQ(Search("ED", olb::kMatchSubstring, 1), Verses({1, 2, 3}));
  // Words are compared in capitals and the pattern is not folded, so "ed" is in none of them.
  EXPECT_EQ(Search("ed", olb::kMatchSubstring, 1), Verses{});
  // Types outside 1 to 3 are accepted and match nothing.
  EXPECT_EQ(Search("ED", 0, 1), Verses{});
  EXPECT_EQ(Search("ED", 4, 1), Verses{});
}

// Looking up the pattern and walking on while words match would be enough only if matching words
// stood together. The cases separate them: capitals sort before small letters, so in LORD, Lamb,
// Lord the word Lamb stands between two matches, and a word that begins with no letter can split
// the letter words in two.
TEST_F(WordSearchTest, PrefixFindsEveryWordNotOnlyARunFromTheLookup) {
  struct Case {
    const char* name;
    bool caseSensitive;
    std::vector<std::string> lines;
    std::vector<std::string> extra;
    std::string pattern;
    std::uint16_t type;
    Verses expected;
  };
  // The number after the pattern is the type: 1 suffix, 2 prefix, 3 substring. The verses last are
  // line numbers from 1.
  const Case cases[] = {
      // BEF is no word; its lookup lands beside Before.
      {"pattern that is no word", false, {"Abel Bed", "Before", "Behold", "Cain"}, {}, "BEF", 2, {2}},
      {"two-letter prefix", false, {"Abel Bed", "Before", "Behold", "Cain"}, {}, "BE", 2, {1, 2, 3}},
      // LORD (stored in capitals) sorts before Lamb, Lord after it.
      {"words stored in capitals", false, {"LORD", "Lamb", "Lord", "Lords"}, {}, "LORD", 2, {1, 3, 4}},
      {"capitals, case-sensitive", true, {"LIGHT", "Lamp", "Light", "light", "lamp"}, {}, "LIGHT", 2, {1, 3, 4}},
      // _mid sorts between the capitals and the small letters.
      {"small words after _mid, substring", true, {"Abel", "apple", "zoo", "Zed"}, {"_mid"}, "P", 3, {2}},
      {"small words after _mid, suffix", true, {"Abel", "apple", "zoo", "Zed"}, {"_mid"}, "OO", 1, {3}},
      {"small words after _mid, prefix", true, {"Abel", "apple", "zoo", "Zed"}, {"_mid"}, "Z", 2, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    olb::ResetDatabases();
    testsupport::TempDir temp;
    dbwriter::Layout layout;
    layout.caseSensitive = c.caseSensitive;
    dbwriter::WrittenDatabase w = Open(temp / "SCHOLAR", c.lines, layout, c.extra);
    EXPECT_EQ(Search(c.pattern, c.type, 1), c.expected);
    // Tests ExpectedSearch itself against answers written by hand, since the sweep below relies on
    // it for texts nobody has worked out. It is told false because no supplemental files were
    // written.
    EXPECT_EQ(ExpectedSearch(w, c.pattern, c.type, 1, false), c.expected);
  }
}

TEST_F(WordSearchTest, EmptyPatternAndNoMatchLeaveTheResultAsItWas) {
  std::string dir = temp_ / "SCHOLAR";
  Open(dir, {"alpha", "beta", "gamma"});
  // The empty pattern occurs at 0 in each word, so a substring search gives every verse. For a
  // suffix that place would have to be the end of the word too, which no word of a letter or more
  // allows.
  EXPECT_EQ(Search("", olb::kMatchSubstring, 2), Verses({1, 2, 3}));
  EXPECT_EQ(Search("", olb::kMatchSuffix, 2), Verses{});
  olb::VerseBitmap result{}, work{};
  olb::MarkVerse(result, 7);
  work.fill(0x33);
  olb::SearchWords("QQQ", olb::kMatchSubstring, result, work, 1);
  EXPECT_EQ(VersesOf(result), Verses({7}));
  // The work map is written only once a word matches, so after a search without matches it keeps
  // its filler.
  EXPECT_EQ(work[0], 0x33);
}

// A small random text over a vocabulary with words in capitals, mixed case
// and small letters, parts divided by '|'.
std::vector<std::string> RandomText(std::uint32_t seed, std::size_t verses) {
  // The choice aims at the hard cases of matching and sorting: the same word in capitals, mixed
  // and small letters, ED at the start, at the end and twice in one word, and first letters from
  // both ends of the alphabet.
  static const char* const vocabulary[] = {
      "LORD", "Lord", "lord", "GOD", "God", "Abased", "Eded", "abide", "Before", "Behold", "bed",  "Zuz",
      "zeal", "light", "LIGHT", "Light", "mid",  "ended", "Seed", "seeded", "the",  "The",  "and",  "And",
      "a",    "I",     "Bethel", "beth", "Amen", "amen", "xyz", "Xerxes", "quod", "QED"};
  const std::size_t n = sizeof vocabulary / sizeof vocabulary[0];
  std::vector<std::string> lines;
  for (std::size_t v = 0; v < verses; ++v) {
    std::string line;
    // Gives 1 to 9 words. A starting seed below 65536 has no bits above the 16th, so the first
    // verse then has exactly one word.
    int words = 1 + static_cast<int>((seed >> 16) % 9);
    for (int i = 0; i < words; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Uses bits 16 to 30 because the low bits of a generator of this kind repeat after a few
      // steps. The arithmetic wraps at 32 bits by rule, so a seed gives the same text on each run.
      unsigned r = (seed >> 16) & 0x7FFF;
      // About one word in seven opens a new part. The same r also picks the word out of 34, and as
      // 7 and 34 share no factor, a divider can come before any of them.
      if (r % 7 == 0) line += "| ";
      line += vocabulary[r % n];
      line += ' ';
    }
    // One more step, so that the next verse's length does not come from the number that chose the
    // last word here.
    seed = seed * 1103515245u + 12345u;
    lines.push_back(line);
  }
  return lines;
}

// Four index entry sizes, spellings compressed or not, and case-sensitive or not make 16 layouts.
// The text index size and the list form are not crossed in but rotate together with i % 3, which
// keeps the sweep small while each of their values still occurs. Tests refer to a layout by its
// position, so reordering the loops changes what a test name stands for.
std::vector<dbwriter::Layout> SearchLayouts() {
  std::vector<dbwriter::Layout> layouts;
  const int textndx[] = {35, 51, 67};
  const int xrefndx[] = {7, 70, 86, 102};
  int i = 0;
  for (int x : xrefndx) {
    for (bool compressed : {true, false}) {
      for (bool caseSensitive : {false, true}) {
        dbwriter::Layout layout;
        layout.textndxEntrySize = textndx[i % 3];
        layout.xrefndxEntrySize = x;
        layout.compressedSpellings = compressed;
        layout.caseSensitive = caseSensitive;
        layout.lists = static_cast<dbwriter::ListForm>(i % 3);
        ++i;
        layouts.push_back(layout);
      }
    }
  }
  return layouts;
}

// One case per layout and place of the supplemental files (none, beside
// the database, in supplementalDir), so that ctest runs them side by side.
class WordSearchSweepTest : public WordSearchTest, public testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(WordSearchSweepTest, ShippedEqualsReferenceAndTheWritersKnowledgeOnManyDatabases) {
  const std::vector<std::string> patterns = {"", "E", "ED", "LORD", "BEF", "L", "IGHT", "GOD", "ZU", "QED", "lord",
                                             "SEED"};
  const int index = std::get<0>(GetParam());
  const int where = std::get<1>(GetParam());
  const dbwriter::Layout layout = SearchLayouts()[static_cast<std::size_t>(index)];
  // A sample of the databases under VP_SAMPLE_EVERY, numbered as they come.
  if (!testsupport::InSample(static_cast<std::size_t>(index * 3 + where))) {
    GTEST_SKIP() << "outside the sample of VP_SAMPLE_EVERY";
  }
  SCOPED_TRACE("layout " + std::to_string(index) + " supplemental " + std::to_string(where));
  olb::ResetDatabases();
  olb::supplementalDir.clear();
  testsupport::TempDir temp;
  std::string dir = temp / "SCHOLAR";
  // Words stored in capitals (or mixed) as written, beside the folded ones.
  const std::vector<dbwriter::Verse> asWritten = {
      {dbwriter::WordAsWritten("LIGHT"), dbwriter::WordAsWritten("QED"), dbwriter::WordAsWritten("ZUZ")},
      {dbwriter::WordAsWritten("BEFORE"), dbwriter::WordAsWritten("SeeD"), dbwriter::Word("x")}};
  // The seed depends on the layout but not on the place of the files, so the three places see the
  // same text and differ only through the files. The words stored as written stand in verses 41
  // and 42, after the 40 random ones.
  dbwriter::WrittenDatabase w =
      Open(dir, RandomText(static_cast<std::uint32_t>(index * 31 + 7), 40), layout, {}, asWritten);
  std::string wds, xrf;
  testsupport::ExpectedWordFiles(w, wds, xrf);
  if (where == 1) {
    WriteFile(dir + "/SCHOLAR.WDS", wds);
    WriteFile(dir + "/SCHOLAR.XRF", xrf);
  } else if (where == 2) {
    // The supplemental directory is the parent of the database directory, so these files are not
    // beside the database.
    WriteFile(temp / "SCHOLAR.WDS", wds);
    WriteFile(temp / "SCHOLAR.XRF", xrf);
    olb::supplementalDir = temp.Path() + "/";
  }
  bool fixed = layout.xrefndxEntrySize == 7;
  std::uint16_t first = 0, last = 0, offset = 0, f2 = 0, l2 = 0, o2 = 0;
  olb::AlphabeticWordRange(first, last, offset);
  literal::AlphabeticWordRange(f2, l2, o2);
  EXPECT_EQ(first, f2);
  EXPECT_EQ(last, l2);
  // Map compares with the reference by itself, so the call is a check even where the verses it
  // returns are not looked at. The writer's whole lists are the right answer only without
  // supplemental files.
  for (unsigned t = 257; t < 257u + olb::currentDatabase->dictionarySize; ++t) {
    for (std::uint16_t part = 1; part <= 4; ++part) {
      Verses verses = Map(static_cast<std::uint16_t>(t), part);
      if (!fixed && where == 0) {
        EXPECT_EQ(verses, w.dictionary[t - 257].verses);
      }
    }
  }
  for (const std::string& pattern : patterns) {
    // Without the files the part goes up by 3, which tries parts 1 and 4; with them by 1, through
    // all four.
    for (std::uint16_t type = 1; type <= 3; ++type) {
      // Without the files every part gives the whole lists.
      for (std::uint16_t part = 1; part <= 4; part = static_cast<std::uint16_t>(part + (where == 0 ? 3 : 1))) {
        Verses found = Search(pattern, type, part);
        // The fixed layout's entry 0 is made of the header bytes: only
        // the reference speaks for it.
        if (!fixed) {
          EXPECT_EQ(found, ExpectedSearch(w, pattern, type, part, where != 0)) << pattern;
        }
      }
    }
  }
}

// The second parameter is an index into places: 0 no files, 1 beside the database, 2 in
// supplementalDir. Layout 4 with files beside it is called layout4_beside.
std::string LayoutAndPlaceName(const testing::TestParamInfo<std::tuple<int, int>>& sweep) {
  static const char* const places[] = {"none", "beside", "supplementalDir"};
  return "layout" + std::to_string(std::get<0>(sweep.param)) + "_" + places[std::get<1>(sweep.param)];
}

// 16 layouts by 3 places give 48 cases, which index * 3 + where numbers from 0 to 47 for the
// sampling.
INSTANTIATE_TEST_SUITE_P(LayoutByPlace, WordSearchSweepTest,
                         testing::Combine(testing::Range(0, static_cast<int>(SearchLayouts().size())),
                                          testing::Range(0, 3)),
                         LayoutAndPlaceName);

// The state TokenToText leaves in the current word, as bytes.
std::string CurrentWordState() {
  const olb::DatabaseRecord& db = *olb::currentDatabase;
  // Takes the full buffer by length, zero bytes included, so what lies behind the end of a short
  // word is compared as well as the word. The numbers that follow are divided by slashes, so 1 and
  // 23 cannot pass for 12 and 3.
  std::string state(db.wordText, olb::kWordTextSize);
  state += std::to_string(db.spellingLength) + "/" + std::to_string(db.xrefOffset) + "/" +
           std::to_string(db.xrefLength) + "/" + std::to_string(db.tokensOffset);
  return state;
}

TEST_F(WordSearchTest, WalkWordTokensLeavesWhatTokenToTextLeaves) {
  int index = 0;
  for (const dbwriter::Layout& layout : SearchLayouts()) {
    for (bool truncated : {false, true}) {
      SCOPED_TRACE("layout " + std::to_string(index) + (truncated ? " truncated" : ""));
      olb::ResetDatabases();
      testsupport::TempDir temp;
      std::string dir = temp / "SCHOLAR";
      const std::vector<dbwriter::Verse> asWritten = {
          {dbwriter::WordAsWritten("lORD"), dbwriter::WordAsWritten("gOD"), dbwriter::WordAsWritten("SeeD"),
           dbwriter::WordAsWritten("QED")}};
      // LORD and GOD only as stored with a small first letter, the form
      // whose rendering keeps the capital.
      std::vector<std::string> text = RandomText(static_cast<std::uint32_t>(index * 17 + 3), 60);
      for (std::string& line : text) {
        for (const char* capitals : {"LORD ", "GOD "}) {
          // Each replacement breaks the match it was found by: "LORD " turns into "LoRD ".
          // Searching again from the same place therefore moves on, and the loop ends.
          for (std::size_t at = line.find(capitals); at != std::string::npos; at = line.find(capitals, at))
            line.replace(at, 2, capitals[0] == 'L' ? "Lo" : "Go");
        }
      }
      Open(dir, text, layout, {}, asWritten);
      if (truncated) {
        // Spellings and index cut short: the walk must still read what the
        // single reads read.
        olb::ResetDatabases();
        // Keeping the first two thirds leaves the early words whole and puts the later ones partly
        // or wholly beyond the end of the files, so one walk crosses from readable entries into
        // missing ones.
        for (const char* name : {"/TOKENS.DAT", "/XREFNDX.DAT"}) {
          std::string bytes = ReadFile(dir + name);
          WriteFile(dir + name, bytes.substr(0, bytes.size() * 2 / 3));
        }
        ASSERT_EQ(olb::OpenDatabase(dir), 1);
        olb::SelectDatabase(0, 1);
      }
      // The walk begins at 250, below the first word token 257, and ends 40 tokens past the
      // dictionary, so tokens that are no words are compared too. The end is kept in 32 bits and
      // cannot wrap as a 16-bit token would.
      std::uint32_t end = 257u + olb::currentDatabase->dictionarySize + 40u;
      std::vector<std::string> expected;
      for (std::uint32_t t = 250; t < end; ++t) {
        olb::TokenToText(static_cast<std::uint16_t>(t));
        expected.push_back(CurrentWordState());
      }
      std::vector<std::string> walked;
      std::uint32_t next = 250;
      // The state has to be taken inside the callback, since the next token replaces the current
      // word. Counting next along shows that tokens arrive in rising order with none left out or
      // repeated.
      olb::WalkWordTokens(250, end, [&](std::uint16_t t) {
        EXPECT_EQ(t, next++);
        walked.push_back(CurrentWordState());
      });
      EXPECT_EQ(walked, expected);
    }
    ++index;
  }
}

// No right answer is written down for damaged files. Search compares the shipped result and work
// map with the reference, and that agreement is the whole check; the verses it returns are not
// used.
TEST_F(WordSearchTest, DamagedSupplementalFilesGiveTheReferenceResults) {
  std::string dir = temp_ / "SCHOLAR";
  dbwriter::WrittenDatabase w = Open(dir, RandomText(99, 30));
  std::string wds, xrf;
  testsupport::ExpectedWordFiles(w, wds, xrf);
  std::uint32_t seed = 4242;
  // Gives numbers from 0 to 32767 from a fixed seed, so a failing round comes back on the next
  // run.
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  std::size_t form = 0;  // a sample of the damaged forms under VP_SAMPLE_EVERY
  auto check = [&](const std::string& damagedWds, const std::string& damagedXrf) {
    if (!testsupport::InSample(form++)) return;
    WriteFile(dir + "/SCHOLAR.WDS", damagedWds);
    WriteFile(dir + "/SCHOLAR.XRF", damagedXrf);
    for (std::uint16_t part = 1; part <= 4; ++part) Search("E", olb::kMatchSubstring, part);
  };
  // Each length of the word file is tried, from empty to complete, so cuts fall inside the token
  // and inside offsets as well as between them. The verse-map file is cut at about twenty lengths.
  for (std::size_t length = 0; length <= wds.size(); ++length) check(wds.substr(0, length), xrf);
  for (std::size_t length = 0; length <= xrf.size(); length += 1 + xrf.size() / 20) check(wds, xrf.substr(0, length));
  for (int round = 0; round < 30; ++round) {
    std::string a = wds, b = xrf;
    // The damage is drawn before check decides whether the form is in the sample, so a given round
    // damages the same bytes whichever forms are run.
    for (int i = 0; i < 4; ++i) a[next() % a.size()] = static_cast<char>(next() & 0xFF);
    for (int i = 0; i < 4; ++i) b[next() % b.size()] = static_cast<char>(next() & 0xFF);
    check(a, b);
  }
}

// ---- AlphabeticWordRange, WordSpelling ----

TEST_F(WordSearchTest, AlphabeticWordRange) {
  struct Case {
    const char* name;
    bool caseSensitive;
    std::vector<std::string> lines;
    std::vector<std::string> extra;
    std::uint16_t first, last;
  };
  // First and last are entry numbers, both inside the range. It runs to the last letter word even
  // across entries that are none: 123, Abel, _x, zoo, {y gives 1 to 3 with _x in the middle. A
  // dictionary without letter words gives 1 and 0, a first above the last, which a loop from first
  // to last never enters.
  const Case cases[] = {
      {"letters only", false, {"Abel Cain Zoo"}, {}, 0, 2},
      // "ABC" normalises to "Abc": its lookup lands on a neighbour, yet
      // entry 1 is the first letter word with token 258.
      {"first word in capitals", false, {"Abel Zoo"}, {"123", "ABC"}, 1, 3},
      {"non-letters at both ends", true, {"Abel zoo"}, {"123", "_x", "{y"}, 1, 3},
      // The lookup of "zzz" lands on Zzzz, which begins with a letter.
      {"zzz lands on a letter word", false, {"Abel Zoo"}, {"Zzzz", "_x"}, 0, 2},
      {"no letter word", false, {"."}, {"123", "_x"}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    olb::ResetDatabases();
    testsupport::TempDir temp;
    dbwriter::Layout layout;
    layout.caseSensitive = c.caseSensitive;
    Open(temp / "SCHOLAR", c.lines, layout, c.extra);
    // Filled with 99, which no case expects, so an output that was never set shows up.
    std::uint16_t first = 99, last = 99, offset = 99;
    olb::AlphabeticWordRange(first, last, offset);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(offset, 257);
    std::uint16_t f2 = 0, l2 = 0, o2 = 0;
    literal::AlphabeticWordRange(f2, l2, o2);
    EXPECT_EQ(f2, first);
    EXPECT_EQ(l2, last);
    EXPECT_EQ(o2, offset);
  }
}

TEST_F(WordSearchTest, WordSpellingAndWordVerses) {
  std::string dir = temp_ / "SCHOLAR";
  dbwriter::WrittenDatabase w = Open(dir, {"abide in me", "me", "in", "abide me"});
  for (std::size_t e = 0; e < w.dictionary.size(); ++e) {
    std::string text = "junk";
    // Takes an entry number, not a token, and makes that word the current one: ReadWordVerses
    // below names no word and reads the list of the one spelled here.
    EXPECT_EQ(olb::WordSpelling(static_cast<std::uint16_t>(e), text), 0);
    EXPECT_EQ(text, w.dictionary[e].presented);
    // Starts with numbers of its own to show that the list is replaced, not added to.
    std::vector<std::uint16_t> list = {7, 7, 7};
    std::uint16_t count = 99;
    EXPECT_EQ(olb::ReadWordVerses(count, list), w.dictionary[e].verses.size());
    EXPECT_EQ(count, w.dictionary[e].verses.size());
    ASSERT_EQ(list.size(), count + 1u);
    EXPECT_EQ(Verses(list.begin() + 1, list.end()), w.dictionary[e].verses);
  }
}

// ---- KeepRange, CrossReferencePosition, SiblingFilePath ----

TEST(KeepRangeTest, KeepsTheNumbersInTheRangeInOrder) {
  struct Case {
    std::vector<std::uint16_t> list;
    std::uint16_t low, high;
    std::vector<std::uint16_t> expected;
  };
  // Element 0 counts the numbers behind it, and both limits belong to the range. From {3, 3, 7,
  // 10} with 4 to 10 the verse 3 goes, 7 and 10 stay, and the count becomes 2. Order and
  // duplicates are kept, and an empty vector comes back with a count of 0.
  const Case cases[] = {
      {{3, 3, 7, 10}, 4, 10, {2, 7, 10}},
      {{3, 3, 7, 10}, 11, 20, {0}},
      {{3, 3, 7, 10}, 0, 65535, {3, 3, 7, 10}},
      {{4, 10, 2, 10, 9}, 9, 10, {3, 10, 10, 9}},
      {{0}, 1, 5, {0}},
      {{}, 1, 5, {0}},
      {{9, 1, 2}, 1, 1, {1, 1}},  // a count beyond the numbers present
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> list = c.list;
    olb::KeepRange(list, c.low, c.high);
    EXPECT_EQ(list, c.expected);
  }
}

TEST_F(WordSearchTest, CrossReferencePositionRunsFromTheSecondSection) {
  Open(temp_ / "SCHOLAR", {"a"});
  unsigned char* version = olb::currentDatabase->versionData;
  // The last verse and the start of the second section are set in the open header, so one written
  // verse is enough for this test. Positions count from 1 at the section start: verse 31102 is at
  // 31102 - 23146 + 1 = 7957, verse 1 follows at 7958, and verse 23145 comes last at 23145 + 7957
  // = 31102.
  platform::StoreU16(version + 9, 31102);
  platform::StoreU16(version + 11, 23146);
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {23146, 1}, {31102, 7957}, {1, 7958}, {23145, 31102}, {23147, 2}};
  for (const auto& c : cases) EXPECT_EQ(olb::CrossReferencePosition(c.first), c.second) << c.first;
}

TEST_F(WordSearchTest, SiblingFilePath) {
  // The last name of the directory is replaced: files 8 and 9 go to CXREF next to it, file 0
  // straight into the parent. Backslashes come out as slashes, a closing slash is ignored, and a
  // bare name gives a relative path. Number 10 is no file and gives an empty path instead of
  // leaving "junk".
  const struct {
    int file;
    const char* directory;
    const char* expected;
  } cases[] = {
      {8, "C:\\BIBLE\\SCHOLAR", "C:/BIBLE/CXREF/CXREF.DAT"},
      {9, "C:\\BIBLE\\SCHOLAR", "C:/BIBLE/CXREF/CXREFNDX.DAT"},
      {8, "\\SCHOLAR", "/CXREF/CXREF.DAT"},
      {8, "SCHOLAR", "CXREF/CXREF.DAT"},
      {8, "bible/SCHOLAR/", "bible/CXREF/CXREF.DAT"},
      {0, "C:/BIBLE/SCHOLAR", "C:/BIBLE/TEXT.DAT"},
      {10, "C:/BIBLE/SCHOLAR", ""},
  };
  for (const auto& c : cases) {
    std::string path = "junk";
    olb::SiblingFilePath(c.file, path, c.directory);
    EXPECT_EQ(path, c.expected) << c.directory;
  }
  // Found whatever its case.
  MakeDirectories(temp_ / "cxref");
  WriteFile(temp_ / "cxref/cxref.dat", "x");
  std::string path;
  olb::SiblingFilePath(8, path, temp_ / "SCHOLAR");
  EXPECT_EQ(path, temp_ / "cxref/cxref.dat");
}

// ---- CrossReferenceMap ----

class CrossReferenceTest : public WordSearchTest {
 protected:
  // 40 verses, the second section from verse 31; item i of the CXREF files
  // lists the references of the verse at position i.
  void SetUp() override {
    dbwriter::Layout layout;
    layout.secondSectionStart = 31;
    std::vector<std::string> lines(40, "word");
    dir_ = temp_ / "BIBLE/SCHOLAR";
    Open(dir_, lines, layout);
    ASSERT_EQ(olb::currentDatabase->lastVerse(), 40);
    ASSERT_EQ(olb::currentDatabase->secondSectionStart(), 31);
    // lists[i] belongs to position i + 1. Verses 31 to 40 take positions 1 to 10, so verse 31 is
    // lists[0], verse 1 is lists[10] and verse 5 is lists[14].
    std::vector<Verses> lists(40);
    // Verse 31 (position 1) refers to 1, 2 and 300; verse 1 (position 11)
    // to 31; verse 5 (position 15) to nothing.
    lists[0] = {1, 2, 300};
    lists[10] = {31};
    lists[14] = {};
    // The remaining items each refer to a different verse, so reading a neighbouring item by
    // mistake gives a wrong verse instead of the same one.
    for (std::size_t i = 0; i < lists.size(); ++i)
      if (i != 0 && i != 10 && i != 14) lists[i] = {static_cast<std::uint16_t>(i + 1)};
    olbtest::CrossReferenceFiles(lists, data_, index_);
    // The CXREF directory stands next to SCHOLAR, in the parent of the database directory, where
    // SiblingFilePath leads.
    MakeDirectories(temp_ / "BIBLE/CXREF");
    WriteFiles(data_, index_);
  }
  void WriteFiles(const std::string& data, const std::string& index) {
    WriteFile(temp_ / "BIBLE/CXREF/CXREF.DAT", data);
    WriteFile(temp_ / "BIBLE/CXREF/CXREFNDX.DAT", index);
  }
  std::string dir_, data_, index_;
};

TEST_F(CrossReferenceTest, ReferencesOfAVerse) {
  olb::VerseBitmap bitmap{};
  olb::MarkVerse(bitmap, 40);  // the bitmap is not cleared
  // The result is 1 when the verse has references, -1 when its list is empty and 0 when the files
  // cannot be used. References are marked as they stand, even 300 in a database of 40 verses.
  EXPECT_EQ(olb::CrossReferenceMap(31, bitmap), 1);
  EXPECT_EQ(VersesOf(bitmap), Verses({1, 2, 40, 300}));
  EXPECT_EQ(olb::currentDatabase->entrySize[olb::kCxrefndxSlot], 35);
  // Both files are closed again after the call. The tests below replace them between calls and
  // expect the new contents to be read.
  EXPECT_FALSE(olb::currentDatabase->fileHandle[olb::kCxrefSlot].IsOpen());
  EXPECT_FALSE(olb::currentDatabase->fileHandle[olb::kCxrefndxSlot].IsOpen());
  bitmap.fill(0);
  EXPECT_EQ(olb::CrossReferenceMap(1, bitmap), 1);
  EXPECT_EQ(VersesOf(bitmap), Verses({31}));
  bitmap.fill(0);
  EXPECT_EQ(olb::CrossReferenceMap(5, bitmap), -1);
  EXPECT_EQ(VersesOf(bitmap), Verses{});
}

TEST_F(CrossReferenceTest, AMissingFileGivesZeroAndLeavesTheBitmap) {
  olb::VerseBitmap bitmap{};
  olb::MarkVerse(bitmap, 3);
  testsupport::RemoveTree(temp_ / "BIBLE/CXREF/CXREF.DAT");
  // The index is still there, but one missing file of the two is enough for 0.
  EXPECT_EQ(olb::CrossReferenceMap(31, bitmap), 0);
  EXPECT_EQ(VersesOf(bitmap), Verses({3}));
  testsupport::RemoveTree(temp_ / "BIBLE/CXREF");
  EXPECT_EQ(olb::CrossReferenceMap(31, bitmap), 0);
  EXPECT_EQ(VersesOf(bitmap), Verses({3}));
  // Directories of those names are no files.
  MakeDirectories(temp_ / "BIBLE/CXREF/CXREF.DAT");
  MakeDirectories(temp_ / "BIBLE/CXREF/CXREFNDX.DAT");
  EXPECT_EQ(olb::CrossReferenceMap(31, bitmap), 0);
}

TEST_F(CrossReferenceTest, ShortAndDamagedFilesStayInBounds) {
  std::uint32_t seed = 777;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  auto probe = [&]() {
    // Besides four verses of the database this asks for 0, 41 and 65535, which lie outside 1 to 40
    // and have no item in the files.
    for (std::uint16_t verse : std::vector<std::uint16_t>{1, 5, 31, 40, 0, 41, 65535}) {
      olb::VerseBitmap bitmap{};
      int result = olb::CrossReferenceMap(verse, bitmap);
      EXPECT_TRUE(result == 1 || result == -1 || result == 0);
      // Only a result of 1 may mark verses. A read that fails halfway has to leave the bitmap
      // empty, not filled with the references seen up to then.
      if (result != 1) {
        EXPECT_EQ(VersesOf(bitmap), Verses{});
      }
    }
  };
  for (std::size_t length = 0; length <= index_.size(); ++length) {
    WriteFiles(data_, index_.substr(0, length));
    probe();
  }
  for (std::size_t length = 0; length <= data_.size(); ++length) {
    WriteFiles(data_.substr(0, length), index_);
    probe();
  }
  const int values[] = {0, 1, 3, 35, 51, 67, 0x7F, 0x80, 0xFF};
  // Each of the first three index bytes takes each value in turn while the rest stays whole. The
  // list holds the small numbers, the sizes SearchLayouts uses for the text index, and 0x7F, 0x80
  // and 0xFF, around which a byte read as signed turns negative.
  for (std::size_t at = 0; at < 3; ++at) {
    for (int value : values) {
      std::string damaged = index_;
      damaged[at] = static_cast<char>(value);
      WriteFiles(data_, damaged);
      probe();
    }
  }
  for (int round = 0; round < 40; ++round) {
    // Each round starts again from the undamaged files, so at most six bytes differ in each and
    // damage does not pile up.
    std::string a = data_, b = index_;
    for (int i = 0; i < 6; ++i) a[next() % a.size()] = static_cast<char>(next() & 0xFF);
    for (int i = 0; i < 6; ++i) b[next() % b.size()] = static_cast<char>(next() & 0xFF);
    WriteFiles(a, b);
    probe();
  }
}

// ---- NumberVerseMap and an optional XREFNDXS.DAT ----

TEST_F(WordSearchTest, NumberVerseMapBySection) {
  dbwriter::Layout layout;
  layout.secondSectionStart = 23146;
  dbwriter::DatabaseSpec spec;
  // The sections divide at verse 23146, so the text must run past it. Number 7 is put in verse 10,
  // in the first verse of the second section and in the last verse of all; number 8 only in
  // verses[99], which is verse 100.
  spec.verses.resize(23200, dbwriter::Verse{dbwriter::Word("word")});
  for (std::uint16_t v : std::vector<std::uint16_t>{10, 23146, 23200}) spec.verses[v - 1u].push_back(dbwriter::Number(7));
  spec.verses[99].push_back(dbwriter::Number(8));
  std::string dir = temp_ / "SCHOLAR";
  MakeDirectories(dir);
  dbwriter::WrittenDatabase w;
  ASSERT_TRUE(olbtest::OpenWritten(dir, spec, layout, &w));
  ASSERT_EQ(w.numberVerses[7], Verses({10, 23146, 23200}));
  olb::VerseBitmap bitmap;
  bitmap.fill(0xFF);
  // The last argument chooses the section: 1 gives the verses before 23146, 0 those from 23146 on.
  // Verse 23146 itself belongs to the second.
  olb::NumberVerseMap(7, bitmap, 1);
  EXPECT_EQ(VersesOf(bitmap), Verses({10}));
  bitmap.fill(0xFF);
  olb::NumberVerseMap(7, bitmap, 0);
  EXPECT_EQ(VersesOf(bitmap), Verses({23146, 23200}));
  // The bitmap is not refilled and still holds 23146 and 23200, so this also shows that an earlier
  // map is cleared.
  olb::NumberVerseMap(8, bitmap, 1);
  EXPECT_EQ(VersesOf(bitmap), Verses({100}));
  olb::NumberVerseMap(8, bitmap, 0);
  EXPECT_EQ(VersesOf(bitmap), Verses{});
}

TEST_F(WordSearchTest, UnusableXrefndxsIsTreatedAsAbsent) {
  std::vector<std::string> lines = {"a <3>", "b <3> <4>", "c"};
  struct Case {
    const char* name;
    int kind;  // 0 missing, 1 empty, 2 directory, 3 header
    std::string header;
  };
  const Case cases[] = {
      {"missing", 0, ""},
      {"zero length", 1, ""},
      {"a directory", 2, ""},
      {"format 0 (entry size 3)", 3, Bytes({0x00, 0x43, 0x00})},
      {"entry size 40", 3, Bytes({0x01, 0x28, 0x00})},
      {"entry size 0", 3, Bytes({0x01, 0x00, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    olb::ResetDatabases();
    testsupport::TempDir temp;
    std::string dir = temp / "SCHOLAR";
    Open(dir, lines);
    olb::VerseBitmap bitmap{};
    // Shows that the undamaged index finds number 3 in both verses. Without this, the empty map at
    // the end could also come from a text that never held the number.
    olb::NumberVerseMap(3, bitmap, 1);
    ASSERT_EQ(VersesOf(bitmap), Verses({1, 2}));
    olb::ResetDatabases();
    std::string path = dir + "/XREFNDXS.DAT";
    std::string content = ReadFile(path);
    testsupport::RemoveTree(path);
    if (c.kind == 1) WriteFile(path, "");
    if (c.kind == 2) MakeDirectories(path);
    // Only the three header bytes are replaced and the entries behind them stay intact, so it is
    // the header alone that makes the file unusable.
    if (c.kind == 3) WriteFile(path, c.header + content.substr(3));
    ASSERT_EQ(olb::OpenDatabase(dir), 1);
    olb::SelectDatabase(0, 1);
    // The index is optional: the database still opens with 1 and only records that it has none.
    EXPECT_EQ(olb::currentDatabase->hasXrefndxs, 0);
    EXPECT_FALSE(olb::currentDatabase->fileHandle[olb::kXrefndxsSlot].IsOpen());
    // Even without an index the map must be cleared, or the bits set here would pass for verses.
    bitmap.fill(0xFF);
    olb::NumberVerseMap(3, bitmap, 1);
    EXPECT_EQ(VersesOf(bitmap), Verses{});
    // The Bible itself reads.
    std::string text;
    olb::GetVerseText(text, 2, 7, 0, 0);
    EXPECT_EQ(text, " b");
  }
}

}  // namespace
