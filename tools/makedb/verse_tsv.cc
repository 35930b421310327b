// Verse text as makedb reads it, and the TSV of verses.
#include <cstdlib>

#include "platform/files.h"
#include "tools/makedb/database_writer.h"
#include "tools/makedb/writer_internal.h"

namespace dbwriter {

using internal::IsLetter;

// Turns a TSV of verses into the verse items and punctuation tokens of a DatabaseSpec.
// ReadVerseTsv passes what follows the third tab of a line to ParseVerseText, which scans it once
// from left to right. A verse's number is its place in the file, as the three fields before the
// text are not examined. Punctuation is registered in the spec shared by the whole file, so a mark
// met again gets the token it already has.
bool ParseVerseText(const std::string& text, DatabaseSpec& spec, Verse* verse) {
  verse->clear();
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (IsLetter(c)) {
      std::size_t j = i;
      while (j < text.size() && IsLetter(text[j])) ++j;
      verse->push_back(Word(text.substr(i, j - i)));
      i = j;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '|') {
      verse->push_back(Special(kSeparatorToken));
      ++i;
    } else if (c == '^') {
      verse->push_back(Special(kAlternationToken));
      ++i;
    } else if (c == '~') {
      verse->push_back(Special(kPhaseToken));
      // "<430>" gives the number 430 and "<4a>" fails the verse, but a "<" with no digit after it
      // or no later ">" is plain punctuation.
      ++i;
    } else if (c == '<' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' &&
               text.find('>', i) != std::string::npos) {
      std::size_t close = text.find('>', i);
      std::string digits = text.substr(i + 1, close - i - 1);
      // Five digits keep atol within range; 99999 gets past this test and fails the next one.
      if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return false;
      long number = std::atol(digits.c_str());
      if (number > 0xFFFF) return false;  // no token holds it
      verse->push_back(Number(static_cast<std::uint16_t>(number)));
      i = close + 1;
    } else {
      // One character (a whole UTF-8 sequence) is one punctuation token.
      std::size_t j = i + 1;
      while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
      std::string mark = text.substr(i, j - i);
      std::uint16_t token = 0;
      for (const auto& special : spec.specials)
        if (special.first >= kFirstPunctuationToken && special.second.text == mark) token = special.first;
      if (token == 0) {
        // A new mark takes the lowest free token below 128.
        token = kFirstPunctuationToken;
        while (token < 128 && spec.specials.count(token)) ++token;
        if (token >= 128 || mark.size() > 9) return false;
        spec.specials[token] = SpecialTokenText{mark, false};
      }
      verse->push_back(Special(token));
      i = j;
    }
  }
  return true;
}

bool ReadVerseTsv(const std::string& path, DatabaseSpec& spec, std::string* error) {
  std::string content;
  if (!platform::ReadWholeFile(path, content)) {
    *error = "cannot read " + path;
    return false;
  }
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    // For a last line without a newline this steps past the end, which finishes the loop.
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Skipped after counting, so line numbers in messages stay true to the file.
    if (line.empty()) continue;
    // The text follows the third tab; the fields before it may be empty.
    std::size_t tab = std::string::npos;
    for (int field = 0; field < 3; ++field) {
      tab = line.find('\t', tab == std::string::npos ? 0 : tab + 1);
      if (tab == std::string::npos) break;
    }
    if (tab == std::string::npos) {
      *error = path + ":" + std::to_string(lineNumber) + ": expected book, chapter, verse and text";
      return false;
    }
    Verse verse;
    if (!ParseVerseText(line.substr(tab + 1), spec, &verse)) {
      *error = path + ":" + std::to_string(lineNumber) + ": cannot encode the verse text";
      return false;
    }
    spec.verses.push_back(verse);
  }
  return true;
}

}  // namespace dbwriter
