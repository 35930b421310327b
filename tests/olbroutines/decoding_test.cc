// Decoding: block indexes (hand-made blocks, one per increment width), verse
// lists, spellings, lookup and token texts.
#include "olbroutines/decoding.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
  std::vector<unsigned char> out;
  for (int v : values) out.push_back(static_cast<unsigned char>(v));
  return out;
}

class DecodingTest : public ::testing::Test {
 protected:
  void SetUp() override { olb::ResetDatabases(); }
  void TearDown() override { olb::ResetDatabases(); }
  void Open(const dbwriter::DatabaseSpec& spec, const dbwriter::Layout& layout = dbwriter::Layout()) {
    ASSERT_TRUE(olbtest::OpenWritten(dir_.Path(), spec, layout, &written_));
  }
  std::string Text() const { return olb::currentDatabase->wordText; }

  TempDir dir_;
  dbwriter::WrittenDatabase written_;
};

// A 35-byte block: base 3 bytes, then one length byte per item.
TEST(BlockItemTest, OneByteIncrements) {
  std::vector<unsigned char> block = Bytes({
      0x10, 0x02, 0x00,  // base 0x000210 = 528
      0x04,              // item 1: 4 bytes
      0xE5,              // item 2: 229 (mask 255) or 5 (mask 31)
      0x07,              // item 3: 7 bytes
  });
  block.resize(35, 0x01);  // items 4 to 32: 1 byte each
  std::uint32_t offset = 0;
  EXPECT_EQ(olb::DecodeBlockItem(35, 1, &offset, block.data(), 255), 4);
  EXPECT_EQ(offset, 528u);
  EXPECT_EQ(olb::DecodeBlockItem(35, 2, &offset, block.data(), 255), 229);
  EXPECT_EQ(offset, 532u);
  EXPECT_EQ(olb::DecodeBlockItem(35, 3, &offset, block.data(), 255), 7);
  EXPECT_EQ(offset, 528u + 4 + 229);
  EXPECT_EQ(olb::DecodeBlockItem(35, 3, &offset, block.data(), 31), 7);
  EXPECT_EQ(offset, 528u + 4 + 5);  // 0xE5 AND 31 = 5
  EXPECT_EQ(olb::DecodeBlockItem(35, 2, &offset, block.data(), 31), 5);
  // Item 33 is position 0 of its block; item 32 the last position.
  EXPECT_EQ(olb::DecodeBlockItem(35, 33, &offset, block.data(), 255), 4);
  EXPECT_EQ(offset, 528u);
  EXPECT_EQ(olb::DecodeBlockItem(35, 32, &offset, block.data(), 255), 1);
  EXPECT_EQ(offset, 528u + 4 + 229 + 7 + 28);
}

// A 51-byte block: base, then 12-bit increments packed two to three bytes.
TEST(BlockItemTest, TwelveBitIncrements) {
  std::vector<unsigned char> block = Bytes({
      0x00, 0x01, 0x00,  // base 256
      0xAB,              // item 1 low 8 bits: 0xAB
      0xCD,              // item 1 high 4 bits: 0xD; item 2 low 4 bits: 0xC
      0xEF,              // item 2 high 8 bits: 0xEF
      0x01, 0x20, 0x00,  // item 3 = 0x001, item 4 = 0x002
  });
  block.resize(51, 0);
  std::uint32_t offset = 0;
  EXPECT_EQ(olb::DecodeBlockItem(51, 1, &offset, block.data(), 255), 3499);  // 0xDAB
  EXPECT_EQ(offset, 256u);
  EXPECT_EQ(olb::DecodeBlockItem(51, 2, &offset, block.data(), 255), 3836);  // 0xEFC
  EXPECT_EQ(offset, 256u + 3499);
  EXPECT_EQ(olb::DecodeBlockItem(51, 3, &offset, block.data(), 255), 1);
  EXPECT_EQ(offset, 256u + 3499 + 3836);
  EXPECT_EQ(olb::DecodeBlockItem(51, 4, &offset, block.data(), 255), 2);
  EXPECT_EQ(offset, 256u + 3499 + 3836 + 1);
}

// A 67-byte block: base, then 16-bit increments summed as signed values.
TEST(BlockItemTest, SixteenBitIncrements) {
  std::vector<unsigned char> block = Bytes({
      0x64, 0x00, 0x00,  // base 100
      0x0A, 0x00,        // item 1: 10
      0xFE, 0xFF,        // item 2: 0xFFFE, lowers what follows by 2
      0x05, 0x00,        // item 3: 5
      0x00, 0x80,        // item 4: 0x8000
  });
  block.resize(67, 0);
  std::uint32_t offset = 0;
  EXPECT_EQ(olb::DecodeBlockItem(67, 2, &offset, block.data(), 255), 0xFFFE);
  EXPECT_EQ(offset, 110u);
  EXPECT_EQ(olb::DecodeBlockItem(67, 3, &offset, block.data(), 255), 5);
  EXPECT_EQ(offset, 108u);
  EXPECT_EQ(olb::DecodeBlockItem(67, 4, &offset, block.data(), 255), 0x8000);
  EXPECT_EQ(offset, 113u);
  EXPECT_EQ(olb::DecodeBlockItem(67, 5, &offset, block.data(), 255), 0);
  EXPECT_EQ(offset, 113u - 32768u);
}

TEST(BlockItemTest, ShortPartsReadNothingBeyondThem) {
  // Exactly sized buffers: the sanitizer catches any read past them.
  for (std::uint16_t size : std::initializer_list<std::uint16_t>{0, 2, 3, 10, 34, 50, 66}) {
    std::vector<unsigned char> part(size, 0x01);
    std::uint32_t offset = 0;
    std::uint16_t length = olb::DecodeBlockItem(size, 32, &offset, part.data(), 255);
    if (size == 10) {
      EXPECT_EQ(length, 0);  // increment 32 lies past the part: 0
      EXPECT_EQ(offset, 0x010101u + 3 * 0x0101u + 1);  // the cut increment: its missing byte is 0
    }
  }
}

// The whole-block decoder against the decoder of one item: every place of
// blocks of random bytes, for each decoder's part size, for sizes cut short
// (exactly sized buffers, so that the sanitizer sees any read past them)
// and for both masks.
TEST(BlockItemTest, WholeBlockAgreesWithEachItem) {
  std::mt19937 random(7);
  for (std::uint16_t size : std::initializer_list<std::uint16_t>{0, 1, 3, 4, 20, 34, 35, 50, 51, 52, 66, 67, 510}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<unsigned char> part(size);
      for (unsigned char& b : part) b = static_cast<unsigned char>(random());
      for (std::uint8_t mask : {std::uint8_t{255}, std::uint8_t{31}}) {
        std::uint32_t offsets[32];
        std::uint16_t lengths[32];
        olb::DecodeBlockItems(size, part.data(), mask, offsets, lengths);
        for (std::uint16_t item = 1; item <= 32; ++item) {
          SCOPED_TRACE("size " + std::to_string(size) + ", item " + std::to_string(item));
          std::uint32_t offset = 0;
          const std::uint16_t length = olb::DecodeBlockItem(size, item, &offset, part.data(), mask);
          EXPECT_EQ(lengths[item - 1], length);
          EXPECT_EQ(offsets[item - 1], offset);
        }
      }
    }
  }
}

TEST(VerseListTest, Expansion) {
  struct Case {
    std::vector<unsigned char> raw;
    std::vector<std::uint16_t> numbers;
  };
  const Case cases[] = {
      {{}, {}},
      {Bytes({0x05, 0x00, 0x0A, 0x00}), {5, 10}},
      {Bytes({0x05, 0x00, 0x0A, 0x00, 0x07}), {5, 10}},  // an odd last byte is no number
      {Bytes({0x85, 0x02, 0x03, 0x81, 0x00}), {261, 264, 1}},
      {Bytes({0x85, 0x02, 0x03, 0x81}), {261, 264}},  // a cut two-byte element ends the list
      {Bytes({0xFF, 0xFF, 0x7F, 0x7F}), {32767, 32894, 33021}},  // steps may pass 32767
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> list(olb::kVerseListElements, 0xEEEE);
    std::uint16_t count = olb::ExpandVerseList(list.data(), static_cast<std::uint16_t>(c.raw.size()), c.raw.data());
    EXPECT_EQ(count, c.numbers.size());
    EXPECT_EQ(list[0], c.numbers.size());
    EXPECT_EQ(std::vector<std::uint16_t>(list.begin() + 1, list.begin() + 1 + list[0]), c.numbers);
    // The count alone, without the expansion, is the same.
    EXPECT_EQ(olb::VerseListCount(static_cast<std::uint16_t>(c.raw.size()), c.raw.data()), c.numbers.size());
  }
}

TEST(VerseListTest, CapacityIs32000Numbers) {
  for (unsigned n : {16001u, 32000u, 32001u}) {
    std::vector<unsigned char> packed = Bytes({0x81, 0x00});  // 1
    while (packed.size() < n + 1) packed.push_back(0x01);     // + 1 each
    std::vector<std::uint16_t> list(olb::kVerseListElements);
    std::uint16_t count = olb::ExpandVerseList(list.data(), static_cast<std::uint16_t>(packed.size()), packed.data());
    EXPECT_EQ(count, n <= 32000 ? n : 0xFFFFu) << n;
    EXPECT_EQ(olb::VerseListCount(static_cast<std::uint16_t>(packed.size()), packed.data()), count) << n;
    if (n >= 32000) {
      EXPECT_EQ(list[32000], 32000) << n;  // the numbers that fit are in place
    }
    std::vector<unsigned char> plain;
    for (unsigned i = 1; i <= n; ++i) {
      plain.push_back(static_cast<unsigned char>(i & 0x7F));
      plain.push_back(static_cast<unsigned char>(i >> 7));
    }
    if (plain.size() > 0xFFFF) continue;
    count = olb::ExpandVerseList(list.data(), static_cast<std::uint16_t>(plain.size()), plain.data());
    EXPECT_EQ(count, n <= 32000 ? n : 0xFFFFu) << n;
    EXPECT_EQ(olb::VerseListCount(static_cast<std::uint16_t>(plain.size()), plain.data()), count) << n;
  }
}

// Lists of every length up to 40 bytes, and longer ones of many eight-byte
// steps, with bytes of 128 or more at every density, in runs of any length
// and at every place against the eight-byte steps of the count: the count
// alone is what the expansion stores.
TEST(VerseListTest, CountAgreesWithTheExpansion) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  for (unsigned density : {0u, 1u, 3u, 5u, 7u, 8u}) {  // eighths of the bytes that are 128 or more
    std::vector<std::size_t> lengths;
    for (std::size_t length = 1; length <= 40; ++length) lengths.push_back(length);
    for (std::size_t length : {63u, 64u, 65u, 71u, 72u, 127u, 128u, 129u, 191u, 200u, 256u, 1000u}) {
      lengths.push_back(length);
    }
    for (std::size_t length : lengths) {
      for (int trial = 0; trial < 50; ++trial) {
        std::vector<unsigned char> raw(length);
        for (unsigned char& b : raw) b = static_cast<unsigned char>((next() % 8 < density ? 0x80 : 0) | (next() & 0x7F));
        raw[0] = static_cast<unsigned char>(raw[0] | 0x80);  // packed
        auto rawLength = static_cast<std::uint16_t>(raw.size());
        std::uint16_t expanded = olb::ExpandVerseList(list.data(), rawLength, raw.data());
        ASSERT_EQ(olb::VerseListCount(rawLength, raw.data()), expanded)
            << "density " << density << ", length " << length << ", trial " << trial;
      }
    }
  }
}

TEST_F(DecodingTest, ReadVerseListOfLengthZeroReadsNothing) {
  Open(olbtest::SpecFromText({"a"}));
  std::vector<std::uint16_t> list(olb::kVerseListElements, 0xEEEE);
  olb::ReadVerseList(olb::kXrefSlot, 0, list.data(), 0xFFFFFF);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 0xEEEE);
}

TEST_F(DecodingTest, LocateItemFindsTheBlockOfAnItem) {
  Open(olbtest::SpecFromText({"a"}));
  // A hand-made TEXTNDX.DAT with 35-byte entries: header, then two blocks.
  std::string index("\x01\x23\x00", 3);  // format 1, entry size 35
  index.resize(35, '\0');
  index += std::string("\x10\x00\x00", 3);  // block 1 (items 1-32): base 16
  for (int k = 0; k < 32; ++k) index += static_cast<char>(k + 1);  // item k+1 is k+1 bytes
  index += std::string("\x00\x02\x00", 3);  // block 2 (items 33-64): base 512
  index += std::string("\x09", 1);          // item 33: 9 bytes
  index.resize(105, '\0');
  WriteFile(dir_ / "TEXTNDX.DAT", index);
  olb::ResetDatabases();
  ASSERT_EQ(olb::OpenDatabase(dir_.Path()), 1);
  olb::SelectDatabase(0, 1);
  std::uint32_t offset = 0;
  EXPECT_EQ(olb::LocateItem(1, olb::kTextndxSlot, &offset), 1);
  EXPECT_EQ(offset, 16u);
  EXPECT_EQ(olb::LocateItem(32, olb::kTextndxSlot, &offset), 32);
  EXPECT_EQ(offset, 16u + 31 * 32 / 2);
  EXPECT_EQ(olb::LocateItem(33, olb::kTextndxSlot, &offset), 9);
  EXPECT_EQ(offset, 512u);
  // An item past the index decodes the zeros of a read past the file.
  EXPECT_EQ(olb::LocateItem(500, olb::kTextndxSlot, &offset), 0);
  EXPECT_EQ(offset, 0u);
}

TEST(TokenStreamTest, Elements) {
  std::vector<std::uint16_t> tokens;
  std::vector<unsigned char> narrow = Bytes({0x05, 0x85, 0x02, 0x7F, 0xFF, 0xFF, 0x90});
  olb::DecodeTokens(narrow.data(), narrow.size(), false, tokens);
  // 5; 2*128+5; 127; 255*128+127; a cut element reads its missing byte as 0.
  EXPECT_EQ(tokens, (std::vector<std::uint16_t>{5, 261, 127, 32767, 16}));
  std::vector<unsigned char> wide = Bytes({0x01, 0x02, 0xFF, 0xFF, 0x03, 0x00, 0x09});
  olb::DecodeTokens(wide.data(), wide.size(), true, tokens);
  EXPECT_EQ(tokens, (std::vector<std::uint16_t>{0x0201, 0xFFFF, 3}));  // stray last byte dropped
}

TEST(SpellingTest, ExpandSpellingsReplaysThePrefixChain) {
  const std::string chars = "abaseding";
  const unsigned char control[] = {
      0x05,  // keep 0, 5 new: "abase"
      0xA1,  // keep 5, 1 new: "abased"
      0x83,  // keep 4, 3 new: "abasing"
  };
  const char* expected[] = {"abase", "abased", "abasing"};
  for (std::uint16_t entry = 0; entry < 3; ++entry) {
    char word[olb::kWordTextSize] = {};
    olb::ExpandSpellings(reinterpret_cast<const unsigned char*>(chars.data()), chars.size(), word,
                         static_cast<std::uint16_t>(entry + 64), control, 3);
    EXPECT_STREQ(word, expected[entry]);
  }
  // More characters than the block holds, and more than 31 in all.
  char word[olb::kWordTextSize] = {};
  const unsigned char greedy[] = {0x1F, 0xFF};
  olb::ExpandSpellings(reinterpret_cast<const unsigned char*>(chars.data()), 4, word, 0, greedy, 2);
  EXPECT_STREQ(word, "abas");
  std::string many(64, 'x');
  olb::ExpandSpellings(reinterpret_cast<const unsigned char*>(many.data()), many.size(), word, 1, greedy, 2);
  EXPECT_EQ(std::string(word), std::string(31, 'x'));
}

TEST_F(DecodingTest, CompressedFoldedSpellings) {
  dbwriter::DatabaseSpec spec;
  spec.extraWords = {"abase", "abased", "abasing"};
  Open(spec);
  // The writer's control bytes are the ones the example gives.
  std::string index = ReadFile(dir_ / "XREFNDX.DAT");
  EXPECT_EQ(index.substr(102 + 3, 3), std::string("\x05\xA1\x83"));
  EXPECT_EQ(ReadFile(dir_ / "TOKENS.DAT"), "abaseding");
  const char* presented[] = {"Abase", "Abased", "Abasing"};
  for (std::uint16_t e = 0; e < 3; ++e) {
    olb::ReadWord(e);
    EXPECT_EQ(Text(), presented[e]);
    EXPECT_EQ(olb::currentDatabase->spellingLength, -(5 + e));
  }
}

TEST_F(DecodingTest, FixedLayoutEntriesUseTheirOwnControlByte) {
  Open(olbtest::SpecFromText({"a"}));
  // XREFNDX.DAT, 7-byte entries; the header is entry 0.
  std::string index("\x02\x07\x00"  // format 2, sizes 7 + 0; entry 0's list offset 0x000702
                    "\x02\x00"      // 2 words; entry 0's control byte 2
                    "\x10\x00"      // blocks of 32 bytes; entry 0's spelling offset 0x001000
                    "\x02\x07\x00"  // entry 1: list offset 0x000702
                    "\x45"          // control 0x45: 5 characters (the kept-prefix bits are ignored)
                    "\x05\x00\x00"  // spelling offset 5
                    "\x06\x07\x00"  // entry 2: list offset 0x000706, ending entry 1's 4-byte list
                    "\x00\x00\x00\x00",
                    21);
  WriteFile(dir_ / "XREFNDX.DAT", index);
  std::string tokens = "xxxxxlordyzz";
  tokens.resize(4096, '\0');
  tokens += "!!";
  WriteFile(dir_ / "TOKENS.DAT", tokens);
  olb::ResetDatabases();
  ASSERT_EQ(olb::OpenDatabase(dir_.Path()), 1);
  olb::SelectDatabase(0, 1);
  olb::DatabaseRecord* db = olb::currentDatabase;
  EXPECT_EQ(db->dictionarySize, 2);
  olb::ReadWord(1);
  EXPECT_EQ(Text(), "Lordy");
  EXPECT_EQ(db->spellingLength, -5);
  EXPECT_EQ(db->xrefOffset, 0x702u);
  EXPECT_EQ(db->xrefLength, 4);
  EXPECT_EQ(db->tokensOffset, 5u);
  olb::ReadWord(0);
  EXPECT_EQ(Text(), "!!");
  EXPECT_EQ(db->xrefLength, 0);
  // Whole spellings: format 1, the control byte is the length.
  index[0] = 1;
  WriteFile(dir_ / "XREFNDX.DAT", index);
  olb::ResetDatabases();
  ASSERT_EQ(olb::OpenDatabase(dir_.Path()), 1);
  olb::SelectDatabase(0, 1);
  EXPECT_EQ(olb::currentDatabase->dictionarySize, 2);  // from the file's 21 bytes
  olb::ReadWord(1);
  EXPECT_EQ(Text(), "lordy");
  EXPECT_EQ(olb::currentDatabase->spellingLength, 5);
}

TEST_F(DecodingTest, NormalizeWord) {
  Open(olbtest::SpecFromText({"a"}));
  const std::pair<const char*, const char*> cases[] = {
      {"zuz", "Zuz"},   {"aBC", "Abc"},   {"lord", "Lord"}, {"LORD", "LORD"}, {"LORDS", "LORDS"},
      {"GOD", "GOD"},   {"GODLY", "GODLY"}, {"godly", "Godly"}, {"", ""},   {"1st", "1st"},
      {"McDonald", "Mcdonald"}, {"xLORDx", "xLORDx"},
  };
  for (const auto& c : cases) {
    char word[olb::kWordTextSize];
    std::snprintf(word, sizeof word, "%s", c.first);
    olb::NormalizeWord(word);
    EXPECT_STREQ(word, c.second) << c.first;
  }
  dbwriter::Layout sensitive;
  sensitive.caseSensitive = true;
  Open(olbtest::SpecFromText({"a"}), sensitive);
  char word[] = "zuz";
  olb::NormalizeWord(word);
  EXPECT_STREQ(word, "zuz");
}

TEST_F(DecodingTest, SearchDictionaryAndItsNeighbours) {
  for (bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "compressed" : "whole");
    dbwriter::DatabaseSpec spec;
    spec.extraWords = {"able", "baker", "cain", "dan"};
    dbwriter::Layout layout;
    layout.compressedSpellings = compressed;
    Open(spec, layout);
    struct Case {
      const char* spelling;
      std::uint16_t token;
      std::uint8_t found;
      const char* current;
    };
    const Case cases[] = {
        {"Cain", 259, 1, "Cain"}, {"Baker", 258, 1, "Baker"}, {"Dan", 260, 1, "Dan"}, {"Able", 257, 1, "Able"},
        {"Bz", 259, 0, "Cain"},   {"Ca", 259, 0, "Cain"},     {"Cz", 259, 0, "Cain"}, {"Ab", 257, 0, "Able"},
        {"A", 257, 0, "Able"},    {"", 257, 0, "Able"},       {"Zed", 261, 0, ""},
    };
    for (const Case& c : cases) {
      std::uint8_t found = 9;
      EXPECT_EQ(olb::SearchDictionary(c.spelling, &found), c.token) << c.spelling;
      EXPECT_EQ(found, c.found) << c.spelling;
      EXPECT_EQ(Text(), c.current) << c.spelling;
    }
    std::uint8_t found = 0;
    EXPECT_EQ(olb::FindWord("cain", &found), 259);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(Text(), "Cain");
    EXPECT_EQ(olb::currentDatabase->spellingLength, compressed ? -4 : 4);
    // A spelling over 31 characters is cut, not overrun.
    std::string longer(100, 'q');
    EXPECT_EQ(olb::FindWord(longer.c_str(), &found), 261);
  }
}

TEST_F(DecodingTest, OneEntryDictionary) {
  dbwriter::DatabaseSpec spec;
  spec.extraWords = {"only"};
  Open(spec);
  for (const char* spelling : {"Only", "A", "Zzz", ""}) {
    std::uint8_t found = 9;
    EXPECT_EQ(olb::FindWord(spelling, &found), 257) << spelling;
    EXPECT_EQ(found, std::string(spelling) == "Only" ? 1 : 0) << spelling;
  }
}

TEST_F(DecodingTest, NumberTokenTexts) {
  Open(olbtest::SpecFromText({"a"}));
  const std::pair<std::uint16_t, const char*> cases[] = {
      {24330, "<430>"}, {23900, "<0>"}, {56667, "<32767>"}, {56668, "(-32768)"}, {65535, "(-23901)"}};
  for (const auto& c : cases) {
    olb::TokenToText(c.first);
    EXPECT_EQ(Text(), c.second) << c.first;
  }
  dbwriter::Layout hidden;
  hidden.numberTokensShown = false;
  Open(olbtest::SpecFromText({"a"}), hidden);
  olb::TokenToText(24330);  // a word token: entry 24073, past this dictionary
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(olb::currentDatabase->xrefLength, 0);
}

// With number tokens hidden, token 24330 is the word of entry 24073. A
// hand-made fixed-layout dictionary (whole spellings, no word count) puts a
// word there: entry e is the 7 bytes at 7e, its control byte the length.
TEST_F(DecodingTest, HiddenNumberTokensAreWords) {
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "numbers shown" : "numbers hidden");
    dbwriter::Layout layout;
    layout.numberTokensShown = shown;
    Open(olbtest::SpecFromText({"a"}), layout);
    std::string index("\x01\x07\x00", 3);  // format 1: whole spellings, sizes 7 + 0
    index.resize(7 * 24073, '\0');
    index += std::string("\x10\x00\x00"  // entry 24073: list offset 16
                         "\x06"          // 6 characters
                         "\x03\x00\x00"  // at TOKENS.DAT offset 3
                         "\x19\x00\x00"  // entry 24074: list offset 25, ending a 9-byte list
                         "\x00\x00\x00\x00",
                         14);
    WriteFile(dir_ / "XREFNDX.DAT", index);
    WriteFile(dir_ / "TOKENS.DAT", "xxxmiddle");
    olb::ResetDatabases();
    ASSERT_EQ(olb::OpenDatabase(dir_.Path()), 1);
    olb::SelectDatabase(0, 1);
    olb::DatabaseRecord* db = olb::currentDatabase;
    EXPECT_EQ(db->dictionarySize, 24074);
    olb::TokenToText(24330);
    if (shown) {
      EXPECT_EQ(Text(), "<430>");
      EXPECT_EQ(db->xrefOffset, 0u);  // a number token loads no word
    } else {
      EXPECT_EQ(Text(), "middle");
      EXPECT_EQ(db->xrefOffset, 16u);
      EXPECT_EQ(db->xrefLength, 9);
      EXPECT_EQ(db->tokensOffset, 3u);
    }
  }
}

TEST_F(DecodingTest, SpecialTokenTexts) {
  for (bool caseSensitive : {false, true}) {
    dbwriter::DatabaseSpec spec = olbtest::SpecFromText({"a"});
    spec.specials[20] = {"Selah", false};
    spec.specials[21] = {"Selah", true};
    spec.specials[22] = {"", false};
    spec.specials[23] = {"123456789", false};
    dbwriter::Layout layout;
    layout.caseSensitive = caseSensitive;
    Open(spec, layout);
    olb::TokenToText(20);
    EXPECT_EQ(Text(), caseSensitive ? "Selah" : "selah");
    olb::TokenToText(21);
    EXPECT_EQ(Text(), "Selah");
    olb::TokenToText(22);
    EXPECT_EQ(Text(), "");
    // A length byte above 9 is cut at 9.
    olb::currentDatabase->versionData[147 + 230] = 200;
    olb::TokenToText(23);
    EXPECT_EQ(Text(), "123456789");
  }
}

TEST_F(DecodingTest, WordTextsRestoreTheStoredCase) {
  dbwriter::DatabaseSpec spec;
  spec.verses = {{dbwriter::Word("lord"), dbwriter::Word("LORD"), dbwriter::WordAsWritten("Aaron"),
                  dbwriter::Word("Lord")}};
  Open(spec);
  olb::DatabaseRecord* db = olb::currentDatabase;
  std::uint16_t lord = written_.TokenOf("Lord");
  olb::ReadWord(static_cast<std::uint16_t>(lord - 257));
  EXPECT_EQ(Text(), "Lord");
  EXPECT_EQ(db->spellingLength, -4);
  olb::TokenToText(lord);
  EXPECT_EQ(Text(), "lord");
  EXPECT_EQ(db->spellingLength, 4);
  olb::TokenToText(written_.TokenOf("LORD"));
  EXPECT_EQ(Text(), "LORD");
  olb::TokenToText(written_.TokenOf("Aaron"));
  EXPECT_EQ(Text(), "Aaron");
  // The capital of "Lord" in the text is the capital-first token before the word.
  EXPECT_EQ(written_.verseTokens[0], (std::vector<std::uint16_t>{lord, written_.TokenOf("LORD"),
                                                                 written_.TokenOf("Aaron"), 1, lord}));
  // Special and number tokens leave the current word's list alone.
  std::uint32_t offset = db->xrefOffset;
  std::uint16_t length = db->xrefLength;
  olb::TokenToText(5);
  olb::TokenToText(24000);
  EXPECT_EQ(db->xrefOffset, offset);
  EXPECT_EQ(db->xrefLength, length);
}

}  // namespace

namespace {

// A dictionary of many blocks whose words share prefixes of every length,
// so that the replay of a block carries characters from word to word.
dbwriter::DatabaseSpec ManyBlocksSpec() {
  dbwriter::DatabaseSpec spec = olbtest::SpecFromText({"And the LORD God said", "abase thou the proud"});
  for (int i = 0; i < 150; ++i) {
    std::string word = std::string(1, static_cast<char>('a' + i % 26)) + "bc";
    word += std::string(static_cast<std::size_t>(i % 7), static_cast<char>('d' + i % 5));
    word += static_cast<char>('a' + i / 26);
    spec.extraWords.push_back(i % 3 == 0 ? word : std::string(1, static_cast<char>(word[0] - 32)) + word.substr(1));
  }
  return spec;
}

}  // namespace

TEST_F(DecodingTest, ReadWordsGivesWhatReadWordGivesForEveryLayout) {
  struct Case {
    const char* name;
    int xrefndxEntrySize;
    bool compressed;
    bool caseSensitive;
  };
  const Case cases[] = {
      {"blocks of 16-bit lengths", 102, true, false}, {"blocks of 12-bit lengths", 86, true, false},
      {"blocks of byte lengths", 70, true, false},    {"case-sensitive blocks", 102, true, true},
      {"whole spellings", 102, false, false},          {"fixed entries", 7, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbwriter::Layout layout;
    layout.xrefndxEntrySize = c.xrefndxEntrySize;
    layout.compressedSpellings = c.compressed;
    layout.caseSensitive = c.caseSensitive;
    Open(ManyBlocksSpec(), layout);
    olb::DatabaseRecord* db = olb::currentDatabase;
    ASSERT_GT(db->dictionarySize, 96);
    olb::ReadWord(3);
    const std::string before = Text();
    // From the start, from inside a block, and on past the dictionary's end.
    for (std::uint32_t first : {0u, 1u, 31u, 33u}) {
      std::vector<olb::DictionaryWord> words;
      const std::uint32_t count = db->dictionarySize + 40u - first;
      olb::ReadWords(first, count, words);
      ASSERT_EQ(words.size(), count);
      EXPECT_EQ(Text(), before) << "the current word is left as it was";
      // The places alone: the lists' places and the spellings' first
      // characters, as ReadWord leaves them.
      std::vector<olb::WordPlace> places;
      olb::ReadWordPlaces(first, count, places);
      ASSERT_EQ(places.size(), count);
      EXPECT_EQ(Text(), before) << "the current word is left as it was";
      for (std::uint32_t k = 0; k < count; ++k) {
        olb::ReadWord(static_cast<std::uint16_t>(first + k));
        ASSERT_EQ(places[k].firstCharacter, db->wordText[0]) << "entry " << first + k;
        ASSERT_EQ(places[k].xrefOffset, db->xrefOffset) << "entry " << first + k;
        ASSERT_EQ(places[k].xrefLength, db->xrefLength) << "entry " << first + k;
        const olb::DictionaryWord& w = words[k];
        ASSERT_EQ(std::string(w.wordText), Text()) << "entry " << first + k;
        ASSERT_EQ(0, std::memcmp(w.wordText, db->wordText, olb::kWordTextSize)) << "entry " << first + k;
        ASSERT_EQ(w.spellingLength, db->spellingLength) << "entry " << first + k;
        ASSERT_EQ(w.tokensOffset, db->tokensOffset) << "entry " << first + k;
        ASSERT_EQ(w.xrefOffset, db->xrefOffset) << "entry " << first + k;
        ASSERT_EQ(w.xrefLength, db->xrefLength) << "entry " << first + k;
      }
      olb::ReadWord(3);
    }
  }
}
