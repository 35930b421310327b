// V6 module source text for records of a pair.
#include "pairview/module_source.h"

#include <cstdio>
#include <vector>

namespace pairview {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// modconv's cleaning of one piece (the piece may end in '\n').
std::string CleanPiece(std::string_view piece, bool continuesLine) {
  std::string pairs;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '\\' && i + 1 < piece.size() && piece[i + 1] == '\\') {
      pairs += '*';
      ++i;
    } else {
      pairs += piece[i];
    }
  }
  std::string blanks;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i] == ' ' && i + 1 < pairs.size() && pairs[i + 1] == ' ') continue;
    blanks += pairs[i];
  }
  if (!continuesLine && !blanks.empty() && blanks[0] == ' ') blanks.erase(0, 1);
  return blanks;
}

// An asterisk that can be written as a pair of backslashes: not after a
// backslash, as "\\\\\\" reads as "*\\".
bool PaddingAsterisk(std::string_view piece, std::size_t i) {
  return piece[i] == '*' && (i == 0 || piece[i - 1] != '\\');
}

// Whether a piece that is not the first of its line can take `extra` more
// characters without changing what the cleaning makes of it.
bool CanPad(std::string_view piece, std::size_t extra) {
  if (piece.find(' ') != std::string_view::npos) return true;
  std::size_t usable = 0;
  for (std::size_t i = 0; i < piece.size(); ++i) usable += PaddingAsterisk(piece, i) ? 1u : 0u;
  return usable >= extra;
}

// Adds the `extra` characters: one of its blanks written as several, or
// asterisks as pairs of backslashes. False when the piece has neither to
// spare.
bool PadPiece(std::string_view piece, std::size_t extra, std::string* out) {
  if (!CanPad(piece, extra)) return false;
  const std::size_t blank = piece.find(' ');
  if (blank != std::string_view::npos) {
    out->append(piece.substr(0, blank));
    out->append(extra + 1, ' ');
    out->append(piece.substr(blank + 1));
    return true;
  }
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (extra > 0 && PaddingAsterisk(piece, i)) {
      out->append("\\\\");
      --extra;
    } else {
      *out += piece[i];
    }
  }
  return true;
}

}  // namespace

std::string ReadBackLine(std::string_view source, std::size_t textSoFar) {
  std::string line(source);
  line += '\n';
  std::string text;
  bool lineHasText = false;
  // modconv drops a piece that would take the record past its limit.
  auto append = [&](const std::string& piece) {
    if (textSoFar + text.size() + piece.size() > kRecordTextLimit) return false;
    text += piece;
    return true;
  };
  for (std::size_t start = 0; start < line.size();) {
    const std::size_t length = std::min(kSourcePiece, line.size() - start);
    std::string_view piece(line.data() + start, length);
    const bool continues = start > 0;
    start += length;
    if (!continues && IsDigit(piece[0])) return "\n";
    std::string cleaned = CleanPiece(piece, continues);
    if (cleaned == "\n") {
      if (continues && lineHasText) append("\r");
      continue;
    }
    if (cleaned.empty()) continue;
    if (cleaned.back() == '\n') cleaned.back() = '\r';
    if (append(cleaned)) lineHasText = true;
  }
  return text;
}

namespace {

// Lays the line out in pieces as described in module_source.h. With
// `continuation` the line's first piece follows a piece that modconv drops
// (so none of its pieces is the first of a physical line).
bool LayOut(std::string_view line, bool continuation, std::string* source) {
  // Where a boundary must fall: between two blanks or two backslashes.
  std::vector<std::size_t> required;
  for (std::size_t j = 1; j < line.size(); ++j) {
    if ((line[j - 1] == ' ' && line[j] == ' ') || (line[j - 1] == '\\' && line[j] == '\\')) required.push_back(j);
  }
  std::size_t next = 0;  // the first required boundary not yet placed
  std::size_t start = 0;
  bool first = !continuation;
  while (start < line.size()) {
    while (next < required.size() && required[next] <= start) ++next;
    // The first piece starts with blanks when it needs padding or when the
    // line starts with a digit; its cleaning removes them.
    const std::size_t protect = first && IsDigit(line[0]) ? 1 : 0;
    const std::size_t rest = line.size() - start;
    if (next == required.size() && rest + protect <= kSourcePiece) {
      source->append(protect, ' ');
      source->append(line.substr(start));
      return true;
    }
    std::size_t end = start + kSourcePiece - protect;
    if (next < required.size()) {
      const std::size_t boundary = required[next];
      const std::size_t rem = (boundary - start) % kSourcePiece;
      if (boundary - start + protect <= kSourcePiece) {
        end = boundary;
      } else if (rem != 0 && rem + protect <= kSourcePiece &&
                 (first || CanPad(line.substr(start, rem), kSourcePiece - rem))) {
        // A short padded piece now, so that whole pieces reach the boundary.
        end = start + rem;
      }
    }
    const std::size_t extra = kSourcePiece - (end - start);
    std::string_view piece = line.substr(start, end - start);
    if (first) {
      source->append(extra, ' ');
      source->append(piece);
    } else if (extra == 0) {
      source->append(piece);
    } else if (!PadPiece(piece, extra, source)) {
      return false;
    }
    start = end;
    first = false;
  }
  return true;
}

bool HasNoSourceForm(std::string_view line) {
  if (line.empty()) return true;
  for (char c : line) {
    if (c == '\n' || c == '\r' || c == '\0' || c == '\x1a') return true;
  }
  return false;
}

}  // namespace

bool SourceLineFor(std::string_view line, std::size_t textSoFar, std::string* source) {
  source->clear();
  if (HasNoSourceForm(line)) return false;
  std::string expected(line);
  expected += '\r';
  if (line[0] != ' ' && LayOut(line, false, source) && ReadBackLine(*source, textSoFar) == expected) return true;
  // A line that starts with a blank is left by modconv only when the pieces
  // before it on its physical line were dropped for taking the record past
  // its limit: near the limit, the same gives it back.
  source->assign(kSourcePiece, 'x');
  return textSoFar + kSourcePiece > kRecordTextLimit && LayOut(line, true, source) &&
         ReadBackLine(*source, textSoFar) == expected;
}

bool RecordSource(std::string_view text, std::string* source) {
  source->clear();
  // modconv holds at most 29,999 characters of a record, its last CR among them.
  if (text.empty() || text.size() + 1 > kRecordTextLimit) return false;
  std::string line;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\r', start);
    if (end == std::string_view::npos) end = text.size();
    if (!SourceLineFor(text.substr(start, end - start), start, &line)) return false;
    source->append(line);
    source->append("\r\n");
    start = end + 1;
  }
  return true;
}

namespace {

constexpr long kGroupRecords = 50;
constexpr long kHebrewRecords = 8853;  // Hebrew numbers 1 to 8853; Greek keys follow
constexpr long kGreekRecords = 5899;
constexpr long kOldTestamentVerses = 23145;
constexpr long kNewTestamentVerses = 7957;
constexpr long kJohnFirstVerse = 26045;     // Word Pictures' first loop stops before this key
constexpr long kActsFirstVerse = 26924;     // and its second loop covers keys from here
constexpr long kHebrewsFirstVerse = 29964;  // to below here
constexpr long kLastVerseGroup = 23144;     // the group offset of source file V31100

// The source number of a verse key, New Testament first.
long VerseSourceNumber(long key) {
  const long n = key + 1;
  return n > kOldTestamentVerses ? n - kOldTestamentVerses : n + kNewTestamentVerses;
}

// The first number of the source file modconv opens for a group offset.
long VerseGroupFile(long offset) {
  const long source = offset >= kOldTestamentVerses + 1 ? offset - (kOldTestamentVerses + 1) : offset + 7956;
  return source / kGroupRecords * kGroupRecords;
}

// Whether a verse loop from `from` below `below` opens the file of `number`.
bool VerseLoopReads(long from, long below, long number) {
  const long file = number / kGroupRecords * kGroupRecords;
  for (long offset = from; offset < below; offset += kGroupRecords) {
    if (VerseGroupFile(offset) == file) return true;
  }
  return false;
}

const char* VerseModule(int type) {
  switch (type) {
    case 3:
      return "TSK";
    case 4:
      return "NOTES";
    case 5:
      return "PNT";
    case 8:
      return "MARGINOT";
    default:
      return "RWP";
  }
}

}  // namespace

bool ModuleSlotOf(int modconvType, long key, ModuleSlot* slot) {
  switch (modconvType) {
    case 1:
    case 2: {
      const bool second = modconvType == 2;
      if (key >= 1 && key <= kHebrewRecords) {
        *slot = {second ? "2HEBREW" : "HEBREW", 'H', key};
        return true;
      }
      if (key > kHebrewRecords && key <= kHebrewRecords + kGreekRecords) {
        *slot = {second ? "2GREEK" : "GREEK", 'G', key - kHebrewRecords};
        return true;
      }
      return false;
    }
    case 6:
    case 7:
      if (key < 0 || key > recordpair::kTopicsRecords) return false;
      *slot = {modconvType == 6 ? "TOPICS" : "2TOPICS", 'T', key};
      return true;
    case 3:
    case 4:
    case 5:
    case 8:
    case 9: {
      if (key < 0 || key >= recordpair::kVerseKeyedRecords) return false;
      const long number = VerseSourceNumber(key);
      bool read = false;
      if (modconvType == 9) {
        read = (key < kJohnFirstVerse && VerseLoopReads(0, kJohnFirstVerse, number)) ||
               (key >= kActsFirstVerse && key < kHebrewsFirstVerse &&
                VerseLoopReads(kActsFirstVerse, kHebrewsFirstVerse, number));
      } else {
        read = VerseLoopReads(0, recordpair::kVerseKeyedRecords, number) ||
               VerseGroupFile(kLastVerseGroup) == number / kGroupRecords * kGroupRecords;
      }
      if (!read) return false;
      *slot = {VerseModule(modconvType), 'V', number};
      return true;
    }
    default:
      return false;
  }
}

std::string GroupFilePath(const std::string& moduleName, char fileLetter, long number) {
  char name[64];
  std::snprintf(name, sizeof name, ".%03ld/%c%05ld", number / 3000 * 30, fileLetter,
                number / kGroupRecords * kGroupRecords);
  return moduleName + name;
}

}  // namespace pairview
