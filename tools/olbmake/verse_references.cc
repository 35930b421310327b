// A TSV of verses read by reference: every line's text goes to the verse of
// the 31102-verse canon that its book, chapter and verse name, whatever the
// order of the lines, so that a missing or a repeated line cannot shift the
// verses after it. Verses no line gives stay empty and are named in a note.
//
// Some translations number past the canon's end of a chapter a verse that
// the canon counts in the one before (the WEB's 3 John 1:15 and Revelation
// 12:18); such a verse, one past its chapter's last verse, is joined to that
// last verse, after its text. Anything else outside the canon is an error.
//
// The verses are encoded in the canon's order, not the lines', so a
// shuffled TSV makes the same database as the sorted one.
#include <cstdint>
#include <string>
#include <vector>

#include "query/versification.h"
#include "tools/olbmake/database_writer.h"
#include "tools/olbmake/writer_internal.h"

namespace dbwriter {
namespace internal {

namespace {

// What the lines give one verse of the canon.
struct CanonVerse {
  std::size_t line = 0;        // the line of its own reference, 0 for none
  std::string text;
  std::size_t joinedLine = 0;  // the line numbered one past it, 0 for none
  std::string joinedText;
};

// How many of the verses without text a note names.
constexpr std::size_t kMissingNamed = 5;

bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A chapter or verse field as a number: -1 when it is not one, large values
// held at 100000 (beyond every chapter and verse).
long FieldNumber(const std::string& field) {
  std::string digits = Trim(field);
  if (digits.empty()) return -1;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    if (value < 100000) value = value * 10 + (c - '0');
  }
  return value < 100000 ? value : 100000;
}

// The reference as the line writes it ("Jn 3:16").
std::string WrittenReference(const TsvLine& line) {
  return Trim(line.book) + " " + Trim(line.chapter) + ":" + Trim(line.verse);
}

std::string CanonChapter(int book, long chapter) { return query::BookName(book) + " " + std::to_string(chapter); }

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Why a reference of an existing book is not a verse of the canon.
std::string OutsideTheCanon(const TsvLine& line, int book, long chapter) {
  std::string why = WrittenReference(line) + " is not a verse of the canon (";
  auto chapters = static_cast<std::size_t>(query::ChapterCount(book));
  if (chapter < 1 || static_cast<std::size_t>(chapter) > chapters)
    return why + query::BookName(book) + " has " + Plural(chapters, "chapter", "chapters") + ")";
  auto verses = static_cast<std::size_t>(query::VerseCount(book, static_cast<int>(chapter)));
  return why + CanonChapter(book, chapter) + " has " + Plural(verses, "verse", "verses") + ")";
}

std::string LinePrefix(const std::string& path, std::size_t line) { return path + ":" + std::to_string(line) + ": "; }

// Puts one line's text at its verse; false with the reason (without the
// line's prefix).
bool PlaceLine(const TsvLine& line, std::vector<CanonVerse>& verses, std::vector<std::string>* notes,
               const std::string& path, std::string* error) {
  if (Trim(line.book).empty()) return Fail(error, "'" + WrittenReference(line) + "': the line names no book");
  int book = query::FindBook(line.book);
  if (book == 0)
    return Fail(error, "'" + WrittenReference(line) + "': no book of the Bible is called '" + Trim(line.book) + "'");
  long chapter = FieldNumber(line.chapter);
  long verse = FieldNumber(line.verse);
  if (chapter < 0 || verse < 0)
    return Fail(error, "'" + WrittenReference(line) + "' is not a reference: its chapter and verse must be numbers");
  query::Reference reference;
  reference.book = book;
  reference.chapter = static_cast<int>(chapter);
  reference.verse = static_cast<int>(verse);
  std::uint16_t number = query::VerseNumber(reference);
  int lastVerse = query::VerseCount(book, reference.chapter);
  if (number != 0) {
    CanonVerse& slot = verses[number - 1u];
    if (slot.line != 0)
      return Fail(error, WrittenReference(line) + " is given twice (first on line " + std::to_string(slot.line) + ")");
    slot.line = line.number;
    slot.text = line.text;
    return true;
  }
  if (lastVerse == 0 || verse != lastVerse + 1) return Fail(error, OutsideTheCanon(line, book, chapter));
  reference.verse = lastVerse;
  CanonVerse& slot = verses[query::VerseNumber(reference) - 1u];
  if (slot.joinedLine != 0) {
    return Fail(error,
                WrittenReference(line) + " is given twice (first on line " + std::to_string(slot.joinedLine) + ")");
  }
  slot.joinedLine = line.number;
  slot.joinedText = line.text;
  std::string chapterName = CanonChapter(book, chapter);
  notes->push_back(LinePrefix(path, line.number) + WrittenReference(line) + " is past the " +
                   Plural(static_cast<std::size_t>(lastVerse), "verse", "verses") + " of " + chapterName +
                   " in the canon: joined to " + chapterName + ":" + std::to_string(lastVerse));
  return true;
}

// The note that names the verses no line gives.
std::string MissingNote(const std::vector<CanonVerse>& verses) {
  std::size_t missing = 0;
  std::string named;
  for (std::size_t v = 0; v < verses.size(); ++v) {
    if (verses[v].line != 0 || verses[v].joinedLine != 0) continue;
    if (++missing > kMissingNamed) continue;
    named += (missing > 1 ? ", " : "") + query::ReferenceText(static_cast<std::uint16_t>(v + 1));
  }
  if (missing == 0) return std::string();
  return Plural(missing, "verse of the canon has", "verses of the canon have") + " no text: " + named +
         (missing > kMissingNamed ? ", ..." : "");
}

// Encodes verse `number` from its texts into spec.verses; the error names
// the line the text comes from.
bool EncodeCanonVerse(const CanonVerse& slot, std::uint16_t number, const std::string& path, const TsvOptions& options,
                      DatabaseSpec& spec, std::string* error) {
  std::string text = slot.text;
  std::string joined = slot.joinedText;
  std::vector<NumberAt> numbers;
  std::vector<NumberAt> joinedNumbers;
  bool keep = options.numberTokens;
  std::string why;
  if (options.numbers && !TakeNumberTags(text, number, spec, keep ? &numbers : nullptr, &why))
    return Fail(error, LinePrefix(path, slot.line) + "cannot encode the verse text: " + why);
  if (options.numbers && !TakeNumberTags(joined, number, spec, keep ? &joinedNumbers : nullptr, &why))
    return Fail(error, LinePrefix(path, slot.joinedLine) + "cannot encode the verse text: " + why);
  if (!joined.empty() || !joinedNumbers.empty()) {
    // The joined verse follows after a blank; its numbers move with it.
    std::size_t shift = text.size() + 1;
    text += " " + joined;
    for (NumberAt at : joinedNumbers) numbers.push_back(NumberAt{at.position + shift, at.number});
  }
  if (EncodeLineText(text, numbers, spec, &spec.verses[number - 1u], &why)) return true;
  std::string where = LinePrefix(path, slot.line != 0 ? slot.line : slot.joinedLine);
  if (slot.line != 0 && slot.joinedLine != 0)
    why += " (with line " + std::to_string(slot.joinedLine) + " joined to it)";
  return Fail(error, where + why);
}

}  // namespace

bool NamesCanonBook(const std::string& book) { return query::FindBook(book) != 0; }

bool PlaceByReference(const std::vector<TsvLine>& lines, const std::string& path, const TsvOptions& options,
                      DatabaseSpec& spec, std::vector<std::string>* notes, std::string* error) {
  std::vector<CanonVerse> verses(query::kCanonVerses);
  for (const TsvLine& line : lines) {
    std::string why;
    if (!PlaceLine(line, verses, notes, path, &why)) return Fail(error, LinePrefix(path, line.number) + why);
  }
  spec.verses.assign(query::kCanonVerses, Verse());
  spec.secondSectionStart = query::kCanonSecondSection;
  for (std::size_t v = 0; v < verses.size(); ++v) {
    if (!EncodeCanonVerse(verses[v], static_cast<std::uint16_t>(v + 1), path, options, spec, error)) return false;
  }
  std::string missing = MissingNote(verses);
  if (!missing.empty()) notes->push_back(missing);
  return true;
}

}  // namespace internal
}  // namespace dbwriter
