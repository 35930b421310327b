// olbquery: argument parsing and the commands, each a thin layer over one
// or a few library operations that prints their result.
#include "query/olbquery.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/arguments.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "query/check.h"
#include "query/versification.h"
#include "query/word_index.h"

namespace query {

namespace {

constexpr const char* kProgram = "olbquery";

// Raised by a command: what to print on the error stream and the status.
struct Failure {
  int status = kExitOk;
  std::string message;
};

struct Context {
  Context(std::ostream& output, std::ostream& errors) : out(output), err(errors) {}
  std::ostream& out;
  std::ostream& err;
  int database = 0;
  bool canon = false;  // numbered as the 31102-verse canon: references apply
  std::string directory;
  std::string supplemental;  // --supplemental as given, "" for none
  bool indexChecked = false;
  WordIndex index;
  int status = kExitOk;  // the status of a command that finished but found a fault
  std::vector<std::uint16_t> versesPastText;  // verses read whose bytes lie past TEXT.DAT
  Failure failure;
};

// ---- Arguments ----

// A decimal number 0 to `maximum`; false for anything else.
bool ParseNumber(const std::string& text, unsigned long maximum, unsigned long* value) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  if (v > maximum) return false;
  *value = v;
  return true;
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool Fail(Context& ctx, int status, const std::string& message) {
  ctx.failure.status = status;
  ctx.failure.message = message;
  return false;
}

// A 16-bit (or smaller) numeric argument of a command; a usage error
// otherwise.
bool NumberArgument(Context& ctx, const std::string& text, const char* what, unsigned long low, unsigned long high,
                    std::uint16_t* value) {
  unsigned long v = 0;
  if (!ParseNumber(text, high, &v) || v < low) {
    return Fail(ctx, kExitUsage,
                std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not '" + text + "'");
  }
  *value = static_cast<std::uint16_t>(v);
  return true;
}

// A verse: its number in the database, or a reference when the database has
// the canon. A verse that the database does not have is an error.
bool VerseArgument(Context& ctx, const std::string& text, std::uint16_t* verse) {
  std::uint16_t last = olb::currentDatabase->lastVerse();
  if (AllDigits(text)) {
    unsigned long v = 0;
    unsigned long limit = last != 0 ? last : 65535;
    if (!ParseNumber(text, limit, &v) || v == 0) {
      return Fail(ctx, kExitFailure,
                  "verse " + text + " is not in the database (its verses are 1 to " + std::to_string(limit) + ")");
    }
    *verse = static_cast<std::uint16_t>(v);
    return true;
  }
  if (!ctx.canon) {
    return Fail(ctx, kExitFailure,
                "'" + text + "' is not a verse number (references such as John 3:16 need a database "
                "numbered as the 31102-verse canon)");
  }
  std::string error;
  std::uint16_t v = ParseReference(text, &error);
  if (v == 0) return Fail(ctx, kExitFailure, error);
  *verse = v;
  return true;
}

// ---- Output ----

// Long outputs are collected and written in pieces of about this size.
constexpr std::size_t kOutputPiece = 1 << 16;

// A verse line's start: the number, then the reference when there is one.
void AppendVerse(const Context& ctx, std::string& text, std::uint16_t verse) {
  char number[8];
  char* end = std::to_chars(number, number + sizeof number, verse).ptr;
  text.append(number, static_cast<std::size_t>(end - number));
  if (ctx.canon && verse >= 1 && verse <= kCanonVerses) {
    text += ' ';
    AppendReference(text, verse);
  }
}

std::string VerseLine(const Context& ctx, std::uint16_t verse) {
  std::string line;
  AppendVerse(ctx, line, verse);
  return line;
}

void PrintVerseSet(Context& ctx, const olb::VerseBitmap& bitmap) {
  std::string text;
  unsigned long count = 0;
  for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
    if (bitmap[byte] == 0) continue;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (!((static_cast<unsigned>(bitmap[byte]) >> bit) & 1u)) continue;
      AppendVerse(ctx, text, static_cast<std::uint16_t>(byte * 8 + bit + 1));
      text += '\n';
      ++count;
    }
    // Written in pieces: a set of every verse is half a megabyte of text.
    if (text.size() >= kOutputPiece) {
      ctx.out << text;
      text.clear();
    }
  }
  text += std::to_string(count) + " verses\n";
  ctx.out << text;
}

// A note for the user on the error stream; the output is unchanged.
void Note(Context& ctx, const std::string& text) { ctx.err << kProgram << ": note: " << text << '\n'; }

// Called for every verse a command reads: a verse whose bytes lie past the
// end of TEXT.DAT reads as empty or cut short, and the run must not end as
// if it had been read.
void ReadingVerse(Context& ctx, std::uint16_t verse) {
  if (VerseLiesPastText(verse)) ctx.versesPastText.push_back(verse);
}

// Names each verse that could not be read whole; kExitFailure when any.
int ReportVersesPastText(Context& ctx) {
  std::vector<std::uint16_t>& verses = ctx.versesPastText;
  if (verses.empty()) return kExitOk;
  ctx.out.flush();  // the verses read come first
  std::sort(verses.begin(), verses.end());
  verses.erase(std::unique(verses.begin(), verses.end()), verses.end());
  for (std::uint16_t verse : verses) {
    ctx.err << kProgram << ": verse " << VerseLine(ctx, verse)
            << ": its text lies past the end of TEXT.DAT (the database is damaged; see check)\n";
  }
  return kExitFailure;
}

// The word index, looked for and checked once by the first command that
// uses it, and handed to the library's word search.
const WordIndex& PrepareWordIndex(Context& ctx) {
  if (!ctx.indexChecked) {
    ctx.index = FindWordIndex(ctx.directory, ctx.supplemental);
    UseWordIndex(ctx.index, ctx.supplemental);
    ctx.indexChecked = true;
  }
  return ctx.index;
}

// The note of a word index that is missing or does not fit, with what that
// means for the command's answer (`withoutIndex` when none was found,
// `unfit` when it does not fit; either may be empty); nothing for an index
// that fits.
void NoteWordIndex(Context& ctx, const std::string& withoutIndex, const std::string& unfit) {
  const WordIndex& index = PrepareWordIndex(ctx);
  std::string note = WordIndexNote(index, ctx.directory, ctx.supplemental);
  if (note.empty()) return;
  const std::string& meaning = index.state == WordIndexState::kNone ? withoutIndex : unfit;
  if (!meaning.empty()) note += ": " + meaning;
  Note(ctx, note);
}

// For the library's own word search, which uses what it finds.
void NoteSupplementalFiles(Context& ctx) {
  NoteWordIndex(ctx, "the verse part is not tested, every verse of a word's list counts", "");
}

// Bytes of a text piece with CR and LF made visible.
std::string ShowLineBreaks(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

// A verse's text on one line, appended to `line`: the blank that opens
// every joined text dropped, a part break shown as "|" (as makedb writes
// it) and any other line break or tab as a blank. The runs between those
// characters are appended whole.
void AppendOneLineText(const std::string& text, std::string& line) {
  std::size_t i = (!text.empty() && text[0] == ' ') ? 1 : 0;
  std::size_t run = i;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n' && c != '\t') continue;
    line.append(text, run, i - run);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      line += '|';
      ++i;
    } else {
      line += ' ';
    }
    run = i + 1;
  }
  line.append(text, run, std::string::npos);
}

// The text from `from` to the end of `line` made one line in place, as
// AppendOneLineText makes it. Most verses hold no line break or tab: the
// byte-by-byte pass starts at the first one, if there is one.
void MakeOneLine(std::string& line, std::size_t from) {
  if (from < line.size() && line[from] == ' ') line.erase(from, 1);
  std::size_t first = line.size();
  for (char special : {'\r', '\n', '\t'}) {
    const void* at = std::memchr(line.data() + from, special, first - from);
    if (at != nullptr) first = static_cast<std::size_t>(static_cast<const char*>(at) - line.data());
  }
  std::size_t write = first;
  for (std::size_t read = first; read < line.size(); ++read) {
    char c = line[read];
    if (c == '\r' && read + 1 < line.size() && line[read + 1] == '\n') {
      c = '|';
      ++read;
    } else if (c == '\r' || c == '\n' || c == '\t') {
      c = ' ';
    }
    line[write++] = c;
  }
  line.resize(write);
}

std::string OneLineText(const std::string& text) {
  std::string line;
  AppendOneLineText(text, line);
  return line;
}

// Commands that read many words or verses hold the small index files in
// memory, so that a word's spelling (TOKENS.DAT, XREFNDX.DAT) and a verse's
// place (TEXTNDX.DAT) are not read from the disk again and again.
void CacheIndexFiles(const Context& ctx, bool verses) {
  olb::LoadIndexCaches(1);
  if (verses) olb::LoadFileCache(olb::kTextndxSlot, olb::textndxSizes[ctx.database]);
}

// For a command that assembles the text of many verses: TEXT.DAT read once
// and every word's text decoded once, instead of a read per verse and a
// spelling block per token. Outputs are the same either way.
void PrepareManyVerses(const Context& ctx) {
  CacheIndexFiles(ctx, true);
  olb::LoadWholeFileCache(olb::kTextSlot);
  olb::LoadWordTexts();
}

// ---- Commands ----

bool CommandInfo(Context& ctx, const std::vector<std::string>&) {
  std::string a, b, c;
  olb::DatabaseIdParts(ctx.database, a, b, c);
  std::string directory;
  olb::DatabaseDirectory(ctx.database, directory);
  auto part = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
  const olb::DatabaseRecord& db = *olb::currentDatabase;
  ctx.out << "id: " << part(a) << ' ' << part(b) << ' ' << part(c) << '\n'
          << "directory: " << directory << '\n'
          << "words: " << db.dictionarySize << '\n'
          << "last verse: " << db.lastVerse() << '\n'
          << "second section: " << db.secondSectionStart() << '\n';
  return true;
}

bool CommandText(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t verse = 0, partFlags = 7, keepNumbers = 0, flags = 0;
  if (!VerseArgument(ctx, args[0], &verse)) return false;
  if (args.size() > 1 && !NumberArgument(ctx, args[1], "PARTFLAGS", 0, 65535, &partFlags)) return false;
  if (args.size() > 2 && !NumberArgument(ctx, args[2], "KEEPNUMBERS", 0, 255, &keepNumbers)) return false;
  if (args.size() > 3 && !NumberArgument(ctx, args[3], "FLAGS", 0, 255, &flags)) return false;
  std::string text;
  ReadingVerse(ctx, verse);
  olb::GetVerseText(text, verse, partFlags, static_cast<std::uint8_t>(keepNumbers), static_cast<std::uint8_t>(flags));
  text += '\n';
  ctx.out << text;
  return true;
}

bool CommandPieces(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t verse = 0, partFlags = 7;
  if (!VerseArgument(ctx, args[0], &verse)) return false;
  if (args.size() > 1 && !NumberArgument(ctx, args[1], "PARTFLAGS", 0, 65535, &partFlags)) return false;
  std::vector<std::uint16_t> list;
  ReadingVerse(ctx, verse);
  olb::ReadFilteredVerse(verse, list, partFlags, 0, 0, 0);
  std::size_t n = list.empty() ? 0 : list[0];
  if (n + 1 > list.size()) n = list.size() - (list.empty() ? 0 : 1);
  std::string text;
  std::uint16_t position = 1;
  while (position <= n) {
    std::uint16_t before = position;
    const std::string& piece = olb::NextTextPiece(position, list);
    text += std::to_string(position) + '\t' + ShowLineBreaks(piece) + '\n';
    if (position <= before) break;  // never loop on a piece that does not advance
  }
  ctx.out << text;
  return true;
}

bool CommandVerses(Context& ctx, const std::vector<std::string>& args) {
  std::uint8_t found = 0;
  std::uint16_t token = olb::FindWord(args[0].c_str(), &found);
  std::uint16_t count = 0;
  std::vector<std::uint16_t> list;
  olb::ReadWordVerses(count, list);
  std::string text = "token " + std::to_string(token) + " found " + std::to_string(found) + '\n';
  std::size_t n = list.empty() ? 0 : list[0];
  if (n + 1 > list.size()) n = list.empty() ? 0 : list.size() - 1;
  for (std::size_t i = 1; i <= n; ++i) text += VerseLine(ctx, list[i]) + '\n';
  text += std::to_string(n) + " verses\n";
  ctx.out << text;
  return true;
}

bool CommandWord(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t part = 0;
  if (!NumberArgument(ctx, args[1], "PART", 1, 4, &part)) return false;
  std::uint8_t found = 0;
  std::uint16_t token = olb::FindWord(args[0].c_str(), &found);
  if (!found) {
    Note(ctx, "'" + args[0] + "' is not in the dictionary; these are the verses of its neighbour '" +
                  std::string(olb::currentDatabase->wordText) + "'");
  }
  NoteSupplementalFiles(ctx);
  olb::VerseBitmap bitmap{};
  olb::WordVerseMap(token, bitmap, part);
  PrintVerseSet(ctx, bitmap);
  return true;
}

bool CommandSearch(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t type = 0, part = 0;
  if (!NumberArgument(ctx, args[1], "TYPE", 0, 65535, &type)) return false;
  if (!NumberArgument(ctx, args[2], "PART", 1, 4, &part)) return false;
  NoteSupplementalFiles(ctx);
  olb::VerseBitmap result{};
  olb::VerseBitmap work{};
  olb::SearchWords(args[0], type, result, work, part);
  PrintVerseSet(ctx, result);
  return true;
}

bool CommandXref(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t verse = 0;
  if (!VerseArgument(ctx, args[0], &verse)) return false;
  olb::VerseBitmap bitmap{};
  int result = olb::CrossReferenceMap(verse, bitmap);
  if (result == 0) {
    std::string path;
    olb::SiblingFilePath(olb::kCxrefndxSlot, path, ctx.directory);
    Note(ctx, "no cross references: the CXREF files beside the database (" + path + ") cannot be opened");
  }
  ctx.out << "result " << result << '\n';
  PrintVerseSet(ctx, bitmap);
  return true;
}

bool CommandNumber(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t number = 0, section = 0;
  if (!NumberArgument(ctx, args[0], "N", 0, 65535, &number)) return false;
  if (!NumberArgument(ctx, args[1], "SECTION", 0, 65535, &section)) return false;
  if (!olb::currentDatabase->hasXrefndxs) {
    Note(ctx, "the database has no usable XREFNDXS.DAT: no numbered lists");
  }
  olb::VerseBitmap bitmap{};
  olb::NumberVerseMap(number, bitmap, section == 1 ? 1 : 0);
  PrintVerseSet(ctx, bitmap);
  return true;
}

bool CommandRange(Context& ctx, const std::vector<std::string>&) {
  std::uint16_t first = 0, last = 0, offset = 0;
  olb::AlphabeticWordRange(first, last, offset);
  ctx.out << "first " << first << " last " << last << " offset " << offset << '\n';
  return true;
}

bool CommandSpelling(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t entry = 0;
  if (!NumberArgument(ctx, args[0], "ENTRY", 0, 65535, &entry)) return false;
  std::string text;
  olb::WordSpelling(entry, text);
  text += '\n';
  ctx.out << text;
  return true;
}

bool CommandPosition(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t verse = 0;
  if (!VerseArgument(ctx, args[0], &verse)) return false;
  ctx.out << olb::CrossReferencePosition(verse) << '\n';
  return true;
}

bool CommandRun(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t first = 0, count = 0;
  if (!VerseArgument(ctx, args[0], &first)) return false;
  if (!NumberArgument(ctx, args[1], "COUNT", 0, 65535, &count)) return false;
  std::uint16_t last = olb::currentDatabase->lastVerse();
  if (count > 0 && last != 0 && static_cast<unsigned long>(first) + count - 1 > last) {
    return Fail(ctx, kExitFailure,
                "the run of " + std::to_string(count) + " verses from verse " + std::to_string(first) +
                    " goes past the last verse, " + std::to_string(last));
  }
  std::vector<unsigned char> bytes;
  std::vector<std::uint16_t> lengths;
  for (std::uint32_t v = first; v < std::uint32_t{first} + count; ++v) ReadingVerse(ctx, static_cast<std::uint16_t>(v));
  olb::ReadVerseRun(bytes, lengths, first, count);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  std::size_t at = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    text += std::to_string(first + i) + ' ' + std::to_string(lengths[i]) + ' ';
    for (std::size_t k = 0; k < lengths[i] && at < bytes.size(); ++k, ++at) {
      text += kHex[bytes[at] >> 4];
      text += kHex[bytes[at] & 15];
    }
    text += '\n';
  }
  ctx.out << text;
  return true;
}

bool CommandSibling(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t file = 0;
  if (!NumberArgument(ctx, args[0], "FILENUMBER", 0, olb::kFileSlots - 1, &file)) return false;
  std::string path;
  olb::SiblingFilePath(file, path, ctx.directory);
  ctx.out << path << '\n';
  return true;
}

// One word of `find` in capitals: the letters, how they must match (0: the
// whole word; else SearchWords' match types) and the dictionary words that
// match them.
struct FindPattern {
  std::string letters;
  std::uint16_t type = 0;
  bool scan = false;  // the matching tokens are collected by the scan
  std::vector<std::uint16_t> tokens;
};

FindPattern ParseFindWord(const std::string& word) {
  FindPattern p;
  for (char c : word) p.letters += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  bool leading = p.letters.size() > 1 && p.letters.front() == '*';
  bool trailing = p.letters.size() > 1 && p.letters.back() == '*';
  if (leading) p.letters.erase(0, 1);
  if (trailing) p.letters.pop_back();
  p.type = leading && trailing ? olb::kMatchSubstring
           : leading           ? olb::kMatchSuffix
           : trailing          ? olb::kMatchPrefix
                               : 0;
  return p;
}

bool PatternMatches(const FindPattern& p, const std::string& capitals) {
  if (p.type == 0) return capitals == p.letters;
  std::size_t at = capitals.find(p.letters);
  if (p.type == olb::kMatchSuffix) return at != std::string::npos && at + p.letters.size() == capitals.size();
  if (p.type == olb::kMatchPrefix) return at == 0;
  return at != std::string::npos;
}

// One pass over the word tokens of the dictionary (those SearchWords
// examines: text beginning with a letter), each word's text in capitals
// matched against every pattern that asks for its tokens.
void CollectMatchingTokens(std::vector<FindPattern>& patterns) {
  bool any = false;
  for (const FindPattern& p : patterns) any = any || p.scan;
  if (!any) return;
  const olb::DatabaseRecord& db = *olb::currentDatabase;
  std::uint32_t end = olb::kFirstWordToken + static_cast<std::uint32_t>(db.dictionarySize);
  std::uint32_t numbers = db.firstNumberToken() != 0 ? db.firstNumberToken() : olb::kDefaultFirstNumberToken;
  if (end > numbers) end = numbers;
  std::string capitals;
  olb::WalkWordTokens(olb::kFirstWordToken, end, [&](std::uint16_t t) {
    const char* text = olb::currentDatabase->wordText;
    std::size_t length = strnlen(text, olb::kWordTextSize);
    if (length == 0 || !((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) return;
    capitals.assign(text, length);
    for (char& c : capitals) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    for (FindPattern& p : patterns) {
      if (p.scan && PatternMatches(p, capitals)) p.tokens.push_back(t);
    }
  });
}

void OrInto(olb::VerseBitmap& result, const olb::VerseBitmap& other) {
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = static_cast<unsigned char>(result[i] | other[i]);
}

// The parts of a verse that hold `token`, one bit each (bit 3 for parts 3
// and later), from the verse text itself: filtered as tallygen filters it
// (all parts, no numbers, the filter state fresh) and walked over its part
// separators. `list` is working storage.
unsigned PartsOfTokenInVerse(std::uint16_t verse, std::uint16_t token, std::vector<std::uint16_t>& list) {
  olb::ReadFilteredVerse(verse, list, 7, 7, 0, 0);
  std::size_t count = list.empty() ? 0 : std::min<std::size_t>(list[0], list.size() - 1);
  std::uint8_t separator = olb::currentDatabase->partSeparator;
  unsigned part = 0, parts = 0;
  for (std::size_t i = 1; i <= count; ++i) {
    if (list[i] == separator) {
      ++part;
    } else if (list[i] == token) {
      parts |= 1u << std::min(part, 3u);
    }
  }
  return parts;
}

// The verses of a word where it stands in verse part part - 1, read from
// the verses' text: what a word index that fits gives, without one.
void MarkVersesInPartFromText(Context& ctx, std::uint16_t token, std::uint16_t part, olb::VerseBitmap& result) {
  olb::TokenToText(token);
  std::uint16_t count = 0;
  std::vector<std::uint16_t> verses;
  olb::ReadWordVerses(count, verses);
  std::vector<std::uint16_t> list;
  for (std::size_t i = 1; i <= count && i < verses.size(); ++i) {
    ReadingVerse(ctx, verses[i]);
    if (PartsOfTokenInVerse(verses[i], token, list) & (1u << (part - 1))) olb::MarkVerse(result, verses[i]);
  }
}

// The verses of one word of `find`: with a part, those where a matching
// dictionary word stands in that part (through the word index, or from the
// verse text when `fromText`); without, every verse of a matching word's
// list.
void FindOneWord(Context& ctx, const FindPattern& p, std::uint16_t part, bool fromText, olb::VerseBitmap& result) {
  olb::ClearVerseBitmap(result);
  olb::VerseBitmap work{};
  if (!p.scan) {
    olb::SearchWords(p.letters, p.type, result, work, part);
    return;
  }
  std::vector<std::uint16_t> list;
  for (std::uint16_t token : p.tokens) {
    if (part != 0 && fromText) {
      MarkVersesInPartFromText(ctx, token, part, result);
      continue;
    }
    if (part != 0) {
      olb::WordVerseMap(token, work, part);
      OrInto(result, work);
      continue;
    }
    olb::TokenToText(token);
    std::uint16_t count = 0;
    olb::ReadWordVerses(count, list);
    for (std::size_t i = 1; i <= count && i < list.size(); ++i) olb::MarkVerse(result, list[i]);
  }
}

bool CommandFind(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t part = 0;
  bool withText = false;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--text") {
      withText = true;
    } else if (args[i] == "--part") {
      if (i + 1 >= args.size()) return Fail(ctx, kExitUsage, "--part needs a part number, 1 to 4");
      if (!NumberArgument(ctx, args[++i], "--part", 1, 4, &part)) return false;
    } else if (args[i].compare(0, 7, "--part=") == 0) {
      if (!NumberArgument(ctx, args[i].substr(7), "--part", 1, 4, &part)) return false;
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-') {
      return Fail(ctx, kExitUsage, "find has no option " + args[i]);
    } else {
      std::string letters = args[i];
      while (!letters.empty() && letters.front() == '*') letters.erase(0, 1);
      while (!letters.empty() && letters.back() == '*') letters.pop_back();
      if (letters.empty() || letters.find('*') != std::string::npos) {
        return Fail(ctx, kExitUsage, "'" + args[i] + "' is not a word (a '*' may stand at its start or end)");
      }
      words.push_back(args[i]);
    }
  }
  if (words.empty()) return Fail(ctx, kExitUsage, "find needs at least one word");
  // Without a word index that fits, the verse parts come from the text:
  // never a whole verse list counted for want of an index.
  bool fromText = false;
  if (part != 0) {
    NoteWordIndex(ctx, "the verse parts are read from the verse text", "the verse parts are read from the verse text");
    fromText = PrepareWordIndex(ctx).state != WordIndexState::kFits;
  }
  CacheIndexFiles(ctx, withText || fromText);
  std::vector<FindPattern> patterns;
  for (const std::string& word : words) {
    patterns.push_back(ParseFindWord(word));
    // A pattern limited to a part is SearchWords' own work, when the index
    // can be used.
    patterns.back().scan = part == 0 || patterns.back().type == 0 || fromText;
  }
  CollectMatchingTokens(patterns);
  olb::VerseBitmap all{};
  olb::VerseBitmap one{};
  for (std::size_t w = 0; w < patterns.size(); ++w) {
    FindOneWord(ctx, patterns[w], part, fromText, one);
    if (w == 0) {
      all = one;
    } else {
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned char>(all[i] & one[i]);
    }
  }
  if (!withText) {
    PrintVerseSet(ctx, all);
    return true;
  }
  std::string text;
  unsigned long count = 0;
  std::string verseText;
  for (std::uint32_t v = 1; v <= olb::kBitmapLastVerse; ++v) {
    if (!olb::VerseMarked(all, static_cast<std::uint16_t>(v))) continue;
    ReadingVerse(ctx, static_cast<std::uint16_t>(v));
    olb::GetVerseText(verseText, static_cast<std::uint16_t>(v), 7, 0, 0);
    text += VerseLine(ctx, static_cast<std::uint16_t>(v)) + ' ' + OneLineText(verseText) + '\n';
    ++count;
  }
  text += std::to_string(count) + " verses\n";
  ctx.out << text;
  return true;
}

bool CommandExport(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t partFlags = 7;
  if (!args.empty() && !NumberArgument(ctx, args[0], "PARTFLAGS", 0, 65535, &partFlags)) return false;
  std::uint16_t last = olb::currentDatabase->lastVerse();
  PrepareManyVerses(ctx);
  std::string text;
  for (std::uint32_t v = 1; v <= last; ++v) {
    Reference r;
    if (ctx.canon && VerseReference(static_cast<std::uint16_t>(v), &r)) {
      text += BookName(r.book) + '\t' + std::to_string(r.chapter) + '\t' + std::to_string(r.verse) + '\t';
    } else {
      text += "\t\t" + std::to_string(v) + '\t';
    }
    ReadingVerse(ctx, static_cast<std::uint16_t>(v));
    // The verse goes straight into the output, then becomes one line there.
    const std::size_t start = text.size();
    olb::AppendVerseText(text, static_cast<std::uint16_t>(v), partFlags, 0, 0);
    MakeOneLine(text, start);
    text += '\n';
    if (text.size() >= kOutputPiece) {
      ctx.out << text;
      text.clear();
      if (!ctx.out) return true;  // the write failure is reported once, at the end
    }
  }
  ctx.out << text;
  return true;
}

// Every file read and held against the others; one line per problem, then
// "ok" or the number of problems, which make the run fail.
bool CommandCheck(Context& ctx, const std::vector<std::string>&) {
  // A missing index is no fault of the database; one that does not fit is.
  if (PrepareWordIndex(ctx).state == WordIndexState::kDoesNotFit) NoteWordIndex(ctx, "", "");
  std::vector<std::string> problems = CheckDatabase(ctx.directory, ctx.supplemental);
  std::string text;
  for (const std::string& problem : problems) text += problem + '\n';
  text += problems.empty() ? std::string("ok\n") : std::to_string(problems.size()) + " problems\n";
  ctx.out << text;
  if (!problems.empty()) ctx.status = kExitFailure;
  return true;
}

using CommandFunction = bool (*)(Context&, const std::vector<std::string>&);

struct Command {
  const char* name;
  std::size_t minArgs;
  std::size_t maxArgs;  // kAnyCount: no limit
  const char* arguments;
  const char* help;
  CommandFunction run;
};

constexpr std::size_t kAnyCount = static_cast<std::size_t>(-1);

const Command kCommands[] = {
    {"info", 0, 0, "", "identifier, directory, word count, last verse, second section", CommandInfo},
    {"text", 1, 4, "VERSE [PARTFLAGS [KEEPNUMBERS [FLAGS]]]", "the verse's text (defaults 7 0 0)", CommandText},
    {"pieces", 1, 2, "VERSE [PARTFLAGS]", "the verse's text pieces: POSITION<TAB>PIECE", CommandPieces},
    {"verses", 1, 1, "WORD", "the word's token and whole verse list, in list order", CommandVerses},
    {"word", 2, 2, "WORD PART", "the verses where the word stands in verse part PART - 1 (1-4)", CommandWord},
    {"search", 3, 3, "PATTERN TYPE PART",
     "the verses of the words matching PATTERN, in capitals (TYPE 1 suffix,\n"
     "      2 prefix, 3 substring), in verse part PART - 1",
     CommandSearch},
    {"xref", 1, 1, "VERSE", "the verse's cross references (result 1, -1 none, 0 no CXREF files)", CommandXref},
    {"number", 2, 2, "N SECTION", "the verses of numbered list N (SECTION 1 first, else second)", CommandNumber},
    {"range", 0, 0, "", "the dictionary entries of the words that begin with a letter", CommandRange},
    {"spelling", 1, 1, "ENTRY", "the spelling of dictionary entry ENTRY (from 0)", CommandSpelling},
    {"position", 1, 1, "VERSE", "the verse's item in the cross-reference index", CommandPosition},
    {"run", 2, 2, "FIRST COUNT", "raw token bytes of COUNT verses: VERSE LENGTH HEX", CommandRun},
    {"sibling", 1, 1, "FILENUMBER", "the path of database file 0-9 beside the database directory", CommandSibling},
    {"find", 1, kAnyCount, "[--part N] [--text] WORD...",
     "the verses holding every WORD (any case; WORD* prefix, *WORD suffix,\n"
     "      *WORD* inside); --part N: in verse part N - 1; --text: with the text",
     CommandFind},
    {"export", 0, 1, "[PARTFLAGS]", "every verse as a line of makedb's TSV: book, chapter, verse, text",
     CommandExport},
    {"check", 0, 0, "", "reads every file of the database and names what does not hold; then ok\n"
     "      or N problems (exit status 1)", CommandCheck},
};

const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

std::string CommandUsage(const Command& command) {
  std::string line = std::string("olbquery [--supplemental DIR] DBDIR ") + command.name;
  if (command.arguments[0] != '\0') line += std::string(" ") + command.arguments;
  return line;
}

int UsageError(std::ostream& err, const std::string& message) {
  err << kProgram << ": " << message << '\n' << "Try 'olbquery --help'.\n";
  return kExitUsage;
}

// Whether Finish reports a failed write itself (RunOlbquery) or leaves it
// to the program's check of its standard output, which knows the system's
// reason (RunOlbqueryOnStandardOutput).
bool reportFailedWrite = true;

// The status after the output: a write that failed makes the run fail.
int Finish(std::ostream& out, std::ostream& err, int status) {
  out.flush();
  if (!out && !reportFailedWrite) return status != kExitOk ? status : kExitFailure;
  if (!out) {
    err << kProgram << ": cannot write the output\n";
    return kExitFailure;
  }
  return status;
}

// check on a database that does not open: why, in check's form.
int CheckUnopenedDatabase(std::ostream& out, std::ostream& err, const std::string& directory) {
  std::vector<std::string> problems = WhyDatabaseDoesNotOpen(directory);
  std::string text = "the database in " + directory + " does not open\n";
  for (const std::string& problem : problems) text += problem + '\n';
  text += std::to_string(problems.size() + 1) + " problems\n";
  out << text;
  return Finish(out, err, kExitFailure);
}

}  // namespace

std::string UsageText() {
  std::string text =
      "usage: olbquery [--supplemental DIR] DBDIR COMMAND [ARGS]\n"
      "       olbquery -h | --help | --version\n"
      "Reads the Online Bible database in DBDIR. The word index (made by tallygen)\n"
      "is SCHOLAR.WDS or the NAME.WDS tallygen writes for DBDIR, with its .XRF,\n"
      "in DBDIR or else in DIR.\n"
      "VERSE is a verse number, or a reference such as \"John 3:16\", Jn 3:16 or\n"
      "1Jn 1:9 when the database has the 31102-verse canon. Verse sets are printed\n"
      "one verse a line, then a line \"N verses\".\n"
      "Commands:\n";
  for (const Command& command : kCommands) {
    std::string left = std::string("  ") + command.name;
    if (command.arguments[0] != '\0') left += std::string(" ") + command.arguments;
    text += left + "\n      " + command.help + "\n";
  }
  text +=
      "Exit status: 0 done, 1 the database does not open, a verse that does not\n"
      "exist or lies past the end of TEXT.DAT, problems found by check or a\n"
      "failed write, 2 wrong arguments.\n";
  return text;
}

int RunOlbquery(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string supplemental;
  bool supplementalGiven = false;
  std::vector<std::string> positional;
  std::size_t i = 0;
  // Options stand before DBDIR; everything after COMMAND is the command's.
  for (; i < args.size() && positional.size() < 2; ++i) {
    const std::string& arg = args[i];
    if (platform::IsHelpArgument(arg)) {
      out << UsageText();
      return Finish(out, err, kExitOk);
    }
    if (arg == "--version") {
      out << platform::VersionLine(kProgram);
      return Finish(out, err, kExitOk);
    }
    if (positional.empty() && arg == "--supplemental") {
      if (i + 1 >= args.size()) return UsageError(err, "--supplemental needs a directory");
      supplemental = args[++i];
      supplementalGiven = true;
    } else if (positional.empty() && arg.compare(0, 15, "--supplemental=") == 0) {
      supplemental = arg.substr(15);
      supplementalGiven = true;
    } else if (positional.empty() && arg == "--") {
      if (i + 1 < args.size()) positional.push_back(args[++i]);
    } else if (positional.empty() && arg.size() > 1 && arg[0] == '-') {
      return UsageError(err, "unknown option '" + arg + "'");
    } else {
      positional.push_back(arg);
    }
  }
  // A directory given as "C:\DB\" on Windows swallows what follows it.
  std::vector<std::string> paths = positional;
  paths.push_back(supplemental);
  const std::string problem = platform::ArgumentProblem(kProgram, paths);
  if (!problem.empty()) {
    err << problem;
    return kExitUsage;
  }
  if (positional.empty()) return UsageError(err, "no database directory given");
  if (positional.size() < 2) return UsageError(err, "no command given");
  const Command* command = FindCommand(positional[1]);
  if (command == nullptr) return UsageError(err, "unknown command '" + positional[1] + "'");
  std::vector<std::string> operands(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (operands.size() < command->minArgs || (command->maxArgs != kAnyCount && operands.size() > command->maxArgs)) {
    return UsageError(err, std::string("wrong arguments for ") + command->name + "; usage: " + CommandUsage(*command));
  }

  olb::ResetDatabases();
  olb::supplementalDir.clear();
  olb::supplementalName = "SCHOLAR";
  if (supplementalGiven && !supplemental.empty()) {
    olb::supplementalDir = supplemental;
    if (!platform::IsSeparator(supplemental.back())) olb::supplementalDir += '/';
  }
  const std::string& directory = positional[0];
  if (!olb::OpenDatabase(directory)) {
    if (command->run == CommandCheck) return CheckUnopenedDatabase(out, err, directory);
    err << kProgram << ": cannot open the database in " << directory
        << " (it needs TEXT.DAT, TEXTNDX.DAT, TOKENS.DAT, XREF.DAT, XREFNDX.DAT, VERSION.DAT and ID.DAT)\n";
    return kExitFailure;
  }
  Context ctx(out, err);
  ctx.database = olb::openDatabaseCount - 1;
  olb::SelectDatabase(ctx.database, 1);
  if (olb::currentDatabase == nullptr || !olb::currentDatabase->filesOpen) {
    err << kProgram << ": cannot open the files of the database in " << directory << '\n';
    return kExitFailure;
  }
  ctx.directory = olb::currentDatabase->directory;
  if (supplementalGiven) ctx.supplemental = supplemental;
  ctx.canon = olb::currentDatabase->lastVerse() == kCanonVerses &&
              olb::currentDatabase->secondSectionStart() == kCanonSecondSection;
  if (!command->run(ctx, operands)) {
    if (ctx.failure.status == kExitUsage) {
      return UsageError(err, ctx.failure.message + "; usage: " + CommandUsage(*command));
    }
    err << kProgram << ": " << ctx.failure.message << '\n';
    ReportVersesPastText(ctx);
    return Finish(out, err, ctx.failure.status);
  }
  int status = ReportVersesPastText(ctx);
  return Finish(out, err, status != kExitOk ? status : ctx.status);
}

int RunOlbqueryOnStandardOutput(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  reportFailedWrite = false;
  int status = RunOlbquery(args, out, err);
  reportFailedWrite = true;
  return status;
}

}  // namespace query
