// The patterns of `find`, a reader's search: words in any case, prefixes
// ("begin*"), true suffixes ("*ness"), substrings ("*light*"), phrases
// ("in the beginning") and Strong's numbers ("H430", "G26"), ANDed at the
// verse level and limited to passages (--in) or to a verse part (--part).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "olbroutines/search.h"

namespace query {

enum class WordMatch { kWhole, kPrefix, kSuffix, kSubstring };

// One word of a pattern: its letters in capitals, how a dictionary word
// must match them, and (once looked up) the word tokens that do.
struct PatternWord {
  std::string letters;
  WordMatch match = WordMatch::kWhole;
  std::vector<std::uint16_t> tokens;
};

// One pattern as given: a Strong's number, one word, or a phrase of words
// that stand one after another in one verse part with only punctuation or
// number tokens between them.
struct FindPattern {
  std::string text;  // as the user wrote it, for messages
  bool strongs = false;
  bool hebrew = false;  // H: the first section of the numbering; G: the second
  std::uint16_t number = 0;
  std::vector<PatternWord> words;
};

// A whole `find` command line.
struct FindRequest {
  std::vector<FindPattern> patterns;
  std::uint16_t part = 0;  // 1 to 4: in verse part part - 1 (4: parts 3 and later); 0: anywhere
  bool withText = false;
  bool countOnly = false;
  std::vector<std::string> within;  // --in REF lists, each read as passages
};

// "H430", "g26" (any case, 0 to 65535): a Strong's number. False for any
// other text.
bool ParseStrongsNumber(const std::string& text, bool* hebrew, std::uint16_t* number);

// A word matches when its capitals equal, begin with, end with or contain
// the letters (the true suffix: "*S" matches DARKNESS).
bool WordMatches(const PatternWord& word, const std::string& capitals);

// Cuts a pattern into its words: blanks and every other character that is
// not an ASCII letter or '*' split words ("God's" is God + s); a '*' may
// stand only at a word's start or end. False with a message when the
// pattern has no word or a misplaced '*'.
bool ParseFindPattern(const std::string& text, FindPattern* pattern, std::string* error);

// The arguments after `find`. False with a message for a usage error.
bool ParseFindArguments(const std::vector<std::string>& args, FindRequest* request, std::string* error);

// How FindVerses reads the verse parts.
struct FindSettings {
  std::uint16_t part = 0;  // as FindRequest's
  // A single word limited to a part is looked up in the verse text, not in
  // the word index (which is missing or does not fit).
  bool partsFromText = false;
  // Called with every verse whose text is read (may be empty).
  std::function<void(std::uint16_t)> readingVerse;
};

// On the current database: fills each word's tokens by one walk over the
// dictionary (the words whose text begins with a letter), then marks in
// `result` the verses that satisfy every pattern. A word limited to a part
// uses the word index (WordVerseMap) or the verse text; a phrase is checked
// in the verse's own tokens, part by part.
void FindVerses(std::vector<FindPattern>& patterns, const FindSettings& settings, olb::VerseBitmap& result);

// True when some pattern is a single word that the supplemental files must
// limit to a part.
bool NeedsVerseMaps(const FindRequest& request);

}  // namespace query
