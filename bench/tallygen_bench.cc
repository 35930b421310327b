// Times the word-index build on two databases written by the database
// writer: (a) the KJV from kjv.tsv and (b) a synthetic text of 31102 verses
// of about 300 tokens each, cut from the KJV's running text. For each it
// prints the shipped build (the whole program, run in this process), the
// reference build that filters every verse of every word's list in turn,
// and a floor that only reads and decodes every verse once, with the
// ratios. Exit status 1 when a build's files differ from the reference's.
//
//   tallygen_bench [kjv.tsv] [--no-literal]
//   (default: ../shared/data/kjv.tsv; --no-literal skips the slow reference)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/wordindex/literal_build.h"
#include "tools/olbmake/database_writer.h"
#include "wordindex/tallygen.h"

namespace {

class NullConsole : public platform::Console {
 public:
  bool Write(const std::string&) override { return true; }
  void Flush() override {}
  int ReadKey() override { return platform::kEndOfInput; }
  bool IsTerminal() const override { return false; }
};

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opens the database, then reads and decodes every verse once, holding the
// TEXTNDX.DAT cache and reading TEXT.DAT whole as the build does: a floor
// that read the verses one by one would hide the cost of those reads.
void Floor(const std::string& dir, std::size_t verses) {
  olb::ResetDatabases();
  if (!olb::OpenDatabase(dir)) return;
  olb::SelectDatabase(0, 1);
  olb::LoadFileCache(olb::kTextndxSlot, olb::textndxSizes[0]);
  olb::LoadWholeFileCache(olb::kTextSlot);
  olb::SetTextFilter(7, 0);
  std::vector<unsigned char> bytes;
  std::vector<std::uint16_t> list;
  for (std::size_t v = 1; v <= verses; ++v) {
    olb::ReadVerseBytes(static_cast<std::uint16_t>(v), bytes);
    list.resize(bytes.size() + 1);
    olb::FilterTokenBytes(bytes.data(), bytes.size(), 7, 0, list.data());
  }
  olb::ResetDatabases();
}

bool Shipped(const std::string& dir, const std::string& name) {
  platform::DeleteFile(platform::JoinPath(dir, name + ".WDS"));
  platform::DeleteFile(platform::JoinPath(dir, name + ".XRF"));
  NullConsole console;
  return wordindex::RunTallygen({dir}, console) == wordindex::kExitComplete;
}

bool runLiteral = true;
bool allIdentical = true;  // every build gave the reference's files

void Measure(const char* title, const std::string& dir, const std::string& name, std::size_t verses,
             std::size_t pairs) {
  // Taken in turns, best of seven each, so that the load of a shared
  // machine weighs on both alike.
  double shipped = 1e30, floor = 1e30;
  for (int i = 0; i < 7; ++i) {
    shipped = std::min(shipped, Seconds([&] {
      if (!Shipped(dir, name)) std::printf("  the shipped build failed\n");
    }));
    floor = std::min(floor, Seconds([&] { Floor(dir, verses); }));
  }
  std::string builtWds = testsupport::ReadFile(platform::JoinPath(dir, name + ".WDS"));
  std::string builtXrf = testsupport::ReadFile(platform::JoinPath(dir, name + ".XRF"));
  std::string wds, xrf;
  double literal = 0;
  if (runLiteral) {
    literal = Seconds([&] { wordindex_test::LiteralBuildOf(dir, wds, xrf); });
  } else {
    wds = builtWds;
    xrf = builtXrf;
  }
  std::printf("%s: %zu verses, %zu (word, verse) pairs\n", title, verses, pairs);
  std::printf("  shipped build   %9.1f ms\n", shipped * 1e3);
  std::printf("  literal loop    %9.1f ms\n", literal * 1e3);
  std::printf("  floor           %9.1f ms   (read and decode every verse once)\n", floor * 1e3);
  const bool identical = wds == builtWds && xrf == builtXrf;
  allIdentical &= identical;
  std::printf("  literal / shipped = %.1f   shipped / floor = %.2f   files %s\n\n", literal / shipped, shipped / floor,
              identical ? "identical" : "DIFFER");
}

std::size_t Pairs(const dbwriter::WrittenDatabase& written) {
  std::size_t pairs = 0;
  for (const auto& entry : written.dictionary) pairs += entry.verses.size();
  return pairs;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tsv = std::string(VP_SOURCE_DIR) + "/../shared/data/kjv.tsv";
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-literal") {
      runLiteral = false;
    } else {
      tsv = argv[i];
    }
  }
  dbwriter::DatabaseSpec kjv;
  std::string error;
  if (!dbwriter::ReadVerseTsv(tsv, kjv, &error)) {
    std::fprintf(stderr, "tallygen_bench: %s\n", error.c_str());
    return 1;
  }
  testsupport::TempDir tmp;

  // (a) the KJV as it stands.
  std::string kjvDir = tmp / "KJV";
  testsupport::MakeDirectories(kjvDir);
  dbwriter::WrittenDatabase written;
  if (!dbwriter::WriteDatabase(kjvDir, kjv, dbwriter::Layout(), &written, &error)) {
    std::fprintf(stderr, "tallygen_bench: %s\n", error.c_str());
    return 1;
  }
  Measure("(a) KJV", kjvDir, "KJV", written.verseTokens.size(), Pairs(written));

  // (b) 31102 verses of 250 words each, cut from the KJV's running text
  // (each pass through it starts a little further on), with a part
  // separator after every hundred words; with the capital tokens of the
  // folded dictionary that is about 280 tokens a verse, as much as the
  // three-byte offsets of TEXTNDX.DAT let TEXT.DAT hold.
  std::vector<dbwriter::VerseItem> stream;
  for (const auto& verse : kjv.verses)
    for (const auto& item : verse)
      if (item.kind == dbwriter::VerseItem::kWord) stream.push_back(item);
  dbwriter::DatabaseSpec synthetic;
  synthetic.specials = kjv.specials;
  std::size_t at = 0;
  for (std::size_t v = 0; v < 31102; ++v) {
    dbwriter::Verse verse;
    for (int i = 0; i < 250; ++i) {
      if (i == 100 || i == 200) verse.push_back(dbwriter::Special(dbwriter::kSeparatorToken));
      verse.push_back(stream[at]);
      if (++at == stream.size()) at = v % 97;
    }
    synthetic.verses.push_back(verse);
  }
  std::string longDir = tmp / "LONG";
  testsupport::MakeDirectories(longDir);
  if (!dbwriter::WriteDatabase(longDir, synthetic, dbwriter::Layout(), &written, &error)) {
    std::fprintf(stderr, "tallygen_bench: %s\n", error.c_str());
    return 1;
  }
  std::size_t tokens = 0;
  for (const auto& verse : written.verseTokens) tokens += verse.size();
  std::string title = "(b) 31102 long verses, " + std::to_string(tokens / written.verseTokens.size()) + " tokens each";
  Measure(title.c_str(), longDir, "LONG", written.verseTokens.size(), Pairs(written));
  return allIdentical ? 0 : 1;
}
