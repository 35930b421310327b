// The helpers every olbquery command shares: arguments, verse sets in
// lines or JSON Lines, notes.
#include "query/command_context.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "olbroutines/database.h"
#include "platform/paths.h"
#include "query/check.h"
#include "query/json_output.h"
#include "query/versification.h"

namespace query {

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

void AppendVerseSetLine(const Context& ctx, std::string& out, std::uint16_t verse, const std::string* text) {
  if (ctx.json) {
    AppendJsonVerse(out, verse, ctx.canon, text);
    return;
  }
  AppendVerse(ctx, out, verse);
  if (text != nullptr) {
    out += ' ';
    out += *text;
  }
  out += '\n';
}

void AppendVerseCount(const Context& ctx, std::string& out, std::size_t count) {
  if (ctx.json) return;
  out += std::to_string(count);
  out += " verses\n";
}

void PrintVerseSet(Context& ctx, const olb::VerseBitmap& bitmap, const VerseSetForm& form) {
  std::string text;
  unsigned long count = 0;
  std::string verseText;
  for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
    if (bitmap[byte] == 0) continue;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (!((static_cast<unsigned>(bitmap[byte]) >> bit) & 1u)) continue;
      const auto verse = static_cast<std::uint16_t>(byte * 8 + bit + 1);
      ++count;
      if (form.countOnly) continue;
      if (form.withText) {
        ReadingVerse(ctx, verse);
        olb::GetVerseText(verseText, verse, 7, 0, 0);
        const std::string line = OneLineText(verseText);
        AppendVerseSetLine(ctx, text, verse, &line);
      } else {
        AppendVerseSetLine(ctx, text, verse, nullptr);
      }
    }
    // Written in pieces: a set of every verse is half a megabyte of text.
    if (text.size() >= kOutputPiece) {
      ctx.out << text;
      text.clear();
    }
  }
  if (form.countOnly && ctx.json) {
    JsonObject object;
    object.AddNumber("verses", static_cast<long long>(count));
    object.AppendLine(text);
  } else {
    AppendVerseCount(ctx, text, count);
  }
  ctx.out << text;
}

// A note for the user on the error stream; the output is unchanged.
void Note(Context& ctx, const std::string& text) { ctx.err << kProgram << ": note: " << text << '\n'; }

void ReadingVerse(Context& ctx, std::uint16_t verse) {
  // TEXT.DAT's size is taken once: a command may read every verse.
  if (ctx.textSizeKnown == 0) ctx.textSizeKnown = TextFileSize(&ctx.textSize) ? 1 : -1;
  if (ctx.textSizeKnown == 1 && VerseLiesPastText(verse, ctx.textSize)) ctx.versesPastText.push_back(verse);
}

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

const WordIndex& PrepareWordIndex(Context& ctx) {
  if (!ctx.indexChecked) {
    ctx.index = FindWordIndex(ctx.directory, ctx.supplemental);
    UseWordIndex(ctx.index, ctx.supplemental);
    ctx.indexChecked = true;
  }
  return ctx.index;
}

void NoteWordIndex(Context& ctx, const std::string& withoutIndex, const std::string& unfit) {
  const WordIndex& index = PrepareWordIndex(ctx);
  std::string note = WordIndexNote(index, ctx.directory, ctx.supplemental);
  if (note.empty()) return;
  const std::string& meaning = index.state == WordIndexState::kNone ? withoutIndex : unfit;
  if (!meaning.empty()) note += ": " + meaning;
  Note(ctx, note);
}

void NoteSupplementalFiles(Context& ctx) {
  NoteWordIndex(ctx, "the verse part is not tested, every verse of a word's list counts", "");
}

namespace {

// A verse's text on one line, appended to `line`: the blank that opens
// every joined text dropped, a part break shown as "|" (as olbmake writes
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

}  // namespace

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

}  // namespace query
