// The patterns of `find`: parsing, the dictionary walk that finds each
// word's tokens, and the verse sets of words, phrases and numbers.
#include "query/find_pattern.h"

#include <algorithm>
#include <cstring>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "platform/ascii.h"

namespace query {

namespace {

bool ParsePatternWord(const std::string& piece, const std::string& pattern, PatternWord* word, std::string* error) {
  // One star is taken off each end, and what remains must be letters alone. "*lov*" leaves "lov"
  // as a substring, "lov*" is a prefix; "*" and "**" leave nothing and "a*b" keeps its star, so
  // these are errors.
  std::string letters = piece;
  bool leading = !letters.empty() && letters.front() == '*';
  if (leading) letters.erase(0, 1);
  bool trailing = !letters.empty() && letters.back() == '*';
  if (trailing) letters.pop_back();
  if (letters.empty() || letters.find('*') != std::string::npos) {
    *error = "'" + pattern + "' is not a word or phrase (a '*' may stand at a word's start or end)";
    return false;
  }
  // Capitals, because WordMatches compares with the dictionary word in capitals.
  for (char& c : letters) c = platform::AsciiCapital(c);
  word->letters = letters;
  word->match = leading && trailing ? WordMatch::kSubstring
                : leading           ? WordMatch::kSuffix
                : trailing          ? WordMatch::kPrefix
                                    : WordMatch::kWhole;
  return true;
}

// An option's value, given as "--name VALUE" or "--name=VALUE".
bool OptionValue(const std::vector<std::string>& args, std::size_t* i, const std::string& name, std::string* value,
                 bool* present) {
  // False means that the option stands last without its value; *present is true then as well. In
  // the "--name VALUE" form *i moves on to the value, so that the caller's loop does not read it
  // as a pattern. Any other argument returns true with *present false.
  const std::string& arg = args[*i];
  if (arg == name) {
    *present = true;
    if (*i + 1 >= args.size()) return false;
    *value = args[++*i];
    return true;
  }
  // The "=" is part of the comparison, so a longer option that merely begins with `name` does not
  // match.
  if (arg.compare(0, name.size() + 1, name + "=") == 0) {
    *present = true;
    *value = arg.substr(name.size() + 1);
    return true;
  }
  *present = false;
  return true;
}

// The tokens that count as words: 257 up to the numbers.
std::uint32_t WordTokenEnd() {
  const olb::DatabaseRecord& db = *olb::currentDatabase;
  // The end is exclusive: with 100 dictionary words it is 257 + 100 = 357 and the last word token
  // is 356. It is held in 32 bits so that the sum cannot wrap.
  std::uint32_t end = olb::kFirstWordToken + static_cast<std::uint32_t>(db.dictionarySize);
  // A first number token of 0 means that the record gives none, and the library's default stands
  // in.
  std::uint32_t numbers = db.firstNumberToken() != 0 ? db.firstNumberToken() : olb::kDefaultFirstNumberToken;
  return end < numbers ? end : numbers;
}

// Fills the token lists of every word of every pattern in a single walk of the dictionary. Tokens
// are appended to what is there, so running it twice on the same patterns would list each token
// twice.
void CollectMatchingTokens(std::vector<FindPattern>& patterns) {
  bool any = false;
  for (const FindPattern& p : patterns) any = any || !p.words.empty();
  // A search for Strong's numbers alone has no words and is spared the walk.
  if (!any) return;
  std::string capitals;
  olb::WalkWordTokens(olb::kFirstWordToken, WordTokenEnd(), [&](std::uint16_t t) {
    const char* text = olb::currentDatabase->wordText;
    // The length is bounded by the buffer's size, so the text need not end in a zero byte.
    std::size_t length = strnlen(text, olb::kWordTextSize);
    // Entries that do not begin with a letter are no words, and not even a substring pattern may
    // match them.
    if (length == 0 || !platform::IsAsciiLetter(text[0])) return;
    capitals.assign(text, length);
    for (char& c : capitals) c = platform::AsciiCapital(c);
    for (FindPattern& p : patterns) {
      for (PatternWord& w : p.words) {
        // No early exit: one token may match several words, as LOVE matches both "love" and
        // "lov*".
        if (WordMatches(w, capitals)) w.tokens.push_back(t);
      }
    }
  });
}

void AndInto(olb::VerseBitmap& result, const olb::VerseBitmap& other) {
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = static_cast<unsigned char>(result[i] & other[i]);
}

void OrInto(olb::VerseBitmap& result, const olb::VerseBitmap& other) {
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = static_cast<unsigned char>(result[i] | other[i]);
}

// Every verse of the lists of the word's tokens.
void MarkWordLists(const PatternWord& word, olb::VerseBitmap& result) {
  // Callers reuse their bitmaps, so old marks must go first. A word without tokens thus gives an
  // empty set, which also empties whatever it is ANDed with.
  olb::ClearVerseBitmap(result);
  std::vector<std::uint16_t> list;
  for (std::uint16_t token : word.tokens) {
    // ReadWordVerses is not told the token; it depends on this call having just selected the word,
    // so the two must stay together.
    olb::TokenToText(token);
    std::uint16_t count = 0;
    olb::ReadWordVerses(count, list);
    // The verses start at list[1]; the second bound guards against a count larger than the list.
    for (std::size_t i = 1; i <= count && i < list.size(); ++i) olb::MarkVerse(result, list[i]);
  }
}

// The parts of a verse that hold `token`, one bit each (bit 3 for parts 3
// and later), from the verse text itself: filtered as tallygen filters it
// (all parts, no numbers, the filter state fresh) and walked over its part
// separators. `list` is working storage.
unsigned PartsOfTokenInVerse(std::uint16_t verse, std::uint16_t token, std::vector<std::uint16_t>& list) {
  olb::ReadFilteredVerse(verse, list, 7, 7, 0, 0);
  // list[0] holds the number of tokens, which is capped to what the list really holds.
  std::size_t count = list.empty() ? 0 : std::min<std::size_t>(list[0], list.size() - 1);
  std::uint8_t separator = olb::currentDatabase->partSeparator;
  unsigned part = 0, parts = 0;
  for (std::size_t i = 1; i <= count; ++i) {
    if (list[i] == separator) {
      ++part;
    } else if (list[i] == token) {
      // A token in the first and the fifth part sets bit 0 and, since part 4 is capped to 3, bit
      // 3: the result is 9.
      parts |= 1u << std::min(part, 3u);
    }
  }
  return parts;
}

// Lets the caller take note of a verse before its text is read; the callback may be left unset.
void Reading(const FindSettings& settings, std::uint16_t verse) {
  if (settings.readingVerse) settings.readingVerse(verse);
}

// The verses where one of the word's tokens stands in the part: as the
// word index records it, or read from the verses' text.
void MarkWordInPart(const PatternWord& word, const FindSettings& settings, olb::VerseBitmap& result) {
  olb::ClearVerseBitmap(result);
  olb::VerseBitmap work{};
  std::vector<std::uint16_t> verses, list;
  for (std::uint16_t token : word.tokens) {
    // When the index may be used, it answers for the part directly and no verse is read. Otherwise
    // each verse in the token's list is read and its parts worked out.
    if (!settings.partsFromText) {
      olb::WordVerseMap(token, work, settings.part);
      // A word can have several tokens, and a verse counts when one of them stands in the part,
      // hence OR.
      OrInto(result, work);
      continue;
    }
    olb::TokenToText(token);
    std::uint16_t count = 0;
    olb::ReadWordVerses(count, verses);
    for (std::size_t i = 1; i <= count && i < verses.size(); ++i) {
      Reading(settings, verses[i]);
      // Parts count from 1 and bits from 0, so `settings.part` must not be 0 here; MarkPattern
      // sees to that. Part 4 tests bit 3 and so takes in all later parts too.
      if (PartsOfTokenInVerse(verses[i], token, list) & (1u << (settings.part - 1))) olb::MarkVerse(result, verses[i]);
    }
  }
}

// Whether the phrase stands in the verse's token list: its words one after
// another, with nothing but non-word tokens (punctuation, capitals, numbers)
// between them and no part separator; with a part, in that part.
bool PhraseInTokens(const std::vector<std::vector<char>>& wordSets, const std::vector<std::uint16_t>& list,
                    std::uint16_t part, std::uint16_t separator, std::uint32_t wordEnd) {
  std::size_t n = list.empty() ? 0 : list[0];
  // A count that overruns the list is cut to the tokens present; an empty list gives 0 and the
  // loop does not run.
  if (n + 1 > list.size()) n = list.size() - (list.empty() ? 0 : 1);
  auto isWord = [&](std::uint16_t t) { return t >= olb::kFirstWordToken && t < wordEnd; };
  unsigned partIndex = 0;  // verse part of the current token, from 0
  for (std::size_t start = 1; start <= n; ++start) {
    std::uint16_t t = list[start];
    if (t == separator) {
      ++partIndex;
      continue;
    }
    // Each token that fits the first word is tried as a start, so a failed attempt does not hide a
    // later match in the same verse. `wordSets` must hold at least one word.
    if (!isWord(t) || !wordSets[0][t]) continue;
    // As in PartsOfTokenInVerse, the fourth and later parts all count as part 4.
    if (part != 0 && (partIndex < 3 ? partIndex : 3u) != part - 1u) continue;
    std::size_t at = start;
    bool whole = true;
    for (std::size_t w = 1; w < wordSets.size() && whole; ++w) {
      ++at;
      while (at <= n && !isWord(list[at]) && list[at] != separator) ++at;
      // The skip above stops at a part separator, which is no word, so a phrase cannot run across
      // parts. For "lord god" the tokens LORD , GOD match, but LORD MY GOD does not: MY is a word
      // and is not skipped.
      whole = at <= n && isWord(list[at]) && wordSets[w][list[at]];
    }
    if (whole) return true;
  }
  return false;
}

// The verses of a phrase: those in the lists of every word, then each read
// and checked for the words in a row.
void MarkPhrase(const FindPattern& pattern, const FindSettings& settings, olb::VerseBitmap& result) {
  olb::VerseBitmap one{};
  for (std::size_t w = 0; w < pattern.words.size(); ++w) {
    // The first word fills `result` and the others narrow it, so that only verses holding all the
    // words have to be read.
    MarkWordLists(pattern.words[w], w == 0 ? result : one);
    if (w != 0) AndInto(result, one);
  }
  // One flag for each 16-bit token value, so a lookup needs no bounds check and costs the same
  // however many tokens a word matched.
  std::vector<std::vector<char>> wordSets(pattern.words.size(), std::vector<char>(65536, 0));
  for (std::size_t w = 0; w < pattern.words.size(); ++w) {
    for (std::uint16_t t : pattern.words[w].tokens) wordSets[w][t] = 1;
  }
  std::uint16_t separator = olb::currentDatabase->partSeparator;
  std::uint32_t wordEnd = WordTokenEnd();
  std::vector<std::uint16_t> list;
  // The counter is wider than a verse number, so it can pass the last verse and end the loop
  // without wrapping.
  for (std::uint32_t v = 1; v <= olb::kBitmapLastVerse; ++v) {
    auto verse = static_cast<std::uint16_t>(v);
    if (!olb::VerseMarked(result, verse)) continue;
    Reading(settings, verse);
    olb::ReadFilteredVerse(verse, list, 7, 0, 0, 0);
    if (PhraseInTokens(wordSets, list, settings.part, separator, wordEnd)) continue;
    // The words are there but not in a row, so the mark is taken off: verse 10 is bit 1 of byte 1,
    // from 9 / 8 and 9 % 8.
    result[(v - 1) / 8] = static_cast<unsigned char>(result[(v - 1) / 8] & ~(1u << ((v - 1) % 8)));
  }
}

void MarkPattern(const FindPattern& pattern, const FindSettings& settings, olb::VerseBitmap& result) {
  // Numbers come first because such a pattern has no words, and words[0] below would not exist.
  // The part does not narrow a number.
  if (pattern.strongs) {
    olb::NumberVerseMap(pattern.number, result, pattern.hebrew ? 1 : 0);
  } else if (pattern.words.size() > 1) {
    MarkPhrase(pattern, settings, result);
  } else if (settings.part != 0) {
    MarkWordInPart(pattern.words[0], settings, result);
  } else {
    MarkWordLists(pattern.words[0], result);
  }
}

}  // namespace

bool ParseStrongsNumber(const std::string& text, bool* hebrew, std::uint16_t* number) {
  // A letter and at most five digits: the value stays within 99999, and the check against 65535
  // comes after the loop.
  if (text.size() < 2 || text.size() > 6) return false;
  char letter = platform::AsciiCapital(text[0]);
  if (letter != 'H' && letter != 'G') return false;
  unsigned long value = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned long>(text[i] - '0');
  }
  // The outputs are written only on success. Text refused here is not yet an error, since
  // ParseFindPattern goes on to read it as words.
  if (value > 65535) return false;
  *hebrew = letter == 'H';
  *number = static_cast<std::uint16_t>(value);
  return true;
}

// `capitals` must already be in capitals; nothing is folded here.
bool WordMatches(const PatternWord& word, const std::string& capitals) {
  const std::string& l = word.letters;
  switch (word.match) {
    case WordMatch::kWhole:
      return capitals == l;
    case WordMatch::kPrefix:
      return capitals.compare(0, l.size(), l) == 0 && capitals.size() >= l.size();
    case WordMatch::kSuffix:
      // The size test must come first: for a shorter word the subtraction would wrap and compare
      // would throw.
      return capitals.size() >= l.size() && capitals.compare(capitals.size() - l.size(), l.size(), l) == 0;
    case WordMatch::kSubstring:
      return capitals.find(l) != std::string::npos;
  }
  return false;
}

bool ParseFindPattern(const std::string& text, FindPattern* pattern, std::string* error) {
  *pattern = FindPattern();
  pattern->text = text;
  // Tried before words, so "h430" is always a number, while "God" fails at its second letter and
  // is read as a word.
  if (ParseStrongsNumber(text, &pattern->hebrew, &pattern->number)) {
    pattern->strongs = true;
    return true;
  }
  std::string piece;
  // Runs one step past the end, so that the last word is closed like the others.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // Any other character ends a word: "Lord's day" becomes the three words LORD, S and DAY, and
    // so a phrase.
    if (i < text.size() && (platform::IsAsciiLetter(text[i]) || text[i] == '*')) {
      piece += text[i];
      continue;
    }
    if (piece.empty()) continue;
    PatternWord word;
    if (!ParsePatternWord(piece, text, &word, error)) return false;
    pattern->words.push_back(word);
    piece.clear();
  }
  if (pattern->words.empty()) {
    *error = "'" + text + "' holds no word (words are made of the letters A to Z)";
    return false;
  }
  return true;
}

bool ParseFindArguments(const std::vector<std::string>& args, FindRequest* request, std::string* error) {
  *request = FindRequest();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    bool present = false;
    if (arg == "--text") {
      request->withText = true;
    } else if (arg == "--count") {
      request->countOnly = true;
    } else if (!OptionValue(args, &i, "--part", &value, &present) || present) {
      // Also reached when the value is missing; it is empty then and fails the length test. Of
      // several --part options the last one counts.
      if (value.size() != 1 || value[0] < '1' || value[0] > '4') {
        *error = "--part needs a part number, 1 to 4";
        return false;
      }
      request->part = static_cast<std::uint16_t>(value[0] - '0');
    } else if (!OptionValue(args, &i, "--in", &value, &present) || present) {
      if (value.empty()) {
        *error = "--in needs passages, as in --in Matt-John or --in \"Ps 119\"";
        return false;
      }
      // Each --in adds its passages to those before.
      request->within.push_back(value);
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      *error = "find has no option " + arg;
      return false;
    } else {
      // An argument with a single dash lands here too, and its letters are read as a word.
      FindPattern pattern;
      if (!ParseFindPattern(arg, &pattern, error)) return false;
      request->patterns.push_back(pattern);
    }
  }
  if (request->patterns.empty()) {
    *error = "find needs at least one word, phrase or Strong's number";
    return false;
  }
  return true;
}

bool NeedsVerseMaps(const FindRequest& request) {
  // The answer must keep step with MarkPattern: only a single word with a part goes to
  // MarkWordInPart, the one place that asks for verse maps by part.
  if (request.part == 0) return false;
  for (const FindPattern& p : request.patterns) {
    if (!p.strongs && p.words.size() == 1) return true;
  }
  return false;
}

void FindVerses(std::vector<FindPattern>& patterns, const FindSettings& settings, olb::VerseBitmap& result) {
  // Must come first: the word and phrase searches below work from the token lists it fills.
  CollectMatchingTokens(patterns);
  olb::VerseBitmap one{};
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    // The first pattern writes straight into `result` and each further one is ANDed in, so a verse
    // must satisfy them all. With no patterns `result` is left untouched; ParseFindArguments
    // refuses such a request.
    MarkPattern(patterns[p], settings, p == 0 ? result : one);
    if (p != 0) AndInto(result, one);
  }
}

}  // namespace query
