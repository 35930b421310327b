// The writer keeps verse text as written: punctuation as attachment tokens
// whose code carries the spacing, capitals as control tokens. Checked by
// rendering each verse from the library's token texts with the reference
// piece rules (tests/tools/piece_reference.h).
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/shared_data.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/piece_reference.h"
#include "tools/olbmake/database_writer.h"

namespace {

using testsupport::ReferencePieces;
using testsupport::TextToken;

// The reference renderer itself against the worked piece examples, so that
// the corpus checks below rest on the rules and not on the writer.
TEST(PieceReferenceTest, WorkedExamples) {
  struct Case {
    std::vector<TextToken> tokens;
    std::vector<std::string> pieces;
  };
  const std::uint16_t w = 300;  // any word token
  const Case cases[] = {
      {{{w, "And"}, {20, " x,"}, {w, "God"}}, {"And,", "God"}},
      {{{w, "In"}, {20, "  :"}, {w, "the"}}, {"In:", "the"}},
      {{{w, "well"}, {20, " +-"}, {w, "known"}}, {"well-known"}},
      {{{w, "see"}, {20, " -("}, {w, "note"}}, {"see", "(note"}},
      {{{3, ""}, {w, "a"}}, {"\r\n", "a"}},
      {{{w, "a"}, {3, ""}, {w, "b"}}, {"a", "\r\n", "b"}},
      {{{2, ""}, {w, "grace"}}, {"GRACE"}},
      {{{1, ""}, {w, "grace"}}, {"Grace"}},
      {{{1, ""}, {2, ""}, {w, "grace"}}, {"Grace"}},
      {{{w, "of"}, {1, ""}, {w, "grace"}}, {"of", "Grace"}},
      {{{w, "of"}, {1, ""}}, {"of", ""}},
      {{{w, "#lord"}}, {"LORD"}},
      {{{w, "#"}}, {"#"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReferencePieces(c.tokens, 5), c.pieces) << c.pieces.size();
  EXPECT_EQ(testsupport::ReferenceVerseText(cases[0].tokens, 5), " And, God");
}

// Writes one verse per text, opens the database and returns each verse's
// reference rendering; the token texts of verse 1 go to *texts.
std::vector<std::string> RenderedVerses(const std::vector<std::string>& lines, const dbwriter::Layout& layout,
                                        std::vector<std::string>* texts = nullptr) {
  testsupport::TempDir dir;
  dbwriter::DatabaseSpec spec = olbtest::SpecFromText(lines);
  dbwriter::WrittenDatabase written;
  EXPECT_TRUE(olbtest::OpenWritten(dir.Path(), spec, layout, &written));
  std::vector<std::string> rendered;
  for (std::size_t v = 1; v <= lines.size(); ++v) {
    rendered.push_back(testsupport::CurrentVerseText(static_cast<std::uint16_t>(v)));
    // The library's own assembly agrees with the reference rules.
    std::string library;
    olb::GetVerseText(library, static_cast<std::uint16_t>(v), 7, 1, 0);
    EXPECT_EQ(library, rendered.back()) << v;
  }
  if (texts != nullptr)
    for (const TextToken& t : testsupport::CurrentVerseTokens(1)) texts->push_back(t.text);
  olb::ResetDatabases();
  return rendered;
}

// Each spacing of a mark has its code; every text reads back as written.
TEST(AttachmentTest, SpacingTable) {
  struct Case {
    const char* text;
    std::vector<std::string> tokenTexts;  // TokenToText of each token of the verse
  };
  const Case cases[] = {
      {"world, that", {"world", "  ,", "that"}},
      {"king's", {"king", " +'", "s"}},
      {"sin--;", {"sin", " +-", " +-", "  ;"}},
      {"see (note", {"see", " -(", "note"}},
      {"destroy thyself ?", {"destroy", "thyself", " -?"}},
      {"a ? b", {"a", " -?", "  ", "b"}},
      {"a -- b", {"a", " --", "  -", "b"}},
      {"\xE2\x80\x9C" "Let it be,\xE2\x80\x9D and", {" -\xE2\x80\x9C", "", "let", "it", "be", " +,",
                                                     "  \xE2\x80\x9D", "and"}},
      {"12,000 men", {" -1", " +2", " +,", " +0", " +0", "  0", "men"}},
      {"THE KING OF THE JEWS", {"", "the", "", "king", "", "of", "", "the", "", "jews"}},
      {"the LORD's GOD", {"the", "LORD", " +'", "s", "GOD"}},
      {"EleloheIsrael", {"", "elelohe", " +", "", "israel"}},
      {"a | (b) c", {"a", "", " -(", "b", "  )", "c"}},
      {"? first", {" -?", "  ", "first"}},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.text);
  std::vector<std::string> rendered = RenderedVerses(lines, dbwriter::Layout());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string expected = " " + lines[i];
    if (lines[i] == std::string("a | (b) c")) expected = " a \r\n (b) c";
    EXPECT_EQ(rendered[i], expected) << lines[i];
    std::vector<std::string> texts;
    RenderedVerses({lines[i]}, dbwriter::Layout(), &texts);
    EXPECT_EQ(texts, cases[i].tokenTexts) << lines[i];
  }
  // A case-sensitive dictionary keeps the capitals in the words themselves.
  dbwriter::Layout sensitive;
  sensitive.caseSensitive = true;
  EXPECT_EQ(RenderedVerses(lines, sensitive), rendered);
}

// One token per mark and spacing: the 118 tokens from 10 to 127 hold 39
// marks in all three spacings and one more token; the next is refused with
// the reason.
TEST(AttachmentTest, RunsOutOfTokensWithAReason) {
  dbwriter::DatabaseSpec spec;
  for (unsigned m = 0; m < 40; ++m) {
    // U+00A1 and up, as UTF-8: C2 A1 ...
    unsigned cp = 0xA1 + m;
    std::string mark = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    std::string text = "a" + mark + "b " + mark + "c d" + mark;
    dbwriter::Verse verse;
    std::string error;
    bool parsed = dbwriter::ParseVerseText(text, spec, &verse, &error);
    EXPECT_EQ(parsed, m < 39) << m;
    if (!parsed) {
      EXPECT_NE(error.find("118 special tokens"), std::string::npos) << error;
    }
  }
  EXPECT_EQ(spec.specials.size(), 118u);
  EXPECT_EQ(spec.specials.rbegin()->first, 127);
}

TEST(AttachmentTest, RefusedTexts) {
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {std::string("a\0b", 3), "a NUL byte in the text"},
      {"a <70000> b", "<70000> is not a number from 0 to 65535"},
      {"a <123456> b", "is not a number"},
      {"a \xE2\x80\x80\x80\x80\x80\x80\x80\x80 b", "is longer than 7 bytes"},
  };
  for (const auto& c : cases) {
    dbwriter::DatabaseSpec spec;
    dbwriter::Verse verse;
    std::string error;
    EXPECT_FALSE(dbwriter::ParseVerseText(c.text, spec, &verse, &error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Random texts of words in any case, blanks and marks (ASCII and UTF-8)
// read back as written, in a folded and a case-sensitive dictionary.
TEST(AttachmentTest, RandomTextsReadBackAsWritten) {
  const std::vector<std::string> pieces = {"a", "b", "Z", "e", "Q", "LORD", "GOD", " ", " ", "  ", ",", ".", ";",
                                           ":", "'", "(", ")", "-", "?", "!", "0", "1", "\xE2\x80\x9C",
                                           "\xE2\x80\x9D", "\xE2\x80\x94"};
  std::mt19937 random(20261220);
  std::vector<std::string> lines;
  for (int i = 0; i < 400; ++i) {
    std::string line;
    std::size_t length = random() % 30;
    for (std::size_t k = 0; k < length; ++k) line += pieces[random() % pieces.size()];
    lines.push_back(line);
  }
  for (bool caseSensitive : {false, true}) {
    dbwriter::Layout layout;
    layout.caseSensitive = caseSensitive;
    std::vector<std::string> rendered = RenderedVerses(lines, layout);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = testsupport::SingleBlanks(lines[i]);
      while (!line.empty() && line.front() == ' ') line.erase(0, 1);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      EXPECT_EQ(rendered[i], line.empty() ? "" : " " + line) << "[" << lines[i] << "]";
    }
  }
}

// Both corpora: every verse reads back as its line with runs of blanks as
// one, in the default layout and with the fixed dictionary index.
// One case per corpus and size of the cross-reference index entries, so
// that the four whole-Bible passes run side by side.
struct CorpusLayout {
  const char* file;
  std::size_t specials;  // punctuation tokens the corpus needs
  int xrefndx;
};

void PrintTo(const CorpusLayout& corpus, std::ostream* out) {
  *out << corpus.file << " xrefndx " << corpus.xrefndx;
}

std::string CorpusLayoutName(const testing::TestParamInfo<CorpusLayout>& corpus) {
  std::string name = corpus.param.file;
  name = name.substr(0, name.find('.'));
  return name + "_xrefndx" + std::to_string(corpus.param.xrefndx);
}

class AttachmentCorpusTest : public testing::TestWithParam<CorpusLayout> {};

TEST_P(AttachmentCorpusTest, CorporaReadBackAsWritten) {
  VP_REQUIRE_SHARED_DATA(data);
  const CorpusLayout corpus = GetParam();
  dbwriter::DatabaseSpec spec;
  std::string error;
  ASSERT_TRUE(dbwriter::ReadVerseTsv(data + "/" + corpus.file, spec, &error)) << error;
  EXPECT_EQ(spec.specials.size(), corpus.specials);
  std::string tsv = testsupport::ReadFile(data + "/" + corpus.file);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < tsv.size();) {
    std::size_t end = tsv.find('\n', at);
    std::string line = tsv.substr(at, end - at);
    for (int field = 0; field < 3; ++field) line.erase(0, line.find('\t') + 1);
    lines.push_back(testsupport::SingleBlanks(line));
    at = end == std::string::npos ? tsv.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), spec.verses.size());
  dbwriter::Layout layout;
  layout.xrefndxEntrySize = corpus.xrefndx;
  testsupport::TempDir dir;
  dbwriter::WrittenDatabase written;
  ASSERT_TRUE(olbtest::OpenWritten(dir.Path(), spec, layout, &written));
  EXPECT_EQ(olb::currentDatabase->secondSectionStart(), 23146);
  std::size_t wrong = 0;
  for (std::size_t v = 1; v <= lines.size(); ++v) {
    std::string text = testsupport::CurrentVerseText(static_cast<std::uint16_t>(v));
    std::string library;
    olb::GetVerseText(library, static_cast<std::uint16_t>(v), 7, 1, 0);
    std::string expected = lines[v - 1].empty() ? "" : " " + lines[v - 1];
    if (library != expected && ++wrong <= 3) ADD_FAILURE() << v << " (library): " << library;
    if (text != expected && ++wrong <= 3) ADD_FAILURE() << v << ": " << text << "\n" << lines[v - 1];
  }
  EXPECT_EQ(wrong, 0u);
  olb::ResetDatabases();
}

INSTANTIATE_TEST_SUITE_P(CorpusByLayout, AttachmentCorpusTest,
                         testing::Values(CorpusLayout{"kjv.tsv", 20, 102}, CorpusLayout{"kjv.tsv", 20, 7},
                                         CorpusLayout{"web.tsv", 64, 102}, CorpusLayout{"web.tsv", 64, 7}),
                         CorpusLayoutName);

}  // namespace
