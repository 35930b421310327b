// olbmake then olbquery, as a user runs them, on the real corpora: TSVs read
// by reference give every verse the text of its reference, however the
// lines were changed, and the WEB, whose versification numbers two verses
// past the canon, becomes a database of the canon's 31102 verses.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ProgramPath;
using testsupport::ProgramResult;
using testsupport::RunProgram;
using testsupport::TempDir;

struct TsvLine {
  std::string book, chapter, verse, text;
  std::string Key() const { return book + "\t" + chapter + "\t" + verse; }
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TsvLine SplitFields(const std::string& line) {
  TsvLine t;
  std::size_t a = line.find('\t');
  std::size_t b = line.find('\t', a + 1);
  std::size_t c = line.find('\t', b + 1);
  if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return t;
  t.book = line.substr(0, a);
  t.chapter = line.substr(a + 1, b - a - 1);
  t.verse = line.substr(b + 1, c - b - 1);
  t.text = line.substr(c + 1);
  return t;
}

std::vector<TsvLine> ReadTsv(const std::string& path) {
  std::vector<TsvLine> lines;
  for (const std::string& line : SplitLines(testsupport::ReadFile(path))) lines.push_back(SplitFields(line));
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string tsv;
  for (const std::string& line : lines) tsv += line + "\n";
  return tsv;
}

// A text as the database gives it back: runs of blanks as one, none at the
// ends.
std::string OneBlank(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Strong's tags (" {H0430}") as the number tokens they become (" <430>").
std::string TagsAsNumbers(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t close = text.find('}', i);
    bool tag = text[i] == '{' && i + 2 < text.size() && (text[i + 1] == 'H' || text[i + 1] == 'G') &&
               close != std::string::npos;
    if (!tag) {
      out += text[i];
      continue;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += " <" + std::to_string(std::stol(text.substr(i + 2, close - i - 2))) + ">";
    i = close;
  }
  return out;
}

ProgramResult Olbmake(const std::vector<std::string>& args) { return RunProgram(ProgramPath("olbmake"), args); }
ProgramResult Query(const std::vector<std::string>& args) { return RunProgram(ProgramPath("olbquery"), args); }

class CorporaOlbmakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = testsupport::SharedDataDir();
    if (data_.empty()) GTEST_SKIP() << "real corpora not found (set VP_SHARED_DATA or place shared/data beside the "
                                       "project); skipping";
    kjvLines_ = SplitLines(testsupport::ReadFile(data_ + "/kjv.tsv"));
    ASSERT_EQ(kjvLines_.size(), 31102u);
  }

  // olbmake on the lines (in dir/name.tsv) into dir/name; the run's result.
  ProgramResult Make(const std::string& name, const std::vector<std::string>& lines) {
    testsupport::WriteFile(dir_ / (name + ".tsv"), Joined(lines));
    testsupport::MakeDirectories(dir_ / name);
    return Olbmake({dir_ / (name + ".tsv"), dir_ / name});
  }

  std::string data_;
  std::vector<std::string> kjvLines_;
  TempDir dir_;
};

// The KJV with John 3:16 left out, lines shuffled, a header: every other
// verse keeps its reference, and the database is the ordered KJV's.
TEST_F(CorporaOlbmakeTest, ChangedKjvLinesKeepEveryReference) {
  const std::size_t john3v16 = 26137;  // its line in kjv.tsv
  ASSERT_EQ(kjvLines_[john3v16 - 1].rfind("John\t3\t16\t", 0), 0u);
  ProgramResult ordered = Make("ordered", kjvLines_);
  ASSERT_EQ(ordered.exitCode, 0) << ordered.errors;
  EXPECT_EQ(ordered.errors, "");
  ProgramResult orderedExport = Query({dir_ / "ordered", "export"});
  ASSERT_EQ(orderedExport.exitCode, 0) << orderedExport.errors;

  std::vector<std::string> changed = kjvLines_;
  changed.erase(changed.begin() + john3v16 - 1);
  for (std::size_t i = 0; i < changed.size(); ++i) std::swap(changed[i], changed[(i * 7919 + 13) % changed.size()]);
  changed.insert(changed.begin(), "book\tchapter\tverse\ttext");
  ProgramResult made = Make("changed", changed);
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  EXPECT_EQ(made.output.rfind("olbmake: wrote 31102 verses", 0), 0u) << made.output;
  EXPECT_EQ(made.errors,
            "olbmake: " + dir_ / "changed.tsv" +
                ":1: skipped a header line (its chapter and verse fields, 'chapter' and 'verse', are not numbers)\n"
                "olbmake: 1 verse of the canon has no text: John 3:16\n");

  ProgramResult left = Query({dir_ / "changed", "text", "John 3:16"});
  EXPECT_EQ(left.exitCode, 0) << left.errors;
  EXPECT_EQ(left.output, "\n");
  ProgramResult next = Query({dir_ / "changed", "text", "Jn 3:17"});
  EXPECT_EQ(next.output, " " + OneBlank(SplitFields(kjvLines_[john3v16]).text) + "\n");

  // Apart from the verse left out, the export is the ordered database's.
  std::vector<std::string> want = SplitLines(orderedExport.output);
  want[john3v16 - 1] = "John\t3\t16\t";
  ProgramResult changedExport = Query({dir_ / "changed", "export"});
  std::vector<std::string> got = SplitLines(changedExport.output);
  ASSERT_EQ(got.size(), want.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i] && ++wrong <= 3)
      ADD_FAILURE() << "verse " << i + 1 << "\n got " << got[i] << "\nwant " << want[i];
  }
  EXPECT_EQ(wrong, 0u);
}

// A repeated verse or a reference past the canon stops olbmake before it
// writes anything.
TEST_F(CorporaOlbmakeTest, ARepeatedVerseOrJohn3v99WritesNothing) {
  std::vector<std::string> repeated = kjvLines_;
  repeated.insert(repeated.begin() + 26137, kjvLines_[26136]);
  std::vector<std::string> past = kjvLines_;
  past.push_back("John\t3\t99\tA verse the canon does not have.");
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string error;
  };
  const Case cases[] = {
      {"repeated", repeated, ":26138: John 3:16 is given twice (first on line 26137)\n"},
      {"past", past, ":31103: John 3:99 is not a verse of the canon (John 3 has 36 verses)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramResult made = Make(c.name, c.lines);
    EXPECT_EQ(made.exitCode, 1);
    EXPECT_EQ(made.output, "");
    EXPECT_EQ(made.errors, "olbmake: " + dir_ / (std::string(c.name) + ".tsv") + c.error);
    EXPECT_EQ(platform::ListDirectory(dir_ / c.name), std::vector<std::string>{});
  }
}

// The WEB as the canon numbers it, found from the files alone: a WEB line
// whose reference the KJV has not goes after the verse before it.
struct WebTruth {
  std::vector<TsvLine> kjv;
  std::map<std::string, std::size_t> kjvLineOf;
  std::vector<std::string> text;     // of each KJV verse, in the WEB
  std::vector<std::string> numbers;  // the same with the Strong's tags as number tokens
  std::size_t joined = 0;
};

WebTruth FindWebTruth(const std::string& data, const std::vector<std::string>& kjvLines) {
  std::vector<TsvLine> web = ReadTsv(data + "/web.tsv");
  std::vector<TsvLine> strongs = ReadTsv(data + "/web-strongs.tsv");
  EXPECT_EQ(web.size(), 31104u);
  EXPECT_EQ(strongs.size(), web.size());
  WebTruth truth;
  for (const std::string& line : kjvLines) {
    truth.kjv.push_back(SplitFields(line));
    truth.kjvLineOf[truth.kjv.back().Key()] = truth.kjv.size() - 1;
  }
  truth.text.resize(truth.kjv.size());
  truth.numbers.resize(truth.kjv.size());
  for (std::size_t i = 0; i < web.size() && i < strongs.size(); ++i) {
    auto at = truth.kjvLineOf.find(web[i].Key());
    std::size_t verse = at != truth.kjvLineOf.end() ? at->second : truth.kjvLineOf.at(web[i - 1].Key());
    truth.joined += at == truth.kjvLineOf.end() ? 1u : 0u;
    truth.text[verse] = OneBlank(truth.text[verse] + " " + web[i].text);
    truth.numbers[verse] = OneBlank(truth.numbers[verse] + " " + TagsAsNumbers(strongs[i].text));
  }
  return truth;
}

// Every verse's reference and text through export.
void ExpectExportIsTheTruth(const std::string& db, const WebTruth& truth) {
  ProgramResult exported = Query({db, "export"});
  ASSERT_EQ(exported.exitCode, 0) << exported.errors;
  std::vector<std::string> lines = SplitLines(exported.output);
  ASSERT_EQ(lines.size(), truth.kjv.size());
  std::size_t wrong = 0;
  for (std::size_t v = 0; v < truth.kjv.size(); ++v) {
    std::string want = truth.kjv[v].Key() + "\t" + truth.text[v];
    if (lines[v] != want && ++wrong <= 3)
      ADD_FAILURE() << "verse " << v + 1 << "\n got " << lines[v] << "\nwant " << want;
  }
  EXPECT_EQ(wrong, 0u);
}

// References given as a user types them, with the KJV's line of that verse.
struct Ask {
  const char* reference;
  const char* key;
};
const Ask kAsks[] = {{"Gen 1:1", "Genesis\t1\t1"},
                     {"John 3:16", "John\t3\t16"},
                     {"3 John 1:14", "3 John\t1\t14"},
                     {"rev 12:17", "Revelation\t12\t17"},
                     {"Revelation 22:21", "Revelation\t22\t21"}};

// The WEB: its 3 John 1:15 and Revelation 12:18 are joined to the verses
// before them, and every reference of the KJV's lines reads the WEB's text
// of that verse. The WEB with its Strong's numbers is a case of its own
// (below), so that ctest runs the two side by side.
TEST_F(CorporaOlbmakeTest, TheWebHasTheCanonsVersesAndReferences) {
  WebTruth truth = FindWebTruth(data_, kjvLines_);
  EXPECT_EQ(truth.joined, 2u);
  testsupport::MakeDirectories(dir_ / "WEB");
  ProgramResult made = Olbmake({data_ + "/web.tsv", dir_ / "WEB"});
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  EXPECT_EQ(made.output.rfind("olbmake: wrote 31102 verses", 0), 0u) << made.output;
  EXPECT_EQ(made.errors,
            "olbmake: " + data_ + "/web.tsv:30674: 3 John 1:15 is past the 14 verses of 3 John 1 in the canon: "
            "joined to 3 John 1:14\n"
            "olbmake: " + data_ + "/web.tsv:30911: Revelation 12:18 is past the 17 verses of Revelation 12 in the "
            "canon: joined to Revelation 12:17\n");
  ExpectExportIsTheTruth(dir_ / "WEB", truth);
  for (const Ask& ask : kAsks) {
    SCOPED_TRACE(ask.reference);
    ProgramResult text = Query({dir_ / "WEB", "text", ask.reference});
    EXPECT_EQ(text.output, " " + truth.text[truth.kjvLineOf.at(ask.key)] + "\n");
  }
}

// web-strongs.tsv by olbmake --numbers: the same verses and text, and the
// numbers where they stood.
TEST_F(CorporaOlbmakeTest, TheWebWithStrongsNumbersHasTheCanonsVersesAndItsNumbers) {
  WebTruth truth = FindWebTruth(data_, kjvLines_);
  EXPECT_EQ(truth.joined, 2u);
  testsupport::MakeDirectories(dir_ / "STRONGS");
  ProgramResult made = Olbmake({"--numbers", data_ + "/web-strongs.tsv", dir_ / "STRONGS"});
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  ExpectExportIsTheTruth(dir_ / "STRONGS", truth);
  for (const Ask& ask : kAsks) {
    SCOPED_TRACE(ask.reference);
    ProgramResult numbers = Query({dir_ / "STRONGS", "text", ask.reference, "7", "1"});
    EXPECT_EQ(numbers.output, " " + truth.numbers[truth.kjvLineOf.at(ask.key)] + "\n");
    EXPECT_NE(numbers.output.find(" <"), std::string::npos);
  }
}

}  // namespace
