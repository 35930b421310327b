// The verse filter: parts, numbers, alternations, phases, wide tokens and
// the state that carries from verse to verse.
#include "olbroutines/search.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

using Tokens = std::vector<std::uint16_t>;

// Ordinary tokens (they pass the filter like words), the separator and a number.
constexpr std::uint16_t a = 10, b = 11, c = 12, d = 13, e = 14, S = 3, N = 23907;
constexpr std::uint16_t x = 300, y = 301, z = 302, w = 303;

// One- and two-byte elements, encoded here.
std::vector<unsigned char> Narrow(const Tokens& tokens) {
  std::vector<unsigned char> out;
  for (std::uint16_t t : tokens) {
    if (t < 128) {
      out.push_back(static_cast<unsigned char>(t));
    } else {
      out.push_back(static_cast<unsigned char>(0x80 | (t & 0x7F)));
      out.push_back(static_cast<unsigned char>(t >> 7));
    }
  }
  return out;
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override { Configure(0, 5, false); }
  void TearDown() override { olb::ResetDatabases(); }
  void Configure(std::uint8_t textKind, std::uint16_t firstPrinted, bool wide) {
    dbwriter::Layout layout;
    layout.textKind = textKind;
    layout.firstPrintedToken = firstPrinted;
    layout.wideTokens = wide;
    dbwriter::WrittenDatabase written;
    ASSERT_TRUE(olbtest::OpenWritten(dir_.Path(), olbtest::SpecFromText({"a"}), layout, &written));
  }
  // Filters with the state as it stands.
  Tokens Filter(const std::vector<unsigned char>& raw, unsigned partFlags = 7, unsigned keepNumbers = 0) {
    std::vector<std::uint16_t> list(raw.size() + 1);
    if (!raw.empty()) std::memcpy(list.data(), raw.data(), raw.size());
    olb::FilterVerseTokens(list.data(), raw.size(), static_cast<std::uint16_t>(partFlags),
                           static_cast<std::uint8_t>(keepNumbers));
    return Tokens(list.begin() + 1, list.begin() + 1 + list[0]);
  }
  Tokens Fresh(const Tokens& tokens, unsigned partFlags, int flags, int mode, unsigned keepNumbers = 0) {
    olb::SetTextFilter(flags, mode);
    return Filter(Narrow(tokens), partFlags, keepNumbers);
  }

  testsupport::TempDir dir_;
};

TEST_F(FilterTest, VerseParts) {
  struct Case {
    Tokens tokens;
    unsigned partFlags;
    Tokens expected;
  };
  const Case cases[] = {
      {{a, b, c}, 7, {a, b, c}},
      {{a, b, S, c, d, S, e}, 7, {a, b, S, c, d, S, e}},
      {{a, b, S, c, d, S, e}, 2, {c, d}},
      {{a, b, S, c, d, S, e}, 1, {a, b}},
      {{a, b, S, c, d, S, e}, 4, {e}},
      {{a, b, S, c, d, S, e}, 5, {a, b, S, e}},
      {{a, b, S, c, d, S, e}, 0, {}},
      {{a, S, b, S}, 3, {a, S, b}},
      // Parts from 3 on are kept exactly when part 2 is.
      {{a, S, b, S, c, S, d, S, e}, 4, {c, S, d, S, e}},
      {{a, S, b, S, c, S, d, S, e}, 3, {a, S, b}},
      {{}, 7, {}},
  };
  for (const Case& k : cases) EXPECT_EQ(Fresh(k.tokens, k.partFlags, 7, 0), k.expected) << k.partFlags;
}

TEST_F(FilterTest, NumbersOnlyWithKeepNumbersOne) {
  EXPECT_EQ(Fresh({N, N, N}, 7, 7, 0, 0), Tokens{});
  EXPECT_EQ(Fresh({N, N, N}, 7, 7, 0, 2), Tokens{});
  EXPECT_EQ(Fresh({N, a, N}, 7, 7, 0, 1), (Tokens{N, a, N}));
  // A dropped number does not touch the alternation state.
  EXPECT_EQ(Fresh({a, 0, b}, 7, 7, 0, 0), (Tokens{a, b}));
}

TEST_F(FilterTest, AlternationsOfOrdinaryTexts) {
  const Tokens verse = {x, 0, y, 0, z, 0, w};
  EXPECT_EQ(Fresh(verse, 7, 0, 0), (Tokens{x, y, w}));  // counter 0, 1, 2, 0
  EXPECT_EQ(Fresh(verse, 7, 0, 1), (Tokens{x, z, w}));
  EXPECT_EQ(Fresh(verse, 7, 7, 0), (Tokens{x, y, w}));  // the flags play no part here
  Configure(0, 3, false);
  EXPECT_EQ(Fresh(verse, 7, 0, 0), (Tokens{x, z}));  // counter 0, 2, 0, 2
}

TEST_F(FilterTest, TextKindFourAlternationsAndPhases) {
  Configure(4, 5, false);
  EXPECT_EQ(Fresh({x, 0, y, 0, z}, 7, 0, 0), (Tokens{x, z}));
  EXPECT_EQ(Fresh({x, 0, y, 0, z}, 7, 1, 0), (Tokens{x, y, z}));
  EXPECT_EQ(Fresh({x, 0, y, 0, z}, 7, 0, 1), (Tokens{x, y, z}));
  EXPECT_EQ(Fresh({a, 4, b, 4, c, 4, d}, 7, 0, 2), (Tokens{a, c, d}));  // phases 0, 1, 2, 0
  EXPECT_EQ(Fresh({a, 4, b, 4, c, 4, d}, 7, 0, 0), (Tokens{a, b, d}));
  // A separator still ends a part in text kind 4.
  EXPECT_EQ(Fresh({a, S, b}, 2, 0, 0), (Tokens{b}));
}

TEST_F(FilterTest, TextKindTwoTurnsSeparatorsIntoAlternations) {
  Configure(2, 5, false);
  EXPECT_EQ(Fresh({a, 3, b}, 7, 0, 0), (Tokens{a, b}));
  EXPECT_EQ(Fresh({a, 3, b, 4, c}, 1, 0, 0), (Tokens{a, b}));  // 3 and 4 end no part; c is in alternative 2
}

TEST_F(FilterTest, WideTokens) {
  Configure(0, 5, true);
  std::vector<unsigned char> raw = {0x2C, 0x01, 0x03, 0x00, 0x2D, 0x01};  // x, S, y
  EXPECT_EQ(Filter(raw), (Tokens{x, S, y}));
  raw.push_back(0x2E);  // a stray last byte is dropped
  olb::SetTextFilter(7, 0);
  EXPECT_EQ(Filter(raw, 2), (Tokens{y}));
}

TEST_F(FilterTest, StateCarriesFromVerseToVerse) {
  olb::SetTextFilter(7, 0);
  EXPECT_EQ(Filter(Narrow({x, 0, y, 0})), (Tokens{x, y}));  // ends in the second alternative
  EXPECT_EQ(Filter(Narrow({z, 0, w})), (Tokens{w}));
  EXPECT_EQ(olb::currentDatabase->filterCounter, 0);
  olb::SetTextFilter(7, 0);
  EXPECT_EQ(Filter(Narrow({z, 0, w})), (Tokens{z, w}));
  Configure(4, 5, false);
  olb::SetTextFilter(0, 0);
  EXPECT_EQ(Filter(Narrow({a, 4, b, 4})), (Tokens{a, b}));  // ends in phase 2
  EXPECT_EQ(Filter(Narrow({c, 4, d})), (Tokens{d}));
}

// A verse filtered out of turn between save and restore leaves no trace:
// the verses in turn get what filtering them one after the other gives.
TEST_F(FilterTest, SavedStateRestoresEveryField) {
  struct Case {
    std::uint8_t textKind;
    int flags;
    int mode;
    Tokens first;   // leaves an alternative or a phase open
    Tokens second;  // filtered in turn after `first`
  };
  const Case cases[] = {
      {0, 7, 0, {x, 0, y, 0}, {z, 0, w}},
      {0, 0, 1, {x, 0}, {y, 0, z}},
      {4, 1, 0, {a, 0, b}, {c, 0, d}},
      {4, 0, 2, {a, 4, b}, {c, 4, d, 4, e}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.textKind) + " " + std::to_string(k.flags) + " " + std::to_string(k.mode));
    Configure(k.textKind, 5, false);
    olb::SetTextFilter(k.flags, k.mode);
    Filter(Narrow(k.first));
    const Tokens inTurn = Filter(Narrow(k.second));

    olb::SetTextFilter(k.flags, k.mode);
    Filter(Narrow(k.first));
    const olb::FilterState saved = olb::SaveFilterState();
    EXPECT_EQ(saved.filterFlags, k.flags);
    EXPECT_EQ(saved.filterMode, k.mode);
    // Out of turn, with another setting of every field.
    olb::SetTextFilter(k.flags ^ 1, k.mode ^ 3);
    Filter(Narrow({0, 4, 0}));
    EXPECT_NE(olb::SaveFilterState(), saved);
    olb::RestoreFilterState(saved);
    EXPECT_EQ(olb::SaveFilterState(), saved);
    EXPECT_EQ(Filter(Narrow(k.second)), inTurn);
  }
}

TEST_F(FilterTest, LongVersesAreFilteredWhole) {
  Tokens tokens;
  for (int i = 0; i < 3000; ++i) tokens.push_back(i % 500 == 499 ? S : x);
  olb::SetTextFilter(7, 0);
  Tokens got = Filter(Narrow(tokens));  // 5994 bytes
  tokens.pop_back();                    // the trailing separator is removed
  EXPECT_EQ(got, tokens);
}

TEST(ReadFilteredVerseTest, ReadsAndResetsTheState) {
  olb::ResetDatabases();
  testsupport::TempDir dir;
  dbwriter::WrittenDatabase written;
  dbwriter::DatabaseSpec spec = olbtest::SpecFromText({"in ^ the | beginning ^ was", "the word ^ and"});
  ASSERT_TRUE(olbtest::OpenWritten(dir.Path(), spec, dbwriter::Layout(), &written));
  std::uint16_t in = written.TokenOf("In"), the = written.TokenOf("The"), beginning = written.TokenOf("Beginning"),
                was = written.TokenOf("Was"), word = written.TokenOf("Word"), and_ = written.TokenOf("And");
  std::vector<std::uint16_t> list;
  olb::ReadFilteredVerse(1, list, 7, 0, 0, 0);
  EXPECT_EQ(list, (Tokens{4, in, the, S, beginning}));
  olb::ReadFilteredVerse(1, list, 7, 0, 1, 0);
  EXPECT_EQ(list, (Tokens{2, in, was}));
  olb::currentDatabase->filterCounter = 1;
  olb::ReadFilteredVerse(2, list, 7, 0, 0, 0);  // starts from a fresh state
  EXPECT_EQ(list, (Tokens{3, the, word, and_}));
  EXPECT_EQ(olb::currentDatabase->filterCounter, 1);
  olb::ReadFilteredVerse(900, list, 7, 0, 0, 0);  // past the last verse: empty
  EXPECT_EQ(list, Tokens{0});
}

}  // namespace
