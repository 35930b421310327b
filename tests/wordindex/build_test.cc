// The files the builder writes, compared with the writer's knowledge of the
// database (where no alternation can change what the filter keeps) and with
// the reference build that filters every verse of every list in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/bytes.h"
#include "tests/support/compare.h"
#include "tests/support/crash_harness.h"
#include "tests/support/fake_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/faulty_memory.h"
#include "tests/support/temp_dir.h"
#include "tests/support/word_files.h"
#include "tests/wordindex/fixtures.h"
#include "tests/wordindex/literal_build.h"
#include "tools/olbmake/database_writer.h"
#include "wordindex/tallygen.h"
#include "wordindex/word_index_build.h"

namespace wordindex_test {
namespace {

using dbwriter::Layout;
using testsupport::FakeConsole;
using testsupport::ReadFile;
using testsupport::TempDir;

struct Outcome {
  int status = -1;
  std::string output;
  std::string wds;
  std::string xrf;
};

// Runs the builder in this process on the database in dir/NAME.
Outcome Build(const std::string& dbDir, const std::string& name,
              const wordindex::BuildOptions& options = wordindex::BuildOptions()) {
  FakeConsole console;
  Outcome run;
  run.status = wordindex::RunTallygen({dbDir}, console, options);
  run.output = console.output;
  run.wds = ReadFile(platform::JoinPath(dbDir, name + ".WDS"));
  run.xrf = ReadFile(platform::JoinPath(dbDir, name + ".XRF"));
  return run;
}

// Builds with the verses scanned in one run, then in several at the same
// time (on texts this small the build itself would choose one): the files
// must not change. Returns the first build.
Outcome BuildEveryWay(const std::string& dbDir, const std::string& name,
                      wordindex::BuildOptions options = wordindex::BuildOptions()) {
  options.scanParts = 1;
  Outcome one = Build(dbDir, name, options);
  for (unsigned parts : {2u, 3u, 8u}) {
    options.scanParts = parts;
    platform::DeleteFile(platform::JoinPath(dbDir, name + ".WDS"));
    platform::DeleteFile(platform::JoinPath(dbDir, name + ".XRF"));
    Outcome split = Build(dbDir, name, options);
    EXPECT_EQ(split.status, one.status) << "in " << parts << " runs";
    EXPECT_EQ(testsupport::FirstDifference(split.wds, one.wds), "") << ".WDS in " << parts << " runs";
    EXPECT_EQ(testsupport::FirstDifference(split.xrf, one.xrf), "") << ".XRF in " << parts << " runs";
  }
  return one;
}

void ExpectMatchesLiteral(const std::string& dbDir, const Outcome& run) {
  std::string wds, xrf;
  ASSERT_TRUE(LiteralBuildOf(dbDir, wds, xrf));
  EXPECT_EQ(testsupport::FirstDifference(run.wds, wds), "") << ".WDS against the reference build";
  EXPECT_EQ(testsupport::FirstDifference(run.xrf, xrf), "") << ".XRF against the reference build";
}

void ExpectMatchesWriter(const dbwriter::WrittenDatabase& written, const Outcome& run) {
  std::string wds, xrf;
  testsupport::ExpectedWordFiles(written, wds, xrf);
  EXPECT_EQ(testsupport::FirstDifference(run.wds, wds), "") << ".WDS against the writer";
  EXPECT_EQ(testsupport::FirstDifference(run.xrf, xrf), "") << ".XRF against the writer";
}

// The map of the word with token t.
std::string MapOf(const Outcome& run, std::uint16_t t) {
  std::uint16_t t0 = testsupport::U16At(run.wds, 0);
  std::uint32_t from = WdsEntry(run.wds, t - t0);
  std::uint32_t to = WdsEntry(run.wds, t - t0 + 1u);
  if (from > to || to > run.xrf.size()) return "bad entry";
  return run.xrf.substr(from, to - from);
}

// A word made of letters for index i: a, b, ..., z, ba, bb, ...
std::string Name(unsigned i) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('a' + i % 26));
    i /= 26;
  } while (i > 0);
  return "w" + s;
}

TEST(WordIndexBuild, WorkedExamplesOfTheFormat) {
  TempDir tmp;
  std::string dir = tmp / "SCHOLAR";
  auto written = WriteTextDatabase(dir,
                                   {
                                       "alpha beta kappa | kappa",
                                       "gamma | delta | alpha three",
                                       "three omega",
                                       "three | x | y | z omega | omega",
                                   },
                                   Layout(), {"Empty", "!bang", "{brace"});
  Outcome run = Build(dir, "SCHOLAR");
  ASSERT_EQ(run.status, wordindex::kExitComplete) << run.output;
  ExpectMatchesWriter(written, run);
  ExpectMatchesLiteral(dir, run);

  // "!bang" sorts before the letter words and "{brace" after them: neither
  // gets an entry, and the header is the token of the first letter word.
  std::uint16_t alpha = written.TokenOf("Alpha");
  ASSERT_EQ(alpha, 258);
  EXPECT_EQ(testsupport::U16At(run.wds, 0), 258);
  std::size_t words = written.dictionary.size() - 2;
  EXPECT_EQ(run.wds.size(), 2 + 4 * (words + 1));
  EXPECT_EQ(WdsEntry(run.wds, words), run.xrf.size());

  EXPECT_EQ(MapOf(run, alpha), "\x41");  // part 0 of verse 1, part 2 of verse 2
  EXPECT_EQ(MapOf(run, written.TokenOf("Kappa")), "\x03");  // parts 0 and 1 of one verse
  EXPECT_EQ(MapOf(run, written.TokenOf("Three")), std::string("\x14\x01", 2));  // three verses
  EXPECT_EQ(MapOf(run, written.TokenOf("Omega")), "\x81");  // parts 3 and 4 set bit 3
  EXPECT_EQ(MapOf(run, written.TokenOf("Empty")), "");      // no verse, no bytes

  EXPECT_NE(run.output.find("TEXTNDX cached  TOKENS cached  XREFNDX cached\n"), std::string::npos);
  std::string counter;
  for (unsigned s = 1; s <= words; ++s) counter += std::to_string(s) + "\b\b\b\b\b";
  EXPECT_NE(run.output.find("XREFNDX cached\n" + counter), std::string::npos) << "the counter shows dictionary indices";
}

// The whole console output of a build, and the cache messages only for the
// caches that are held: a refused cache changes the messages, never the files.
TEST(WordIndexBuild, ConsoleOutputAndCachesNotHeld) {
  TempDir tmp;
  std::string dir = tmp / "DB";
  auto written = WriteTextDatabase(dir, {"abel | cain", "cain zuz"}, Layout(), {"!mark"});
  const std::string tokensFile = ReadFile(platform::FindPath(platform::JoinPath(dir, "TOKENS.DAT")));
  const std::string textndxFile = ReadFile(platform::FindPath(platform::JoinPath(dir, "TEXTNDX.DAT")));
  ASSERT_NE(tokensFile.size(), textndxFile.size());
  struct Case {
    const char* name;
    std::size_t refused;  // the cache size the allocation hook refuses
    const char* caches;
  };
  const Case cases[] = {
      {"all held", 0, "TEXTNDX cached  TOKENS cached  XREFNDX cached\n"},
      {"no TOKENS.DAT cache, so no XREFNDX.DAT cache", tokensFile.size(), "TEXTNDX cached  \n"},
      {"no TEXTNDX.DAT cache", textndxFile.size(), "TOKENS cached  XREFNDX cached\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DeleteFile(dir + "/DB.WDS");
    platform::DeleteFile(dir + "/DB.XRF");
    Outcome run;
    {
      platform::ScopedAllocationFault refused([&](std::size_t bytes) { return c.refused != 0 && bytes == c.refused; });
      run = Build(dir, "DB");
    }
    ASSERT_EQ(run.status, wordindex::kExitComplete) << run.output;
    // "!mark" is entry 0; "Abel", "Cain", "Zuz" are entries 1 to 3, and the
    // estimate is the token of "Zuz".
    std::string expected = std::string("\n\tTALLYGEN.EXE  Version 1.0  Copyright (c) the Vellumprep developers\n") +
                           "TALLYGEN.EXE creates supplemental Online Bible database files to speed\n"
                           "Vellumkeep's searches on OLB databases.\n"
                           "\nProcessing approx 260 records, Please Wait.\n" +
                           c.caches + "1\b\b\b\b\b2\b\b\b\b\b3\b\b\b\b\b";
    EXPECT_EQ(run.output, expected);
    ExpectMatchesWriter(written, run);
  }
}

TEST(WordIndexBuild, EstimateComesFromLookingUpZuz) {
  TempDir tmp;
  std::string dir = tmp / "DB";
  // "Zuz" is entry 2, token 259.
  WriteTextDatabase(dir, {"abel cain zuz zz"});
  Outcome run = Build(dir, "DB");
  ASSERT_EQ(run.status, wordindex::kExitComplete);
  EXPECT_NE(run.output.find("\nProcessing approx 259 records, Please Wait.\n"), std::string::npos) << run.output;
}

// Verses of words with capitals, LORD and GOD, separators, numbers and
// punctuation, but no alternation: what the writer knows is what the filter
// keeps.
std::vector<std::string> PlainVerses(unsigned count, unsigned seed) {
  std::mt19937 random(seed);
  const char* marks[] = {",", ".", ";", "|", "|", "<7>", "<300>", "LORD", "GOD", "Aaron", "Zion"};
  std::vector<std::string> verses;
  for (unsigned v = 0; v < count; ++v) {
    std::string text;
    unsigned length = static_cast<unsigned>(random() % 24);
    for (unsigned i = 0; i < length; ++i) {
      unsigned pick = static_cast<unsigned>(random() % 40);
      if (pick < 11) {
        text += marks[pick];
      } else {
        std::string word = Name(static_cast<unsigned>(random() % 90));
        if (random() % 5 == 0) word[0] = static_cast<char>(word[0] - 32);
        text += word;
      }
      text += ' ';
    }
    verses.push_back(text);
  }
  return verses;
}

struct NamedLayout {
  const char* name;
  Layout layout;
};

std::vector<NamedLayout> EveryLayout() {
  std::vector<NamedLayout> all;
  Layout base;
  all.push_back({"defaults", base});
  Layout l = base;
  l.textndxEntrySize = 35;
  l.xrefndxEntrySize = 70;
  l.lists = dbwriter::ListForm::kPlain;
  l.compressedSpellings = false;
  all.push_back({"8-bit increments, plain lists, whole spellings", l});
  l = base;
  l.textndxEntrySize = 51;
  l.xrefndxEntrySize = 86;
  l.lists = dbwriter::ListForm::kMixed;
  all.push_back({"12-bit increments, mixed lists", l});
  l = base;
  l.xrefndxEntrySize = 7;
  all.push_back({"fixed dictionary entries, compressed", l});
  l.compressedSpellings = false;
  l.lists = dbwriter::ListForm::kPlain;
  all.push_back({"fixed dictionary entries, whole", l});
  l = base;
  l.caseSensitive = true;
  all.push_back({"case-sensitive", l});
  l = base;
  l.wideTokens = true;
  l.numberTokensShown = false;
  all.push_back({"wide tokens, numbers not shown", l});
  l = base;
  l.withXrefndxs = false;
  l.lowerCaseNames = true;
  l.firstNumberToken = 0;
  all.push_back({"lower-case names, no XREFNDXS.DAT, default number token", l});
  return all;
}

TEST(WordIndexBuild, EveryLayoutMatchesTheWriterAndTheReference) {
  std::vector<std::string> verses = PlainVerses(300, 1);
  for (const NamedLayout& named : EveryLayout()) {
    SCOPED_TRACE(named.name);
    TempDir tmp;
    std::string dir = tmp / "Bible";
    auto written = WriteTextDatabase(dir, verses, named.layout, {"Nowhere", "nowhen"});
    Outcome run = BuildEveryWay(dir, "BIBLE");
    ASSERT_EQ(run.status, wordindex::kExitComplete) << run.output;
    ASSERT_FALSE(run.xrf.empty());
    ExpectMatchesWriter(written, run);
    ExpectMatchesLiteral(dir, run);
  }
}

// The run found from the entries read first is the run the walk finds, in
// every layout and with marks before, after and in place of the letters.
TEST(WordIndexBuild, TheRunFromReadEntriesIsTheWalksRun) {
  struct Case {
    std::string name;
    std::vector<std::string> verses;
    std::vector<std::string> extraWords;
    Layout layout;
  };
  std::vector<Case> cases;
  for (const NamedLayout& named : EveryLayout()) {
    cases.push_back({named.name, PlainVerses(300, 1), {"Nowhere", "nowhen"}, named.layout});
  }
  cases.push_back({"marks before and after", {"abel , cain ;", "zuz ."}, {"!one", "~two"}, Layout()});
  cases.push_back({"no letter word", {", . ;", ";"}, {"!one", "#two"}, Layout()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    std::string dir = tmp / "Bible";
    WriteTextDatabase(dir, c.verses, c.layout, c.extraWords);
    olb::ResetDatabases();
    ASSERT_TRUE(olb::OpenDatabase(dir));
    olb::SelectDatabase(0, 1);
    wordindex::WordRun walked = wordindex::FindWordRun();
    std::vector<olb::DictionaryWord> entries;
    wordindex::WordRun read = wordindex::FindWordRun(entries);
    EXPECT_EQ(entries.size(), olb::currentDatabase->dictionarySize);
    EXPECT_EQ(read.found, walked.found);
    EXPECT_EQ(read.firstToken, walked.firstToken);
    EXPECT_EQ(read.words, walked.words);
    olb::ResetDatabases();
  }
}

// Verses full of alternation and phase tokens, many of them left open at
// the verse's end so that the next verse of a list starts inside them.
std::vector<std::string> AlternatingVerses(unsigned count, unsigned seed) {
  std::mt19937 random(seed);
  const char* marks[] = {"^", "^", "~", "~", "|", "|", "<12>", ","};
  std::vector<std::string> verses;
  for (unsigned v = 0; v < count; ++v) {
    std::string text;
    unsigned length = static_cast<unsigned>(random() % 30);
    for (unsigned i = 0; i < length; ++i) {
      unsigned pick = static_cast<unsigned>(random() % 24);
      text += pick < 8 ? std::string(marks[pick]) : Name(static_cast<unsigned>(random() % 40));
      text += ' ';
    }
    if (random() % 3 == 0) text += "^";  // an alternative left open
    verses.push_back(text);
  }
  return verses;
}

TEST(WordIndexBuild, CarriedFilterStateMatchesTheReference) {
  struct Case {
    int textKind;
    int firstPrintedToken;
    bool wide;
  };
  const Case cases[] = {{0, 5, false}, {0, 3, false}, {2, 5, false}, {2, 3, true},
                        {4, 5, false}, {4, 3, true},  {1, 5, false}};
  unsigned seed = 10;
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t{0}, std::size_t{7}}) {
      SCOPED_TRACE("text kind " + std::to_string(c.textKind) + ", first printed token " +
                   std::to_string(c.firstPrintedToken) + (c.wide ? ", wide" : "") +
                   ", chunk pairs " + std::to_string(chunk));
      TempDir tmp;
      std::string dir = tmp / "alt";
      Layout layout;
      layout.textKind = static_cast<std::uint8_t>(c.textKind);
      layout.firstPrintedToken = static_cast<std::uint16_t>(c.firstPrintedToken);
      layout.wideTokens = c.wide;
      WriteTextDatabase(dir, AlternatingVerses(400, ++seed), layout);
      wordindex::BuildOptions options;
      if (chunk != 0) options.chunkPairs = chunk;
      Outcome run = BuildEveryWay(dir, "ALT", options);
      ASSERT_EQ(run.status, wordindex::kExitComplete) << run.output;
      ExpectMatchesLiteral(dir, run);
    }
  }
}

TEST(WordIndexBuild, ChunkBoundariesChangeNothing) {
  TempDir tmp;
  std::string dir = tmp / "db";
  auto written = WriteTextDatabase(dir, PlainVerses(200, 3));
  Outcome whole = Build(dir, "DB");
  ASSERT_EQ(whole.status, wordindex::kExitComplete);
  ExpectMatchesWriter(written, whole);
  for (std::size_t pairs : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{50}}) {
    wordindex::BuildOptions options;
    options.chunkPairs = pairs;
    Outcome chunked = Build(dir, "DB", options);
    EXPECT_EQ(testsupport::FirstDifference(chunked.wds, whole.wds), "") << pairs;
    EXPECT_EQ(testsupport::FirstDifference(chunked.xrf, whole.xrf), "") << pairs;
  }
}

// Verse lists are read through a window of XREF.DAT: a file several times
// the window's size, plain and packed lists by turns.
TEST(WordIndexBuild, VerseListsAcrossReadWindows) {
  TempDir tmp;
  std::string dir = tmp / "wide";
  std::vector<std::string> verses;
  for (unsigned v = 0; v < 30000; ++v) {
    std::string text;
    for (unsigned k = 0; k < 12; ++k) text += Name((v * 7 + k * 31) % 400) + (k == 5 ? " | " : " ");
    verses.push_back(text);
  }
  Layout layout;
  layout.lists = dbwriter::ListForm::kMixed;
  auto written = WriteTextDatabase(dir, verses, layout);
  ASSERT_GT(testsupport::ReadFile(dir + "/XREF.DAT").size(), std::size_t{2 << 18});
  Outcome run = BuildEveryWay(dir, "WIDE");
  ASSERT_EQ(run.status, wordindex::kExitComplete);
  ExpectMatchesWriter(written, run);
}

// TEXT.DAT is read through a window that follows the verses: verses of a
// few bytes to several kilobytes lie across its edges, and a text cut
// short leaves the last verses running past the end of the file, where a
// read of each verse on its own gives zeros.
TEST(WordIndexBuild, VerseTextAcrossReadWindowsAndPastItsEnd) {
  TempDir tmp;
  std::string dir = tmp / "text";
  std::vector<std::string> verses;
  for (unsigned v = 0; v < 1000; ++v) {
    std::string text;
    const unsigned words = v % 9 == 0 ? 1500 + v : 3 + v % 40;
    for (unsigned k = 0; k < words; ++k) text += Name((v * 13 + k * 7) % 300) + (k % 97 == 50 ? " | " : " ");
    verses.push_back(text);
  }
  auto written = WriteTextDatabase(dir, verses, Layout());
  std::string textPath = platform::FindPath(platform::JoinPath(dir, "TEXT.DAT"));
  std::string text = ReadFile(textPath);
  ASSERT_GT(text.size(), std::size_t{3} << 17);
  Outcome whole = BuildEveryWay(dir, "TEXT");
  ASSERT_EQ(whole.status, wordindex::kExitComplete) << whole.output;
  ExpectMatchesWriter(written, whole);
  testsupport::WriteFile(textPath, text.substr(0, text.size() - 5000));
  platform::DeleteFile(platform::JoinPath(dir, "TEXT.WDS"));
  platform::DeleteFile(platform::JoinPath(dir, "TEXT.XRF"));
  Outcome cut = BuildEveryWay(dir, "TEXT");
  ASSERT_EQ(cut.status, wordindex::kExitComplete) << cut.output;
  ExpectMatchesLiteral(dir, cut);
  EXPECT_NE(cut.xrf, whole.xrf) << "the cut changes the maps of the last verses";
}

// XREF.DAT cut short, so that the last words' lists run past the end of
// the file, or TEXTNDX.DAT, so that the last verses' places do: a read of
// each on its own gives zeros there, and so must the lists and scans in runs.
TEST(WordIndexBuild, ListsOrVersePlacesPastTheEndOfTheirFile) {
  struct Case {
    const char* file;
    dbwriter::ListForm lists;
    std::size_t cut;
  };
  for (const Case& c : {Case{"XREF.DAT", dbwriter::ListForm::kMixed, 500}, Case{"TEXTNDX.DAT", Layout().lists, 50}}) {
    SCOPED_TRACE(c.file);
    TempDir tmp;
    std::string dir = tmp / "cut";
    Layout layout;
    layout.lists = c.lists;
    WriteTextDatabase(dir, PlainVerses(700, 5), layout);
    std::string path = platform::FindPath(platform::JoinPath(dir, c.file));
    std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 2 * c.cut);
    testsupport::WriteFile(path, bytes.substr(0, bytes.size() - c.cut));
    Outcome run = BuildEveryWay(dir, "CUT");
    ASSERT_EQ(run.status, wordindex::kExitComplete) << run.output;
    ExpectMatchesLiteral(dir, run);
  }
}

// A verse's last byte may open a two-byte code whose second byte lies past
// the verse's end, in the next verse: a read of the verse on its own gives
// the code a second byte of 0. Here every verse's text is replaced (its
// length kept) by control tokens ending in such a code, 0x81, read as token
// 1; each next verse begins with token 2, so that taking the next verse's
// byte would give token 1 + 2 * 128, the first word, whose list names every
// verse.
TEST(WordIndexBuild, CodeCutShortByTheVerseEndTakesNothingFromTheNext) {
  TempDir tmp;
  std::string dir = tmp / "cut";
  std::vector<std::string> verses;
  for (unsigned v = 0; v < 60; ++v) {
    std::string text = Name(0);
    for (unsigned k = 0; k < v % 7; ++k) text += " " + Name(1 + (v + k) % 20);
    verses.push_back(text);
  }
  auto written = WriteTextDatabase(dir, verses, Layout());
  ASSERT_GE(written.dictionary.size(), std::size_t{1});
  ASSERT_EQ(written.dictionary[0].verses.size(), verses.size()) << "the first word's list names every verse";
  std::string textPath = platform::FindPath(platform::JoinPath(dir, "TEXT.DAT"));
  std::string text = ReadFile(textPath);
  std::string all;
  for (const auto& bytes : written.verseBytes) all.append(bytes.begin(), bytes.end());
  ASSERT_EQ(text.substr(0, all.size()), all) << "the verses lie one after the other from the start";
  std::size_t at = 0;
  for (const auto& bytes : written.verseBytes) {
    const std::size_t n = bytes.size();
    for (std::size_t k = 0; k < n; ++k) text[at + k] = static_cast<char>(k == n - 1 ? 0x81 : k == 0 ? 2 : 4);
    at += n;
  }
  testsupport::WriteFile(textPath, text);
  Outcome run = BuildEveryWay(dir, "CUT");
  ASSERT_EQ(run.status, wordindex::kExitComplete) << run.output;
  ExpectMatchesLiteral(dir, run);
  EXPECT_EQ(MapOf(run, olb::kFirstWordToken), std::string(30, '\0')) << "the first word is in no verse";
}

TEST(WordIndexBuild, WordInMoreThan16000VersesGetsItsWholeMap) {
  TempDir tmp;
  std::string dir = tmp / "long";
  std::vector<std::string> verses;
  for (unsigned v = 0; v < 16501; ++v) verses.push_back(v % 7 == 0 ? "the | the " + Name(v % 30) : "the " + Name(v % 30));
  Layout layout;
  layout.textndxEntrySize = 35;
  auto written = WriteTextDatabase(dir, verses, layout);
  Outcome run = BuildEveryWay(dir, "LONG");
  ASSERT_EQ(run.status, wordindex::kExitComplete) << run.output;
  std::string map = MapOf(run, written.TokenOf("The"));
  ASSERT_EQ(map.size(), 8251u);
  EXPECT_EQ(static_cast<unsigned char>(map[0]), 0x13);      // verse 1: parts 0, 1; verse 2: part 0
  EXPECT_EQ(static_cast<unsigned char>(map[8250]), 0x01);   // verse 16501 (odd): high nibble 0
  ExpectMatchesWriter(written, run);
}

// Verse lists the writer never makes: out of order, repeated, naming verse
// 0 or a verse past the text, leaving out a verse that holds the word. The build must still give the reference's
// bytes.
TEST(WordIndexBuild, ListsOutOfOrderOrOutOfRangeMatchTheReference) {
  TempDir tmp;
  std::string dir = tmp / "odd";
  Layout layout;
  layout.lists = dbwriter::ListForm::kPlain;
  layout.textKind = 0;
  std::vector<std::string> verses = AlternatingVerses(100, 99);
  auto written = WriteTextDatabase(dir, verses, layout);
  std::string xrefPath = platform::FindPath(platform::JoinPath(dir, "XREF.DAT"));
  std::string xref = ReadFile(xrefPath);
  int changed = 0;
  for (std::size_t e = 0; e < written.dictionary.size(); ++e) {
    const dbwriter::WrittenEntry& entry = written.dictionary[e];
    std::size_t n = entry.xrefLength / 2;
    if (entry.packed || n < 3) continue;
    unsigned char* list = reinterpret_cast<unsigned char*>(&xref[entry.xrefOffset]);
    switch (changed++ % 5) {
      case 0:  // reversed
        for (std::size_t i = 0; i < n / 2; ++i)
          for (std::size_t b = 0; b < 2; ++b) std::swap(list[2 * i + b], list[2 * (n - 1 - i) + b]);
        break;
      case 1:  // a verse twice in a row
        list[2] = list[0];
        list[3] = list[1];
        break;
      case 2:  // verse 0 and a verse past the end
        testsupport::PutU16(xref, entry.xrefOffset + 2, 0);
        testsupport::PutU16(xref, entry.xrefOffset + 4, 40000);
        break;
      case 3: {  // still rising, but one verse that holds the word left out for the next
        const std::uint16_t second = testsupport::U16At(xref, entry.xrefOffset + 2);
        const std::uint16_t third = testsupport::U16At(xref, entry.xrefOffset + 4);
        if (second + 1 < third) testsupport::PutU16(xref, entry.xrefOffset + 2, static_cast<std::uint16_t>(second + 1));
        break;
      }
      default:
        break;
    }
  }
  ASSERT_GT(changed, 8);
  testsupport::WriteFile(xrefPath, xref);
  Outcome run = BuildEveryWay(dir, "ODD");
  ASSERT_EQ(run.status, wordindex::kExitComplete) << run.output;
  ExpectMatchesLiteral(dir, run);
}

TEST(WordIndexBuild, DictionaryWithoutLetterWordsIsRefused) {
  TempDir tmp;
  std::string dir = tmp / "marks";
  WriteTextDatabase(dir, {", . ;", ";"}, Layout(), {"!one", "#two"});
  Outcome run = Build(dir, "MARKS");
  EXPECT_EQ(run.status, wordindex::kExitFailed);
  EXPECT_NE(run.output.find("\a\nNo word of the dictionary in " + dir + " begins with a letter.\n"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(testsupport::FileExists(dir + "/MARKS.WDS"));
  EXPECT_FALSE(testsupport::FileExists(dir + "/MARKS.XRF"));
  EXPECT_FALSE(testsupport::FileExists(dir + "/MARKS.WDS.tmp"));
}

TEST(WordIndexBuild, VerseListTooLongIsRefused) {
  TempDir tmp;
  std::string dir = tmp / "bad";
  auto written = WriteTextDatabase(dir, {"aa bb cc", "bb cc", "cc"});
  // Entry 1 ("Bb") is item 2 of the first XREFNDX.DAT block: its 16-bit
  // list length sits at 102 + 35 + 3 + 2.
  std::string path = platform::FindPath(platform::JoinPath(dir, "XREFNDX.DAT"));
  std::string index = ReadFile(path);
  ASSERT_EQ(written.dictionary[1].presented, "Bb");
  testsupport::PutU16(index, 102 + 35 + 3 + 2, 65000);
  testsupport::WriteFile(path, index);
  Outcome run = Build(dir, "BAD");
  EXPECT_EQ(run.status, wordindex::kExitFailed);
  EXPECT_NE(run.output.find("\a\nThe verse list of Bb holds more than 32000 verses.\n"), std::string::npos)
      << run.output;
  EXPECT_FALSE(testsupport::FileExists(dir + "/BAD.WDS"));
  EXPECT_FALSE(testsupport::FileExists(dir + "/BAD.XRF"));
}

// A failure anywhere between the first write and the last rename names the
// file, removes every new file and ends with status 1.
TEST(WordIndexBuild, FailedWritesLeaveNoFiles) {
  struct Case {
    const char* name;
    platform::FileOp op;
    const char* suffix;  // of the path the fault hits
    const char* message;
  };
  const Case cases[] = {
      {"word file write", platform::FileOp::Write, ".WDS.tmp", "\a\nUnable to write %s/DB.WDS\n"},
      {"verse-map write", platform::FileOp::Write, ".XRF.tmp", "\a\nUnable to write %s/DB.XRF\n"},
      {"verse-map sync", platform::FileOp::Sync, ".XRF.tmp", "\a\nUnable to write %s/DB.XRF\n"},
      {"temporary file", platform::FileOp::Create, ".XRF.tmp", "\a\nUnable to create %s/DB.XRF.tmp\n"},
      {"verse-map rename", platform::FileOp::Rename, "DB.XRF", "\a\nUnable to replace %s/DB.XRF\n"},
      {"word file rename", platform::FileOp::Rename, "DB.WDS", "\a\nUnable to replace %s/DB.WDS\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    std::string dir = tmp / "db";
    WriteTextDatabase(dir, PlainVerses(50, 5));
    Outcome run;
    {
      auto fault = platform::FailOperationsFrom(c.op, 1, c.suffix);
      run = Build(dir, "DB");
    }
    EXPECT_EQ(run.status, wordindex::kExitFailed);
    EXPECT_NE(run.output.find(platform::Format(c.message, dir.c_str())), std::string::npos) << run.output;
    for (const char* name : {"DB.WDS", "DB.XRF", "DB.WDS.tmp", "DB.XRF.tmp"})
      EXPECT_FALSE(testsupport::FileExists(dir + "/" + name)) << name;
  }
}

// The same failures, each of them once, while an old pair is being
// replaced: the old pair stays whole, and nothing else is left.
TEST(WordIndexBuild, FailedWritesLeaveTheOldPair) {
  struct Case {
    const char* name;
    platform::FileOp op;
    const char* suffix;
  };
  const Case cases[] = {
      {"word file write", platform::FileOp::Write, ".WDS.tmp"},
      {"verse-map sync", platform::FileOp::Sync, ".XRF.tmp"},
      {"word file sync", platform::FileOp::Sync, ".WDS.tmp"},
      {"moving the old verse maps aside", platform::FileOp::Rename, "DB.XRF.old"},
      {"verse-map rename", platform::FileOp::Rename, "DB.XRF"},
      {"moving the old word file aside", platform::FileOp::Rename, "DB.WDS.old"},
      {"word file rename", platform::FileOp::Rename, "DB.WDS"},
      {"directory sync", platform::FileOp::Sync, "db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    std::string dir = tmp / "db";
    WriteTextDatabase(dir, PlainVerses(50, 5));
    testsupport::WriteFile(dir + "/DB.WDS", "old word file");
    testsupport::WriteFile(dir + "/DB.XRF", "old verse maps");
    const std::vector<std::string> before = platform::ListDirectory(dir);
    FakeConsole console({'y', 'y'});
    int status;
    {
      bool failed = false;
      auto fault = platform::ScopedFaultHook([&](platform::FileOp op, const std::string& path) {
        if (failed || op != c.op || path.size() < std::strlen(c.suffix) ||
            path.compare(path.size() - std::strlen(c.suffix), std::string::npos, c.suffix) != 0)
          return false;
        failed = true;
        return true;
      });
      status = wordindex::RunTallygen({dir}, console);
      EXPECT_TRUE(failed) << "the step was never taken";
    }
    EXPECT_EQ(status, wordindex::kExitFailed) << console.output;
    EXPECT_EQ(ReadFile(dir + "/DB.WDS"), "old word file");
    EXPECT_EQ(ReadFile(dir + "/DB.XRF"), "old verse maps");
    std::vector<std::string> after = platform::ListDirectory(dir);
    std::sort(after.begin(), after.end());
    std::vector<std::string> expected = before;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
  }
}

// Removes the outputs and every temporary file a build left in dir.
void RemoveBuildFiles(const std::string& dir) {
  for (const std::string& name : platform::ListDirectory(dir))
    if (name.rfind("DB.", 0) == 0) platform::DeleteFile(dir + "/" + name);
}

// A build that dies at any moment leaves a reader either both files
// complete or a word file that is empty (or absent), which marks the index
// as not built; and the next build, told to replace what is there, ends
// with the right files.
TEST(WordIndexBuild, CrashBeforeEveryChangeToTheDisk) {
  TempDir tmp;
  const std::string dir = tmp / "db";
  WriteTextDatabase(dir, PlainVerses(300, 5));
  const Outcome full = Build(dir, "DB");
  ASSERT_EQ(full.status, wordindex::kExitComplete) << full.output;
  ASSERT_FALSE(full.wds.empty());
  ASSERT_FALSE(full.xrf.empty());
  RemoveBuildFiles(dir);
  const auto run = [&] {
    FakeConsole console;
    wordindex::RunTallygen({dir}, console);
  };
  const std::vector<std::string> changes = testsupport::DiskChanges(run);
  ASSERT_GT(changes.size(), 8u);
  for (std::size_t k = 1; k <= changes.size(); ++k) {
    SCOPED_TRACE(changes[k - 1]);
    RemoveBuildFiles(dir);
    ASSERT_TRUE(testsupport::CrashBeforeDiskChange(k, run));
    const std::string wdsPath = dir + "/DB.WDS";
    const std::string xrfPath = dir + "/DB.XRF";
    if (testsupport::FileExists(wdsPath) && !ReadFile(wdsPath).empty()) {
      EXPECT_EQ(testsupport::FirstDifference(ReadFile(wdsPath), full.wds), "") << "a word file that is not the whole";
      EXPECT_EQ(testsupport::FirstDifference(ReadFile(xrfPath), full.xrf), "") << "a complete word file needs its verse maps";
    }
    FakeConsole console({'y', 'y'});
    EXPECT_EQ(wordindex::RunTallygen({dir}, console), wordindex::kExitComplete) << console.output;
    EXPECT_EQ(ReadFile(wdsPath), full.wds);
    EXPECT_EQ(ReadFile(xrfPath), full.xrf);
  }
}

// A build replacing an old pair that is stopped by a signal at any moment
// leaves the old pair whole, or, once the new one is complete and in place,
// the new pair; and no temporary file or backup.
TEST(WordIndexBuild, StopBeforeEveryChangeKeepsTheOldPair) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows clean-up is tried through the built program";
#endif
  TempDir tmp;
  const std::string dir = tmp / "db";
  WriteTextDatabase(dir, PlainVerses(300, 5));
  const Outcome full = Build(dir, "DB");
  ASSERT_EQ(full.status, wordindex::kExitComplete) << full.output;
  const std::string wdsPath = dir + "/DB.WDS";
  const std::string xrfPath = dir + "/DB.XRF";
  const auto putOldPair = [&] {
    RemoveBuildFiles(dir);
    testsupport::WriteFile(wdsPath, "old word file");
    testsupport::WriteFile(xrfPath, "old verse maps");
  };
  const auto run = [&] {
    FakeConsole console({'y', 'y'});
    wordindex::RunTallygen({dir}, console);
  };
  putOldPair();
  const std::vector<std::string> changes = testsupport::DiskChanges(run);
  ASSERT_GT(changes.size(), 8u);
  bool keptOld = false;
  for (std::size_t k = 1; k <= changes.size(); ++k) {
    SCOPED_TRACE(changes[k - 1]);
    putOldPair();
    ASSERT_TRUE(testsupport::SignalBeforeDiskChange(k, run));
    std::vector<std::string> names = platform::ListDirectory(dir);
    std::vector<std::string> outputs;
    for (const std::string& name : names)
      if (name.rfind("DB.", 0) == 0) outputs.push_back(name);
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, (std::vector<std::string>{"DB.WDS", "DB.XRF"}));
    const std::string wds = ReadFile(wdsPath);
    const std::string xrf = ReadFile(xrfPath);
    if (wds == "old word file") {
      keptOld = true;
      EXPECT_EQ(xrf, "old verse maps");
    } else {
      EXPECT_EQ(testsupport::FirstDifference(wds, full.wds), "") << "a word file that is neither old nor whole";
      EXPECT_EQ(testsupport::FirstDifference(xrf, full.xrf), "") << "new verse maps with the old word file";
    }
  }
  EXPECT_TRUE(keptOld);
}

TEST(WordIndexBuild, DiskFullPartWayThroughAVerseMap) {
  TempDir tmp;
  std::string dir = tmp / "db";
  // Enough map bytes for several buffered writes.
  std::vector<std::string> verses;
  for (unsigned v = 0; v < 30000; ++v) {
    std::string text;
    for (unsigned k = 0; k < 10; ++k) text += Name((v * 7 + k * 31) % 300) + " ";
    verses.push_back(text);
  }
  WriteTextDatabase(dir, verses);
  Outcome run;
  {
    auto fault = platform::FailOperationsFrom(platform::FileOp::Write, 2, ".XRF.tmp");
    run = Build(dir, "DB");
  }
  EXPECT_EQ(run.status, wordindex::kExitFailed);
  EXPECT_NE(run.output.find("\a\nUnable to write " + dir + "/DB.XRF\n"), std::string::npos);
  EXPECT_FALSE(testsupport::FileExists(dir + "/DB.WDS"));
  EXPECT_FALSE(testsupport::FileExists(dir + "/DB.XRF"));
  EXPECT_FALSE(testsupport::FileExists(dir + "/DB.XRF.tmp"));
}

}  // namespace
}  // namespace wordindex_test
