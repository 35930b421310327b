// Verse text as olbmake reads it, and the TSV of verses.
//
// The text keeps its spacing through attachment tokens: a punctuation mark
// (any character that is neither a letter nor a blank, digits included) is
// a special token whose text is a blank, a code character and the mark.
// The code says how the mark stands between its neighbours, so that the
// verse reads back as written when its pieces are joined with one blank
// each:
//   mark between two non-blanks   "+"  appended, and a word may follow in the
//                                      same piece      (king's, sin--;)
//   mark with a blank after       " "  appended, the piece ends after it
//                                      (world,)
//   mark with a blank before      "-"  starts a piece of its own after a
//                                      word ((note)
//   blanks on both sides          "-", then the piece-end token (text two
//                                      blanks) unless the text ends there
//                                      (thyself ?)
// The start and the end of the text and the markup characters '|', '^' and
// '~' count as blanks. A word with capitals inside (MeribahKadesh) is
// stored as its parts joined by the token " +", which appends nothing and
// lets the next part follow in the same piece, so that each part is in
// small letters, capitalised or in capitals, as control tokens can show.
//
// Each mark and code that occurs gets one token, from
// kFirstPunctuationToken up, and the piece-end and joining tokens one each
// when needed: the 118 tokens from 10 to 127 hold 38 marks in all three
// spacings (the KJV needs 20 tokens, the WEB 64), and every text fits the
// 9 bytes of VERSION.DAT (a mark is at most 7 bytes: one UTF-8 character).
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "tools/olbmake/database_writer.h"
#include "tools/olbmake/writer_internal.h"

namespace dbwriter {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsMarkup(char c) { return c == '|' || c == '^' || c == '~'; }

// The length of the "<digits>" number at text[i], 0 when there is none.
std::size_t NumberLength(const std::string& text, std::size_t i) {
  if (text[i] != '<' || i + 1 >= text.size() || text[i + 1] < '0' || text[i + 1] > '9') return 0;
  std::size_t close = text.find('>', i);
  return close == std::string::npos ? 0 : close - i + 1;
}

// The length of the character at text[i]: a whole UTF-8 sequence.
std::size_t CharacterLength(const std::string& text, std::size_t i) {
  std::size_t j = i + 1;
  while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
  return j - i;
}

// True when the text at i (just after or, looking back, just before an
// element) is a blank, a markup character or the text's end.
bool SpacedAfter(const std::string& text, std::size_t end) {
  return end >= text.size() || IsBlank(text[end]) || IsMarkup(text[end]);
}
bool SpacedBefore(const std::string& text, std::size_t start) {
  return start == 0 || IsBlank(text[start - 1]) || IsMarkup(text[start - 1]);
}

// The token with this text, registered from kFirstPunctuationToken up when
// it is new; 0 when no token is free.
std::uint16_t AttachmentToken(const std::string& text, DatabaseSpec& spec) {
  for (const auto& special : spec.specials)
    if (special.first >= kFirstPunctuationToken && special.second.text == text) return special.first;
  std::uint16_t token = kFirstPunctuationToken;
  while (token < 128 && spec.specials.count(token)) ++token;
  if (token >= 128) return 0;
  spec.specials[token] = SpecialTokenText{text, false};
  return token;
}

// Where a run of letters splits into parts that control tokens can show:
// before a capital that follows a small letter, and before the last capital
// of a run of capitals that a small letter follows (ABCdef: AB, Cdef).
bool SplitsAt(const std::string& word, std::size_t i) {
  if (i == 0 || !platform::IsAsciiCapital(word[i])) return false;
  return platform::IsAsciiSmall(word[i - 1]) || (platform::IsAsciiCapital(word[i - 1]) && i + 1 < word.size() && platform::IsAsciiSmall(word[i + 1]));
}

const char kNoTokenLeft[] = "more kinds of punctuation than the 118 special tokens from 10 to 127 hold";

bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Appends the tokens of the mark at text[i, i + length).
bool AppendMark(const std::string& text, std::size_t i, std::size_t length, DatabaseSpec& spec, Verse* verse,
                std::string* error) {
  std::string mark = text.substr(i, length);
  if (mark.size() > 7) return Fail(error, "the mark '" + mark + "' is longer than 7 bytes");
  bool before = SpacedBefore(text, i);
  bool after = SpacedAfter(text, i + length);
  char code = before ? '-' : after ? ' ' : '+';
  std::uint16_t token = AttachmentToken(std::string(" ") + code + mark, spec);
  if (token == 0) return Fail(error, kNoTokenLeft);
  verse->push_back(Special(token));
  bool textGoesOn = text.find_first_not_of(" \t\r\n", i + length) != std::string::npos;
  if (before && after && textGoesOn) {
    std::uint16_t end = AttachmentToken("  ", spec);
    if (end == 0) return Fail(error, kNoTokenLeft);
    verse->push_back(Special(end));
  }
  return true;
}

// Appends the word, or its parts joined by the " +" token.
bool AppendWord(const std::string& word, DatabaseSpec& spec, Verse* verse, std::string* error) {
  std::size_t part = 0;
  for (std::size_t k = 1; k <= word.size(); ++k) {
    if (k < word.size() && !SplitsAt(word, k)) continue;
    if (part > 0) {
      std::uint16_t joiner = AttachmentToken(" +", spec);
      if (joiner == 0) return Fail(error, kNoTokenLeft);
      verse->push_back(Special(joiner));
    }
    verse->push_back(Word(word.substr(part, k - part)));
    part = k;
  }
  return true;
}

// Appends the number "<digits>" of `length` characters at text[i].
bool AppendNumber(const std::string& text, std::size_t i, std::size_t length, Verse* verse, std::string* error) {
  std::string digits = text.substr(i + 1, length - 2);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5 ||
      std::atol(digits.c_str()) > 0xFFFF)
    return Fail(error, "<" + digits + "> is not a number from 0 to 65535");
  verse->push_back(Number(static_cast<std::uint16_t>(std::atol(digits.c_str()))));
  return true;
}

// The token of a markup character, or -1 for any other character.
int MarkupToken(char c) {
  switch (c) {
    case '|':
      return kSeparatorToken;
    case '^':
      return kAlternationToken;
    case '~':
      return kPhaseToken;
    default:
      return -1;
  }
}

}  // namespace

namespace internal {

bool ParseVerseTextWithNumbers(const std::string& text, const std::vector<NumberAt>& numbers, DatabaseSpec& spec,
                               Verse* verse, std::string* error) {
  verse->clear();
  std::size_t i = 0;
  std::size_t nextNumber = 0;
  while (i < text.size()) {
    for (; nextNumber < numbers.size() && numbers[nextNumber].position <= i; ++nextNumber)
      verse->push_back(Number(numbers[nextNumber].number));
    char c = text[i];
    std::size_t length = 1;
    bool appended = true;
    if (platform::IsAsciiLetter(c)) {
      while (i + length < text.size() && platform::IsAsciiLetter(text[i + length])) ++length;
      appended = AppendWord(text.substr(i, length), spec, verse, error);
    } else if (IsBlank(c)) {
    } else if (c == '\0') {
      // A token text would end at it and lose the rest of the mark.
      return Fail(error, "a NUL byte in the text");
    } else if (MarkupToken(c) >= 0) {
      verse->push_back(Special(static_cast<std::uint16_t>(MarkupToken(c))));
    } else if (NumberLength(text, i) > 0) {
      length = NumberLength(text, i);
      appended = AppendNumber(text, i, length, verse, error);
    } else {
      length = CharacterLength(text, i);
      appended = AppendMark(text, i, length, spec, verse, error);
    }
    if (!appended) return false;
    i += length;
  }
  for (; nextNumber < numbers.size(); ++nextNumber) verse->push_back(Number(numbers[nextNumber].number));
  return true;
}

}  // namespace internal

bool ParseVerseText(const std::string& text, DatabaseSpec& spec, Verse* verse, std::string* error) {
  return internal::ParseVerseTextWithNumbers(text, {}, spec, verse, error);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace internal {

// Hebrew numbers belong to the first section and Greek ones to the second.
bool TakeNumberTags(std::string& text, std::uint16_t verse, DatabaseSpec& spec, std::vector<NumberAt>* numbers,
                    std::string* error) {
  std::string kept;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t close = text.find('}', i);
    bool tag = text[i] == '{' && i + 2 < text.size() && (text[i + 1] == 'H' || text[i + 1] == 'G') &&
               close != std::string::npos && close > i + 2 && close - i - 2 <= 5;
    for (std::size_t d = i + 2; tag && d < close; ++d) tag = IsDigit(text[d]);
    if (!tag) {
      kept += text[i++];
      continue;
    }
    long number = std::atol(text.substr(i + 2, close - i - 2).c_str());
    bool hebrew = text[i + 1] == 'H';
    bool firstSection = spec.secondSectionStart == 0 || verse < spec.secondSectionStart;
    if (number < 1 || number > 0xFFFF) return Fail(error, "a number tag outside 1 to 65535");
    if (hebrew != firstSection)
      return Fail(error, std::string(hebrew ? "a Hebrew" : "a Greek") + " number in the " +
                             (firstSection ? "first" : "second") + " section");
    std::vector<std::uint16_t>& list = spec.numberedVerses[static_cast<std::uint16_t>(number)];
    if (list.empty() || list.back() != verse) list.push_back(verse);
    // The blanks before a tag go with it, so that the marks after it keep
    // the spacing they have after the word.
    while (!kept.empty() && IsBlank(kept.back())) kept.pop_back();
    if (numbers != nullptr) numbers->push_back(NumberAt{kept.size(), static_cast<std::uint16_t>(number)});
    i = close + 1;
  }
  text = kept;
  return true;
}

bool EncodeLineText(const std::string& text, const std::vector<NumberAt>& numbers, DatabaseSpec& spec, Verse* verse,
                    std::string* error) {
  std::string why;
  if (ParseVerseTextWithNumbers(text, numbers, spec, verse, &why)) return true;
  return Fail(error, "cannot encode the verse text" + (why.empty() ? "" : ": " + why));
}

}  // namespace internal

namespace {

bool SameBook(const std::string& book, const char* name) {
  std::string lower = internal::Lower(book);
  return lower == name;
}

// Adds the verse of one line, numbered by its place among the lines.
bool AddVerseByLine(const internal::TsvLine& line, DatabaseSpec& spec, const TsvOptions& options,
                    std::string* error) {
  if (spec.verses.size() >= 32767) return Fail(error, "more than 32767 verses");
  auto verseNumber = static_cast<std::uint16_t>(spec.verses.size() + 1);
  if (spec.secondSectionStart == 0 && SameBook(line.book, "matthew")) spec.secondSectionStart = verseNumber;
  std::string text = line.text;
  std::string why;
  Verse verse;
  std::vector<internal::NumberAt> numbers;
  if (options.numbers &&
      !internal::TakeNumberTags(text, verseNumber, spec, options.numberTokens ? &numbers : nullptr, &why))
    return Fail(error, "cannot encode the verse text: " + why);
  if (!internal::EncodeLineText(text, numbers, spec, &verse, error)) return false;
  spec.verses.push_back(verse);
  return true;
}

// Splits a line into its fields: the text follows the third tab, and the
// fields before it may be empty.
bool SplitLine(const std::string& line, internal::TsvLine* fields, std::string* error) {
  std::size_t tabs[3];
  std::size_t from = 0;
  for (std::size_t& tab : tabs) {
    tab = line.find('\t', from);
    if (tab == std::string::npos) return Fail(error, "expected book, chapter, verse and text");
    from = tab + 1;
  }
  fields->book = line.substr(0, tabs[0]);
  fields->chapter = line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1);
  fields->verse = line.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1);
  fields->text = line.substr(tabs[2] + 1);
  return true;
}

bool IsNumberField(const std::string& field) {
  std::size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  std::size_t last = field.find_last_not_of(' ');
  for (std::size_t i = first; i <= last; ++i)
    if (!IsDigit(field[i])) return false;
  return true;
}

// A line of column names ("book chapter verse text") rather than a verse:
// its chapter and verse fields are given and are not numbers. Empty fields
// do not count, as a verse without a reference has them.
bool IsHeader(const internal::TsvLine& line) {
  auto given = [](const std::string& field) { return field.find_first_not_of(' ') != std::string::npos; };
  return given(line.chapter) && given(line.verse) && !IsNumberField(line.chapter) && !IsNumberField(line.verse);
}

// The non-empty lines of the file, split into fields (a CR before the LF
// is dropped).
bool SplitLines(const std::string& content, const std::string& path, std::vector<internal::TsvLine>* lines,
                std::string* error) {
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < content.size();) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    internal::TsvLine fields;
    fields.number = lineNumber;
    std::string why;
    if (!SplitLine(line, &fields, &why)) return Fail(error, path + ":" + std::to_string(lineNumber) + ": " + why);
    lines->push_back(std::move(fields));
  }
  return true;
}

}  // namespace

bool ReadVerseTsv(const std::string& path, DatabaseSpec& spec, std::string* error, const TsvOptions& options,
                  TsvReport* report) {
  std::string content;
  platform::Status read = platform::ReadWholeFile(path, content);
  if (!read) return Fail(error, "cannot read " + path + ": " + read.Reason());
  std::vector<internal::TsvLine> lines;
  if (!SplitLines(content, path, &lines, error)) return false;
  std::vector<std::string> notes;
  if (!lines.empty() && IsHeader(lines.front())) {
    notes.push_back(path + ":" + std::to_string(lines.front().number) +
                    ": skipped a header line (its chapter and verse fields, '" + lines.front().chapter + "' and '" +
                    lines.front().verse + "', are not numbers)");
    lines.erase(lines.begin());
  }
  bool byReference =
      options.numbering == TsvNumbering::kByReference && !lines.empty() && internal::NamesCanonBook(lines.front().book);
  bool placed = true;
  if (byReference) {
    placed = internal::PlaceByReference(lines, path, options, spec, &notes, error);
  } else {
    for (const internal::TsvLine& line : lines) {
      std::string why;
      if (!AddVerseByLine(line, spec, options, &why)) {
        placed = Fail(error, path + ":" + std::to_string(line.number) + ": " + why);
        break;
      }
    }
  }
  if (report != nullptr) {
    report->byReference = byReference;
    report->notes = notes;
  }
  return placed;
}

}  // namespace dbwriter
