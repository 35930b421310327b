// A whole database directory cut from the input (with, when the input has
// them, SCHOLAR.WDS/.XRF and the CXREF files beside it), opened and read
// through every reading operation of the library: every dictionary entry
// with its verse list and text, lookups by spelling, special and number
// tokens, every verse filtered with several part flags, the verse lists of
// the numbers; then the search operations: word maps, word search, cross
// references, numbers' maps, verse text and its pieces, verse runs.
// Everything read is written down; the same walk with the index caches
// loaded must write down the same. Checked on the way:
//   - an open that fails leaves no database and no file open;
//   - an open that succeeds leaves the main files closed until selected,
//     and selecting opens the five or six main files, closing those of the
//     database that was current;
//   - wordText is NUL-terminated within its 32 bytes after every read;
//   - a verse list holds at most 32000 numbers or is marked 0xFFFF;
//   - a filtered token list is no longer than the verse's bytes;
//   - a word's map marks only verses of the word's list, and a verse run's
//     lengths stay within its bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/database_input.h"
#include "fuzz/fuzz_support.h"
#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"

namespace {

using fuzzsupport::Check;

// Verse-list numbers, and verse bytes, read in one walk before it stops.
constexpr std::size_t kBudget = 1 << 14;

// What one walk read, as text.
class Transcript {
 public:
  void Add(const char* what, long value) {
    text_ += what;
    text_ += '=';
    text_ += std::to_string(value);
    text_ += ' ';
  }
  void AddWord() {
    const char* word = olb::currentDatabase->wordText;
    Check(std::memchr(word, '\0', olb::kWordTextSize) != nullptr, "wordText is not NUL-terminated");
    text_ += '"';
    text_ += word;
    text_ += "\" ";
  }
  void AddList(const std::uint16_t* list) {
    Check(list[0] <= olb::kVerseListCapacity || list[0] == olb::kListDidNotFit,
          "verse list count " + std::to_string(list[0]) + " beyond 32000");
    Add("n", list[0]);
    if (list[0] == olb::kListDidNotFit) return;
    for (std::uint16_t i = 1; i <= list[0]; ++i) Add("v", list[i]);
  }
  void AddTokens(const std::uint16_t* tokens, std::size_t bytes) {
    Check(tokens[0] <= bytes, "token list of " + std::to_string(tokens[0]) + " from " + std::to_string(bytes) + " bytes");
    Add("t", tokens[0]);
    for (std::uint16_t i = 1; i <= tokens[0]; ++i) Add("", tokens[i]);
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

void ReadEntries(Transcript& out, std::vector<std::uint16_t>& list) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  unsigned entries = db->dictionarySize + 20u;
  if (entries > 400) entries = 400;
  // Damaged lengths make lists of thousands of numbers: a budget keeps a
  // run short (the same for both walks, which read the same).
  std::size_t numbers = 0;
  for (unsigned e = 0; e < entries && numbers < kBudget; ++e) {
    olb::ReadWord(static_cast<std::uint16_t>(e));
    out.AddWord();
    out.Add("len", db->spellingLength);
    out.Add("tok", static_cast<long>(db->tokensOffset));
    out.Add("xo", static_cast<long>(db->xrefOffset));
    out.Add("xl", db->xrefLength);
    olb::ReadVerseList(olb::kXrefSlot, db->xrefLength, list.data(), db->xrefOffset);
    out.AddList(list.data());
    numbers += list[0];
    olb::TokenToText(static_cast<std::uint16_t>(e + olb::kFirstWordToken));
    out.AddWord();
  }
  for (unsigned e : {65535u, 65278u, 32768u}) {
    olb::ReadWord(static_cast<std::uint16_t>(e));
    out.AddWord();
  }
  std::uint8_t found = 0;
  for (const char* spelling : {"the", "zuz", "God", "LORD", "", "a", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"}) {
    out.Add("find", olb::FindWord(spelling, &found));
    out.Add("found", found);
    out.AddWord();
  }
  for (unsigned t = 0; t < 260; ++t) {
    olb::TokenToText(static_cast<std::uint16_t>(t));
    out.AddWord();
  }
  const unsigned first = db->firstNumberToken();
  for (unsigned t : {first - 1, first, first + 1, first + 32767, first + 32768, 65535u}) {
    olb::TokenToText(static_cast<std::uint16_t>(t));
    out.AddWord();
  }
}

void ReadVerses(Transcript& out, std::vector<std::uint16_t>& list) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  unsigned verses = db->lastVerse() + 8u;
  if (verses > 120) verses = 120;
  std::vector<std::uint16_t> tokens;
  std::vector<unsigned char> bytes;
  olb::SetTextFilter(7, 0);
  std::size_t read = 0;
  for (unsigned v = 0; v < verses && read < kBudget; ++v) {
    auto verse = static_cast<std::uint16_t>(v);
    std::size_t length = olb::ReadVerseBytes(verse, bytes);
    read += length;
    out.Add("bytes", static_cast<long>(length));
    struct Filter {
      std::uint16_t parts;
      std::uint8_t flags, mode, numbers;
    };
    // Parts, alternation and phase settings, numbers kept or not; the
    // settings differ from verse to verse.
    const Filter filters[] = {{7, 7, 0, 1}, {1, 7, 0, 0}, {2, 0, 3, 1}, {4, 5, 1, 0}, {6, 2, 2, 2}};
    for (Filter f : {filters[0], filters[1 + v % 4]}) {
      olb::ReadFilteredVerse(verse, tokens, f.parts, f.flags, f.mode, f.numbers);
      Check(!tokens.empty(), "filtered verse without a count");
      out.AddTokens(tokens.data(), length);
    }
    // The filter continued from verse to verse, in place over the bytes.
    std::vector<std::uint16_t> inPlace(length + 1);
    if (length > 0) std::memcpy(inPlace.data(), bytes.data(), length);
    olb::FilterVerseTokens(inPlace.data(), length, static_cast<std::uint16_t>(v & 7), static_cast<std::uint8_t>(v & 1));
    out.AddTokens(inPlace.data(), length);
    std::uint32_t offset = 0;
    out.Add("item", olb::LocateItem(verse, olb::kTextndxSlot, &offset));
    out.Add("at", static_cast<long>(offset));
    if (db->hasXrefndxs) {
      std::uint16_t n = olb::LocateItem(verse, olb::kXrefndxsSlot, &offset);
      olb::ReadVerseList(olb::kXrefSlot, n, list.data(), offset);
      out.AddList(list.data());
    }
  }
}

// A bitmap as its count of verses and a hash of its bytes (FNV-1a).
void AddBitmap(Transcript& out, const olb::VerseBitmap& bitmap) {
  std::uint64_t hash = 14695981039346656037u;
  long verses = 0;
  for (unsigned char byte : bitmap) {
    hash = (hash ^ byte) * 1099511628211u;
    for (unsigned bit = 0; bit < 8; ++bit) verses += (byte >> bit) & 1u;
  }
  out.Add("marked", verses);
  out.Add("hash", static_cast<long>(hash & 0x7FFFFFFFFFFFFFFF));
}

// The forms that decode much of the dictionary at once give what the plain
// ones give: entries through ReadWords, and the texts of the first verses
// (read as Search reads them) from the texts LoadWordTexts holds.
void CheckFastForms(const std::vector<std::string>& verseTexts) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  std::vector<olb::DictionaryWord> words;
  olb::ReadWords(0, 70, words);
  for (std::uint16_t e = 0; e < words.size(); ++e) {
    olb::ReadWord(e);
    const olb::DictionaryWord& w = words[e];
    Check(std::memcmp(w.wordText, db->wordText, olb::kWordTextSize) == 0 && w.spellingLength == db->spellingLength &&
              w.tokensOffset == db->tokensOffset && w.xrefOffset == db->xrefOffset && w.xrefLength == db->xrefLength,
          "ReadWords and ReadWord disagree");
  }
  // Forming the texts reads the whole dictionary: only on small ones.
  if (db->dictionarySize > 4096) return;
  Check(olb::LoadWordTexts() == 1, "LoadWordTexts refused");
  for (unsigned v = 0; v < verseTexts.size(); ++v) {
    std::string text;
    olb::GetVerseText(text, static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(1 + v % 7),
                      static_cast<std::uint8_t>(v & 1), 7);
    Check(text == verseTexts[v], "the held word texts change a verse's text");
  }
  olb::ReleaseWordTexts();
}

// The search operations: word maps and word search over the supplemental
// files, cross references, numbers' maps, verse text and its pieces, verse
// runs and the database's details.
void Search(Transcript& out) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  std::uint16_t first = 0, last = 0, tokenOffset = 0;
  olb::AlphabeticWordRange(first, last, tokenOffset);
  out.Add("range", first);
  out.Add("to", last);
  olb::VerseBitmap bitmap{}, work{};
  std::vector<std::uint16_t> list;
  std::size_t numbers = 0;
  // Each map opens the supplemental files: a few words, a few parts each.
  for (unsigned e = first; e <= last && e < first + 4u && numbers < kBudget; ++e) {
    std::string text;
    olb::WordSpelling(static_cast<std::uint16_t>(e), text);
    out.Add(text.c_str(), 0);
    std::uint16_t count = 0;
    out.Add("verses", olb::ReadWordVerses(count, list));
    Check(count <= olb::kVerseListCapacity && list.size() > count, "a word's verses beyond 32000 or the list");
    numbers += count;
    olb::VerseBitmap listed{};
    for (std::uint16_t j = 1; j <= count; ++j) olb::MarkVerse(listed, list[j]);
    for (unsigned part : {1u + e % 4u, e % 6u}) {
      olb::WordVerseMap(static_cast<std::uint16_t>(e + tokenOffset), bitmap, static_cast<std::uint16_t>(part));
      for (std::size_t i = 0; i < bitmap.size(); ++i)
        Check((bitmap[i] & ~listed[i]) == 0, "a word map marks a verse outside the word's list");
      AddBitmap(out, bitmap);
    }
  }
  // Each search reads every word's list and map: only on small dictionaries.
  if (db->dictionarySize <= 64) {
    for (const char* pattern : {"E", "THE"}) {
      olb::ClearVerseBitmap(bitmap);
      olb::SearchWords(pattern, static_cast<std::uint16_t>(std::strlen(pattern) % 4), bitmap, work,
                       static_cast<std::uint16_t>(1 + std::strlen(pattern) % 4));
      AddBitmap(out, bitmap);
    }
  }
  const unsigned verses = std::min(db->lastVerse() + 2u, 16u);
  std::vector<std::string> verseTexts;
  for (unsigned v = 0; v < verses; ++v) {
    auto verse = static_cast<std::uint16_t>(v);
    olb::ClearVerseBitmap(bitmap);
    out.Add("cx", olb::CrossReferenceMap(verse, bitmap));
    AddBitmap(out, bitmap);
    olb::NumberVerseMap(verse, bitmap, static_cast<std::uint8_t>(v & 1));
    AddBitmap(out, bitmap);
    std::string text;
    olb::GetVerseText(text, verse, static_cast<std::uint16_t>(1 + v % 7), static_cast<std::uint8_t>(v & 1), 7);
    out.Add(text.substr(0, 200).c_str(), static_cast<long>(text.size()));
    verseTexts.push_back(text);
  }
  CheckFastForms(verseTexts);
  std::vector<std::uint16_t> tokens;
  olb::ReadFilteredVerse(1, tokens, 7, 7, 0, 1);
  std::uint16_t position = 1;
  for (int piece = 0; piece < 64 && position <= tokens[0]; ++piece) {
    const std::uint16_t before = position;
    out.Add(olb::NextTextPiece(position, tokens).substr(0, 100).c_str(), position);
    Check(position > before, "NextTextPiece did not move on");
  }
  std::vector<unsigned char> run;
  std::vector<std::uint16_t> lengths;
  olb::ReadVerseRun(run, lengths, 1, static_cast<std::uint16_t>(std::min(db->lastVerse() + 2u, 8u)));
  std::size_t sum = 0;
  for (std::uint16_t length : lengths) sum += length;
  Check(sum <= run.size(), "a verse run's lengths go beyond its bytes");
  out.Add("run", static_cast<long>(run.size()));
  std::string a, b, c, directory;
  olb::DatabaseIdParts(0, a, b, c);
  olb::DatabaseDirectory(0, directory);
  out.Add((a + "-" + b + "-" + c).c_str(), static_cast<long>(directory.size()));
}

std::string ReadEverything() {
  Transcript out;
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  ReadEntries(out, list);
  ReadVerses(out, list);
  Search(out);
  return out.Text();
}

// The same directory opened a second time, and the two selected in turn
// with file switching: only the current database's main files are open, and
// both read alike.
void SwitchDatabases(const std::string& dir, int mainFiles, int descriptors) {
  olb::ReadWord(0);
  const std::string first = olb::currentDatabase->wordText;
  Check(olb::OpenDatabase(dir) == 1, "a database that opened once did not open again");
  Check(olb::CurrentDatabaseNumber() == 1, "the second database is not current");
  // Opening made it current without switching files: database 0 is made
  // current again first, so that the switch closes its files.
  olb::SelectDatabase(0, 0);
  olb::SelectDatabase(1, 1);
  Check(!olb::databaseTable[0]->filesOpen && olb::databaseTable[1]->filesOpen, "switching left both open");
  Check(fuzzsupport::OpenDescriptors() - descriptors == mainFiles, "switching changed the files open");
  olb::ReadWord(0);
  Check(first == olb::currentDatabase->wordText, "the second database reads another first word");
  olb::SelectDatabase(0, 1);
  Check(olb::databaseTable[0]->filesOpen && !olb::databaseTable[1]->filesOpen, "switching back left both open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = fuzzsupport::WriteDatabaseInput(data, size, "db");
  olb::ResetDatabases();
  const int descriptors = fuzzsupport::OpenDescriptors();
  if (olb::OpenDatabase(dir) != 1) {
    Check(olb::openDatabaseCount == 0 && olb::databaseTable[0] == nullptr, "a failed open left a database");
    Check(fuzzsupport::OpenDescriptors() == descriptors, "a failed open left a file open");
    return 0;
  }
  Check(olb::openDatabaseCount == 1, "one open, one database");
  Check(fuzzsupport::OpenDescriptors() == descriptors && !olb::currentDatabase->filesOpen,
        "files left open after the open");
  olb::SelectDatabase(0, 1);
  Check(olb::currentDatabase->filesOpen == 1, "files not open after the selection");
  const int mainFiles = fuzzsupport::OpenDescriptors() - descriptors;
  Check(mainFiles == 5 + olb::currentDatabase->hasXrefndxs, "other than the main files open");
  const std::string uncached = ReadEverything();
  olb::LoadIndexCaches(1);
  olb::LoadFileCache(olb::kTextndxSlot, olb::textndxSizes[0]);
  const std::string cached = ReadEverything();
  olb::LoadIndexCaches(0);
  if (cached != uncached) {
    std::size_t at = 0;
    while (at < cached.size() && at < uncached.size() && cached[at] == uncached[at]) ++at;
    Check(false, "cached and uncached reads differ at " + std::to_string(at) + ": ..." +
                     uncached.substr(at > 40 ? at - 40 : 0, 80) + "... against ..." +
                     cached.substr(at > 40 ? at - 40 : 0, 80) + "...");
  }
  SwitchDatabases(dir, mainFiles, descriptors);
  olb::ResetDatabases();
  Check(fuzzsupport::OpenDescriptors() == descriptors, "files left open after the reset");
  return 0;
}
