// The patterns of find: how a pattern splits into words, how a word
// matches a dictionary word (the true suffix among them), Strong's numbers
// and the options.
#include "query/find_pattern.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using query::FindPattern;
using query::FindRequest;
using query::PatternWord;
using query::WordMatch;

// The words of a pattern as "LETTERS/kind", kind w p s x.
std::string Shape(const FindPattern& p) {
  std::string shape;
  for (const PatternWord& w : p.words) {
    if (!shape.empty()) shape += ' ';
    // The enumerator's value is the index here, so WordMatch must keep the order whole, prefix,
    // suffix, substring from 0 to 3. Reordering it would change the letters the tests compare, and
    // a fifth value would read past the array.
    const char kinds[] = {'w', 'p', 's', 'x'};
    shape += w.letters + "/" + kinds[static_cast<int>(w.match)];
  }
  return shape;
}

TEST(FindPatterns, BlanksAndEveryNonLetterSplitWords) {
  // Digits split words as blanks do, so H430x gives H and X, while a lone H with no digits stays
  // an ordinary word. The accented letter in the UTF-8 case is two bytes, neither of them a
  // letter, which leaves CAF.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"love", "LOVE/w"},
      {"LoVe", "LOVE/w"},
      {"begin*", "BEGIN/p"},
      {"*ness", "NESS/s"},
      {"*light*", "LIGHT/x"},
      {"in the beginning", "IN/w THE/w BEGINNING/w"},
      {"in the begin*", "IN/w THE/w BEGIN/p"},
      {"God's", "GOD/w S/w"},
      {"doesn't", "DOESN/w T/w"},
      {"  in   the,beginning. ", "IN/w THE/w BEGINNING/w"},
      {"caf\xC3\xA9 au lait", "CAF/w AU/w LAIT/w"},
      {"*s", "S/s"},
      {"well-known", "WELL/w KNOWN/w"},
      {"H", "H/w"},
      {"H430x", "H/w X/w"},
  };
  for (const auto& c : cases) {
    FindPattern p;
    std::string error;
    // A refused pattern ends the whole test here, because the shape of a failed parse would say
    // nothing useful.
    ASSERT_TRUE(query::ParseFindPattern(c.first, &p, &error)) << c.first << ": " << error;
    EXPECT_FALSE(p.strongs) << c.first;
    EXPECT_EQ(Shape(p), c.second) << c.first;
  }
}

TEST(FindPatterns, AMisplacedStarOrNoWordIsRefused) {
  // A star may only stand at the outer edge of a word's letters, once on each side. One inside a
  // word, doubled, or with no letters beside it is refused, and so is text without a single
  // letter, such as 123.
  for (const char* text : {"", "*", "**", "***", "be*n", "**love", "love**", "in the * beginning", "123", "--"}) {
    FindPattern p;
    std::string error;
    EXPECT_FALSE(query::ParseFindPattern(text, &p, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(FindPatterns, StrongsNumbersInAnyCase) {
  struct Case {
    std::string text;
    bool valid;
    bool hebrew;
    std::uint16_t number;
  };
  // The number has to fit 16 bits: 65535 is the largest accepted, and 65536 must be refused, not
  // wrapped round to 0. Zero itself is valid.
  const std::vector<Case> cases = {
      {"H430", true, true, 430},  {"h430", true, true, 430},   {"G26", true, false, 26},
      {"g2316", true, false, 2316}, {"H0", true, true, 0},     {"G65535", true, false, 65535},
      {"G65536", false, false, 0}, {"H", false, false, 0},      {"G", false, false, 0},
      {"X430", false, false, 0},  {"H43a", false, false, 0},    {"H-1", false, false, 0},
      {"HG1", false, false, 0},   {"H 430", false, false, 0},   {"H1234567", false, false, 0},
  };
  for (const Case& c : cases) {
    // Both outputs start with values the case does not expect, the opposite flag and a 9 that no
    // valid case uses, so a parser that returns true without setting them is caught.
    bool hebrew = !c.hebrew;
    std::uint16_t number = 9;
    EXPECT_EQ(query::ParseStrongsNumber(c.text, &hebrew, &number), c.valid) << c.text;
    // Refused texts stop here because they may still be good word patterns: H is no Strong's
    // number, yet it parses as the word H.
    if (!c.valid) continue;
    EXPECT_EQ(hebrew, c.hebrew) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    FindPattern p;
    std::string error;
    ASSERT_TRUE(query::ParseFindPattern(c.text, &p, &error));
    EXPECT_TRUE(p.strongs) << c.text;
    // A Strong's pattern has no words, so an empty list does not by itself mean that parsing
    // failed.
    EXPECT_TRUE(p.words.empty()) << c.text;
  }
}

TEST(FindPatterns, WordsMatchWholeAsPrefixAsTrueSuffixOrInside) {
  struct Case {
    std::string letters;
    WordMatch match;
    std::string word;
    bool matches;
  };
  // A prefix or suffix may be the whole word, but letters longer than the word never match. SS in
  // SSS shows why a suffix must be compared at the end: the first find, at 0, stops at 2, and only
  // the overlapping one at 1 reaches 3.
  const std::vector<Case> cases = {
      {"LOVE", WordMatch::kWhole, "LOVE", true},
      {"LOVE", WordMatch::kWhole, "LOVED", false},
      {"LOVE", WordMatch::kWhole, "LOV", false},
      {"BEGIN", WordMatch::kPrefix, "BEGINNING", true},
      {"BEGIN", WordMatch::kPrefix, "BEGIN", true},
      {"BEGIN", WordMatch::kPrefix, "BEGI", false},
      {"BEGIN", WordMatch::kPrefix, "ABEGIN", false},
      // The first S of DARKNESS does not end the word; the suffix matches
      // all the same.
      {"S", WordMatch::kSuffix, "DARKNESS", true},
      {"NESS", WordMatch::kSuffix, "DARKNESS", true},
      {"SS", WordMatch::kSuffix, "SSS", true},
      {"S", WordMatch::kSuffix, "SEA", false},
      {"DARKNESS", WordMatch::kSuffix, "NESS", false},
      {"IGH", WordMatch::kSubstring, "LIGHT", true},
      {"LIGHT", WordMatch::kSubstring, "LIGHT", true},
      {"LIGHTS", WordMatch::kSubstring, "LIGHT", false},
  };
  for (const Case& c : cases) {
    // The word is built by hand, so matching is tested apart from the pattern parser.
    PatternWord w;
    w.letters = c.letters;
    w.match = c.match;
    EXPECT_EQ(query::WordMatches(w, c.word), c.matches) << c.letters << " " << static_cast<int>(c.match) << " "
                                                        << c.word;
  }
}

TEST(FindPatterns, OptionsAndTheirErrors) {
  FindRequest r;
  std::string error;
  // Options and patterns may be mixed in any order, and a value may follow as its own argument or
  // after an equals sign. Repeating --in adds to the list in the order given.
  ASSERT_TRUE(query::ParseFindArguments({"--in", "Matt-John", "love", "--in=Acts", "--count", "--part", "2", "--text",
                                          "G26"},
                                         &r, &error))
      << error;
  EXPECT_EQ(r.within, (std::vector<std::string>{"Matt-John", "Acts"}));
  EXPECT_TRUE(r.countOnly);
  EXPECT_TRUE(r.withText);
  EXPECT_EQ(r.part, 2);
  ASSERT_EQ(r.patterns.size(), 2u);
  EXPECT_TRUE(r.patterns[1].strongs);
  // The same request is parsed into again on purpose: countOnly must fall back to false, which
  // shows that nothing set by the earlier call is left over.
  ASSERT_TRUE(query::ParseFindArguments({"--part=4", "x"}, &r, &error));
  EXPECT_EQ(r.part, 4);
  EXPECT_FALSE(r.countOnly);
  // Parts 0 and 5 lie outside the accepted range, and 12 must not be read as its first digit.
  // Options alone are not enough, since at least one pattern is required.
  const std::vector<std::vector<std::string>> bad = {
      {},         {"--count"},          {"--in"},          {"--in", ""},   {"--in="},         {"--part", "5", "x"},
      {"--part"}, {"--part", "0", "x"}, {"--part=", "x"},  {"--frob", "x"}, {"x", "--part"}, {"--part", "12", "x"},
  };
  for (const auto& args : bad) {
    EXPECT_FALSE(query::ParseFindArguments(args, &r, &error)) << ::testing::PrintToString(args);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
