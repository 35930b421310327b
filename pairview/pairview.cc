// pairview: argument parsing and the commands, each a thin layer over the
// pair reader that prints its result.
#include "pairview/pairview.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <set>

#include "pairview/module_source.h"
#include "platform/ascii.h"
#include "platform/directories.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "query/json_output.h"
#include "query/versification.h"
#include "recordpair/record_pair_reader.h"

namespace pairview {

namespace {

using recordpair::DecodeResult;
using recordpair::PairReader;
using recordpair::ReachedRecord;
using recordpair::Record;
using recordpair::RecordClass;

constexpr const char* kProgram = "pairview";

// Output is collected and written in pieces of about this size.
constexpr std::size_t kOutputPiece = 1 << 16;

struct Context {
  Context(platform::Console& output, std::ostream& errors) : out(output), err(errors) {}
  platform::Console& out;
  std::ostream& err;
  bool json = false;
  recordpair::PairLocation location;
  PairReader pair;
  recordpair::DataScan scan;  // made by Scan
  bool topicsScanned = false;  // `show` by title: the reached topics, made once
  std::vector<ReachedRecord> topics;
  std::string buffer;   // output not yet written
  bool outputFailed = false;
};

// ---- Output ----

void Emit(Context& ctx, bool force = false) {
  if (ctx.outputFailed) {
    ctx.buffer.clear();
    return;
  }
  if (ctx.buffer.empty() || (!force && ctx.buffer.size() < kOutputPiece)) return;
  if (!ctx.out.Write(ctx.buffer)) ctx.outputFailed = true;
  ctx.buffer.clear();
}

int Message(Context& ctx, int status, const std::string& text) {
  Emit(ctx, true);
  ctx.err << kProgram << ": " << text << '\n';
  return status;
}

int Usage(Context& ctx, const std::string& text) {
  Message(ctx, kExitUsage, text);
  ctx.err << "Try 'pairview --help'.\n";
  return kExitUsage;
}

// Strings for --json are escaped as olbquery escapes them: valid UTF-8 as
// it is, any other byte as the character of its value.
using query::AppendJsonString;

// The record text with its CR line breaks as line ends.
std::string Lines(std::string_view text) {
  std::string lines(text);
  std::replace(lines.begin(), lines.end(), '\r', '\n');
  return lines;
}

std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

// ---- Keys and labels ----

// Appends the label of a record: its reference, its lexicon number, its
// title, or "#KEY" for a key that its class gives no name.
void AppendLabel(std::string& out, RecordClass c, const Record& record) {
  const int key = record.key;
  switch (c) {
    case RecordClass::VerseKeyed:
      if (key >= 0 && key < recordpair::kVerseKeyedRecords) {
        query::AppendReference(out, static_cast<std::uint16_t>(key + 1));
        return;
      }
      break;
    case RecordClass::Lexicon:
      if (key >= 1 && key <= recordpair::kGreekKeyBase) {
        out.append("H").append(std::to_string(key));
        return;
      }
      if (key > recordpair::kGreekKeyBase && key <= recordpair::kLexiconRecords) {
        out.append("G").append(std::to_string(key - recordpair::kGreekKeyBase));
        return;
      }
      break;
    case RecordClass::Topics:
      out.append(FirstLine(record.text));
      return;
  }
  out.append("#").append(std::to_string(key));
}

std::string Label(RecordClass c, const Record& record) {
  std::string label;
  AppendLabel(label, c, record);
  return label;
}

bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Capitals(std::string_view text) {
  std::string capitals(text);
  for (char& c : capitals) c = platform::AsciiCapital(c);
  return capitals;
}

// The key a KEY argument names; false with a message for the user.
bool ParseKey(RecordClass c, const std::string& text, long* key, std::string* error) {
  if (AllDigits(text)) {
    *key = std::stol(text);
    return true;
  }
  if (c == RecordClass::Lexicon && text.size() > 1 && AllDigits(text.substr(1))) {
    const char letter = static_cast<char>(text[0] & ~0x20);
    const long number = std::stol(text.substr(1));
    const long greekNumbers = recordpair::kLexiconRecords - recordpair::kGreekKeyBase;
    if (letter == 'H' || letter == 'G') {
      const long last = letter == 'H' ? recordpair::kGreekKeyBase : greekNumbers;
      if (number < 1 || number > last) {
        *error = "'" + text + "' is not in the lexicon (its " + (letter == 'H' ? "Hebrew" : "Greek") +
                 " numbers are 1 to " + std::to_string(last) + ")";
        return false;
      }
      *key = letter == 'H' ? number : number + recordpair::kGreekKeyBase;
      return true;
    }
  }
  if (c == RecordClass::VerseKeyed) {
    std::string why;
    const std::uint16_t verse = query::ParseReference(text, &why);
    if (verse == 0) {
      *error = "'" + text + "': " + why;
      return false;
    }
    *key = verse - 1;
    return true;
  }
  *error = c == RecordClass::Lexicon ? "'" + text + "' is not a lexicon key (H430, G26 or a key number)"
                                     : "'" + text + "' is not a key";
  return false;
}

// ---- Record lines ----

void AppendRecordObject(Context& ctx, std::string& out, const Record& record, bool withText, bool withFirstLine) {
  out += "{\"key\":" + std::to_string(record.key) + ",\"label\":";
  AppendJsonString(out, Label(ctx.pair.Class(), record));
  out += ",\"length\":" + std::to_string(record.length);
  if (withFirstLine) {
    out += ",\"firstLine\":";
    AppendJsonString(out, FirstLine(record.text));
  }
  if (withText) {
    out += ",\"text\":";
    AppendJsonString(out, Lines(record.text));
  }
  out += "}\n";
}

// One line of `list` and `find`: key, label, length, the first line of the
// text (or, with the text, all of it with " | " between its lines).
void AppendRecordLine(Context& ctx, const Record& record, bool wholeText) {
  if (ctx.json) {
    AppendRecordObject(ctx, ctx.buffer, record, wholeText, !wholeText);
    return;
  }
  std::string& out = ctx.buffer;
  out += std::to_string(record.key) + '\t' + Label(ctx.pair.Class(), record) + '\t' +
         std::to_string(record.length) + '\t';
  if (!wholeText) {
    out.append(FirstLine(record.text));
  } else {
    for (char c : record.text) {
      if (c == '\r' || c == '\n') {
        out += " | ";
      } else {
        out += c;
      }
    }
  }
  out += '\n';
}

// One pass over the data file for the commands that look at every record.
bool Scan(Context& ctx, recordpair::LineFeeds lineFeeds = recordpair::LineFeeds::kSkip) {
  std::string error;
  if (recordpair::ScanData(ctx.pair, &ctx.scan, &error, lineFeeds)) return true;
  Message(ctx, kExitFailure, error);
  return false;
}

int PairShift(Context& ctx) { return recordpair::FindPlacement(ctx.pair, ctx.scan).shift; }

std::vector<ReachedRecord> Reached(Context& ctx) { return recordpair::ReachedRecords(ctx.pair, ctx.scan, PairShift(ctx)); }

std::string PlacementText(int shift) { return shift == recordpair::kKeyIsEntry ? "k" : "k-1"; }

// ---- info ----

int CommandInfo(Context& ctx, const std::vector<std::string>&) {
  if (!Scan(ctx)) return kExitFailure;
  const long live = static_cast<long>(ctx.scan.records.size());
  const long dead = ctx.scan.deadRecords;
  const std::uint64_t deadBytes = ctx.scan.deadBytes;
  long used = 0;
  const long last = std::min<long>(ctx.pair.RecordCountN(), ctx.pair.EntryCount() - 1);
  for (long e = 0; e <= last; ++e) used += ctx.pair.Entry(e) != recordpair::kNoRecord;
  const recordpair::Placement placement = recordpair::FindPlacement(ctx.pair, ctx.scan);
  const std::string placementText = placement.Mixed() ? "mixed" : PlacementText(placement.shift);
  const char* className = recordpair::ClassName(ctx.pair.Class());
  const bool marker = ctx.pair.MarkerSet();
  if (ctx.json) {
    std::string& out = ctx.buffer;
    out += "{\"index\":";
    AppendJsonString(out, ctx.location.indexPath);
    out += ",\"data\":";
    AppendJsonString(out, ctx.location.dataPath);
    out += ",\"class\":\"" + std::string(className) + "\",\"n\":" + std::to_string(ctx.pair.RecordCountN()) +
           ",\"entriesUsed\":" + std::to_string(used) + ",\"liveRecords\":" + std::to_string(live) +
           ",\"deadRecords\":" + std::to_string(dead) + ",\"deadBytes\":" + std::to_string(deadBytes) +
           ",\"markerSet\":" + (marker ? "true" : "false") + ",\"placement\":\"" + placementText + "\"}\n";
  } else {
    ctx.buffer += "index: " + ctx.location.indexPath + "\ndata: " + ctx.location.dataPath + "\nclass: " +
                  className + "\nN: " + std::to_string(ctx.pair.RecordCountN()) +
                  "\nentries used: " + std::to_string(used) + "\nlive records: " + std::to_string(live) +
                  "\ndead records: " + std::to_string(dead) + "\ndead bytes: " + std::to_string(deadBytes) +
                  "\nmarker: " + (marker ? "set (notepack would compact the pair)" : "not set") +
                  "\nplacement: key k in entry " + placementText + "\n";
  }
  return kExitOk;
}

// ---- show ----

// The records a KEY argument names: its key's record, or for topics also
// every topic whose first line is the argument (any case).
bool FindRecords(Context& ctx, const std::string& argument, std::vector<std::string>* texts,
                 std::vector<Record>* found, std::string* error) {
  long key = 0;
  const RecordClass c = ctx.pair.Class();
  if (c == RecordClass::Topics && !AllDigits(argument)) {
    // One scan for all the titles of a run.
    if (!ctx.topicsScanned) {
      if (!Scan(ctx)) return false;
      ctx.topics = Reached(ctx);
      ctx.topicsScanned = true;
    }
    const std::string wanted = Capitals(argument);
    for (const ReachedRecord& reached : ctx.topics) {
      if (Capitals(FirstLine(reached.record.text)) == wanted) found->push_back(reached.record);
    }
    for (const Record& record : *found) texts->emplace_back(record.text);
    if (found->empty()) *error = "no topic '" + argument + "' in " + ctx.location.dataPath;
    return !found->empty();
  }
  if (!ParseKey(c, argument, &key, error)) return false;
  Record record;
  if (key > 0xFFFF || !ctx.pair.FindKey(key, &record)) {
    *error = "no record for " + argument + " in " + ctx.location.dataPath;
    return false;
  }
  // The text lives in the reader's buffer until the next read: keep a copy.
  texts->emplace_back(record.text);
  found->push_back(record);
  return true;
}

int CommandShow(Context& ctx, const std::vector<std::string>& args) {
  int status = kExitOk;
  for (const std::string& argument : args) {
    std::vector<std::string> texts;
    std::vector<Record> found;
    std::string error;
    if (!FindRecords(ctx, argument, &texts, &found, &error)) {
      if (!error.empty()) Message(ctx, kExitFailure, error);
      status = kExitFailure;
      continue;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
      Record record = found[i];
      record.text = texts[i];
      if (ctx.json) {
        AppendRecordObject(ctx, ctx.buffer, record, true, false);
      } else {
        if (args.size() > 1 || found.size() > 1) ctx.buffer += "== " + Label(ctx.pair.Class(), record) + '\n';
        ctx.buffer += Lines(record.text) + '\n';
      }
      Emit(ctx);
    }
  }
  return status;
}

// ---- list and find ----

int CommandList(Context& ctx, const std::vector<std::string>&) {
  if (!Scan(ctx)) return kExitFailure;
  for (const ReachedRecord& reached : Reached(ctx)) {
    AppendRecordLine(ctx, reached.record, false);
    Emit(ctx);
  }
  return kExitOk;
}

// One word of `find` in capitals and how it must match.
struct WordPattern {
  std::string letters;
  bool anyStart = false;  // "*word"
  bool anyEnd = false;    // "word*"
};

bool WordCharacter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || u >= 0x80;
}

bool PatternMatches(const WordPattern& p, std::string_view word) {
  if (!p.anyStart && !p.anyEnd) return word == p.letters;
  const std::size_t at = word.find(p.letters);
  if (at == std::string_view::npos) return false;
  if (p.anyStart && p.anyEnd) return true;
  if (p.anyEnd) return word.compare(0, p.letters.size(), p.letters) == 0;
  return word.size() >= p.letters.size() &&
         word.compare(word.size() - p.letters.size(), p.letters.size(), p.letters) == 0;
}

// Whether the text holds a word for every pattern.
bool TextMatches(const std::vector<WordPattern>& patterns, std::string_view text, std::vector<char>& seen) {
  const std::string capitals = Capitals(text);
  std::fill(seen.begin(), seen.end(), 0);
  std::size_t left = patterns.size();
  for (std::size_t i = 0; i < capitals.size() && left > 0;) {
    if (!WordCharacter(capitals[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < capitals.size() && WordCharacter(capitals[end])) ++end;
    std::string_view word(capitals.data() + i, end - i);
    for (std::size_t p = 0; p < patterns.size(); ++p) {
      if (!seen[p] && PatternMatches(patterns[p], word)) {
        seen[p] = 1;
        --left;
      }
    }
    i = end;
  }
  return left == 0;
}

int CommandFind(Context& ctx, const std::vector<std::string>& args) {
  bool withText = false;
  std::vector<WordPattern> patterns;
  for (const std::string& arg : args) {
    if (arg == "--text") {
      withText = true;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') return Usage(ctx, "find has no option " + arg);
    WordPattern p;
    p.letters = Capitals(arg);
    p.anyStart = p.letters.size() > 1 && p.letters.front() == '*';
    if (p.anyStart) p.letters.erase(0, 1);
    p.anyEnd = p.letters.size() > 1 && p.letters.back() == '*';
    if (p.anyEnd) p.letters.pop_back();
    const bool wordOnly = std::all_of(p.letters.begin(), p.letters.end(), WordCharacter);
    if (p.letters.empty() || !wordOnly) {
      return Usage(ctx, "'" + arg + "' is not a word (letters and digits; a '*' may stand at its start or end)");
    }
    patterns.push_back(p);
  }
  if (patterns.empty()) return Usage(ctx, "find needs at least one word");
  if (!Scan(ctx)) return kExitFailure;
  std::vector<char> seen(patterns.size());
  for (const ReachedRecord& reached : Reached(ctx)) {
    if (!TextMatches(patterns, reached.record.text, seen)) continue;
    AppendRecordLine(ctx, reached.record, withText);
    Emit(ctx);
  }
  return kExitOk;
}

// ---- check ----

struct Findings {
  std::vector<std::string> problems;
  std::vector<std::string> facts;
};

std::string At(std::uint64_t offset) { return "offset " + std::to_string(offset); }

void CheckIndexSize(Context& ctx, Findings& f) {
  const long needed = recordpair::MarkerEntry(ctx.pair.RecordCountN()) + 1;
  if (ctx.pair.EntryCount() < needed) {
    f.problems.push_back("the index holds " + std::to_string(ctx.pair.IndexSize()) + " bytes, fewer than the " +
                         std::to_string(needed * recordpair::kEntrySize) + " of entries 0 to " +
                         std::to_string(needed - 1) + " (the modification marker is the last)");
  }
}

// The records of the data file: a problem for each one whose text has no
// NUL or holds a line feed, and for a file that does not end where its last
// record does.
void CheckRecords(Context& ctx, Findings& f) {
  const recordpair::DataScan& scan = ctx.scan;
  for (const recordpair::ScannedRecord& record : scan.records) {
    if (record.hasNul && !record.hasLineFeed) continue;
    const std::string where = "record at " + At(record.offset) + " (key " + std::to_string(record.key) + ")";
    if (!record.hasNul) f.problems.push_back(where + ": its text does not end in a NUL");
    if (record.hasLineFeed) f.problems.push_back(where + ": its text holds a line feed");
  }
  if (scan.stop == DecodeResult::kCut) {
    f.problems.push_back("record at " + At(scan.endOfWhole) + ": its length " + std::to_string(scan.cutLength) +
                         " runs past the end of the data file (" + std::to_string(ctx.pair.DataSize()) +
                         " bytes); the rest of the file is not read as records");
  } else if (scan.stop == DecodeResult::kNoHeader) {
    f.problems.push_back("the data file ends in " + std::to_string(ctx.pair.DataSize() - scan.endOfWhole) +
                         " bytes at " + At(scan.endOfWhole) + " that are not a whole record header");
  }
  if (scan.deadRecords > 0) {
    f.facts.push_back(std::to_string(scan.deadRecords) + " dead records, " + std::to_string(scan.deadBytes) +
                      " bytes");
  }
}

// Every entry 0 to N against the records and the class rule; the offsets of
// the live records that an entry reaches go into `reached`.
void CheckEntries(Context& ctx, int shift, std::vector<char>& reached, Findings& f) {
  const recordpair::DataScan& scan = ctx.scan;
  const long last = std::min<long>(ctx.pair.RecordCountN(), ctx.pair.EntryCount() - 1);
  for (long e = 0; e <= last; ++e) {
    const std::uint32_t offset = ctx.pair.Entry(e);
    if (offset == recordpair::kNoRecord) continue;
    const recordpair::ScannedRecord* pointed = recordpair::EntryRecord(scan, e);
    if (pointed != nullptr && recordpair::EntryOfKey(pointed->key, shift) == e) {
      reached[static_cast<std::size_t>(pointed - scan.records.data())] = 1;
      continue;
    }
    const std::string entry = "entry " + std::to_string(e);
    if (pointed != nullptr) {
      f.problems.push_back(entry + ": the record at " + At(offset) + " has key " + std::to_string(pointed->key) +
                           ", which belongs in entry " + std::to_string(recordpair::EntryOfKey(pointed->key, shift)));
      continue;
    }
    if (scan.entryRecords[static_cast<std::size_t>(e)] == recordpair::DataScan::kDeadRecord) {
      f.problems.push_back(entry + ": points at the dead record at " + At(offset));
      continue;
    }
    if (static_cast<std::uint64_t>(offset) + recordpair::kHeaderSize > ctx.pair.DataSize()) {
      f.problems.push_back(entry + ": " + At(offset) + " lies past the end of the data file (" +
                           std::to_string(ctx.pair.DataSize()) + " bytes)");
      continue;
    }
    // Not at a header the scan passed: what lies there, read where the entry
    // points.
    std::uint64_t holder = 0;
    const bool inside = scan.HolderOf(offset, &holder);
    Record there;
    const bool whole = ctx.pair.ReadRecordAt(offset, &there) == DecodeResult::kOk && there.hasNul;
    if (inside && whole) {
      f.problems.push_back(entry + ": the record at " + At(offset) + " overlaps the record at " + At(holder));
    } else {
      f.problems.push_back(entry + ": " + At(offset) + " is not at a record header" +
                           (inside ? " (it lies inside the record at " + At(holder) + ")" : ""));
    }
  }
}

// The last notes of check, one for each live record that no entry reaches,
// after `factsBefore` others. An edited pair holds thousands: each goes
// straight into the output, put together in one string used again.
void AppendUnreachedNotes(Context& ctx, const std::vector<char>& reached, bool factsBefore) {
  std::string fact;
  bool first = !factsBefore;
  for (std::size_t i = 0; i < ctx.scan.records.size(); ++i) {
    const recordpair::ScannedRecord& record = ctx.scan.records[i];
    if (reached[i]) continue;
    const Record labelled = ctx.scan.RecordOf(record);
    fact.assign("the live record at offset ");
    fact.append(std::to_string(record.offset)).append(" (key ").append(std::to_string(record.key)).append(", ");
    fact.append(Label(ctx.pair.Class(), labelled)).append(") is reached by no entry; notepack would index it again");
    if (ctx.json) {
      if (!first) ctx.buffer += ',';
      AppendJsonString(ctx.buffer, fact);
    } else {
      ctx.buffer.append("note: ").append(fact) += '\n';
    }
    first = false;
    Emit(ctx);
  }
}

int CommandCheck(Context& ctx, const std::vector<std::string>&) {
  if (!Scan(ctx, recordpair::LineFeeds::kFind)) return kExitFailure;
  Findings f;
  const recordpair::Placement placement = recordpair::FindPlacement(ctx.pair, ctx.scan);
  CheckIndexSize(ctx, f);
  CheckRecords(ctx, f);
  if (ctx.pair.Class() == RecordClass::Topics) {
    if (placement.Mixed()) {
      f.problems.push_back("the index mixes placements: " + std::to_string(placement.keyIsEntry) +
                           " entries hold key k in entry k, " + std::to_string(placement.keyMinusOne) +
                           " in entry k-1");
    }
    f.facts.push_back("placement: key k in entry " + PlacementText(placement.shift));
  }
  std::vector<char> reached(ctx.scan.records.size());
  CheckEntries(ctx, placement.shift, reached, f);
  if (ctx.pair.MarkerSet()) f.facts.push_back("the modification marker is set: notepack would compact the pair");
  const bool ok = f.problems.empty();
  std::string& out = ctx.buffer;
  if (ctx.json) {
    out += "{\"ok\":" + std::string(ok ? "true" : "false") + ",\"problems\":[";
    for (std::size_t i = 0; i < f.problems.size(); ++i) {
      if (i > 0) out += ',';
      AppendJsonString(out, f.problems[i]);
    }
    out += "],\"facts\":[";
    for (std::size_t i = 0; i < f.facts.size(); ++i) {
      if (i > 0) out += ',';
      AppendJsonString(out, f.facts[i]);
    }
  } else {
    for (const std::string& problem : f.problems) {
      out.append("problem: ").append(problem) += '\n';
      Emit(ctx);
    }
    for (const std::string& note : f.facts) {
      out.append("note: ").append(note) += '\n';
      Emit(ctx);
    }
  }
  AppendUnreachedNotes(ctx, reached, !f.facts.empty());
  if (ctx.json) {
    out += "]}\n";
  } else {
    out += ok ? std::string("ok\n") : std::to_string(f.problems.size()) + " problems\n";
  }
  return ok ? kExitOk : kExitFailure;
}

// ---- export ----

// The letter that follows the backslash of the escape of a byte in a TSV
// field, or 0 for a byte that stands as it is.
char TsvEscapeLetter(char c) {
  switch (c) {
    case '\r':
      return 'r';
    case '\n':
      return 'n';
    case '\t':
      return 't';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

// For a word of eight bytes, a non-zero value when one of them may be CR,
// LF, tab or backslash: in a word x, (x - 0x0E..) & ~x & 0x80.. is non-zero
// when a byte is below 0x0E (CR is the highest of the three control bytes
// escaped), and with x the word ^ 0x5C.. when a byte is a backslash. It may
// also be non-zero for another control byte, never zero for an escaped one.
std::uint64_t EscapeCandidates(const char* bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  const std::uint64_t belowCr = (word - kOnes * 0x0E) & ~word & kHighs;
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>('\\'));
  const std::uint64_t backslash = (x - kOnes) & ~x & kHighs;
  return belowCr | backslash;
}

constexpr std::size_t kWord = sizeof(std::uint64_t);
constexpr std::size_t kBlockWords = 4;

#if defined(__GNUC__)
// Sixteen bytes in one of the processor's vector registers, where the
// compiler offers them: a comparison looks at all of them at once.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

// Whether the block of kBlockWords words at `bytes` may hold an escaped
// byte (one below 0x0E or a backslash, as EscapeCandidates).
bool BlockMayHoldEscape(const char* bytes) {
  Bytes16 low;
  Bytes16 high;
  std::memcpy(&low, bytes, sizeof low);
  std::memcpy(&high, bytes + sizeof low, sizeof high);
  const auto found = (low < 0x0E) | (low == '\\') | (high < 0x0E) | (high == '\\');
  std::uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}
static_assert(kBlockWords * kWord == 2 * sizeof(Bytes16), "a block is two vectors");
#else
// Whether the block of kBlockWords words at `bytes` may hold an escaped
// byte; the words are looked at together, with one decision for all.
bool BlockMayHoldEscape(const char* bytes) {
  std::uint64_t candidates = 0;
  for (std::size_t w = 0; w < kBlockWords; ++w) candidates |= EscapeCandidates(bytes + w * kWord);
  return candidates != 0;
}
#endif

// Writes `n` bytes of `from` at `to` with their escapes; returns the end.
char* EscapeBytes(char* to, const char* from, std::size_t n) {
  for (const char* end = from + n; from < end; ++from) {
    const char letter = TsvEscapeLetter(*from);
    if (letter == 0) {
      *to++ = *from;
    } else {
      *to++ = '\\';
      *to++ = letter;
    }
  }
  return to;
}

// Writes the field with its escapes at `to`, which has room for twice its
// bytes, and returns the end. The fields are short (a reference, a note of a
// few lines) and mostly without escapes: a block of words without a byte
// that may need an escape is copied as it is, then a word, and only a word
// that may hold one is looked at byte by byte.
char* WriteTsvField(char* to, std::string_view text) {
  constexpr std::size_t kBlock = kBlockWords * kWord;
  const char* from = text.data();
  const char* const end = from + text.size();
  // Each copy has a size the compiler knows, which it makes a few moves.
  while (static_cast<std::size_t>(end - from) >= kBlock && !BlockMayHoldEscape(from)) {
    std::memcpy(to, from, kBlock);
    to += kBlock;
    from += kBlock;
  }
  while (static_cast<std::size_t>(end - from) >= kWord) {
    if (EscapeCandidates(from) == 0) {
      std::memcpy(to, from, kWord);
      to += kWord;
    } else {
      to = EscapeBytes(to, from, kWord);
    }
    from += kWord;
    // Past an escape, blocks again.
    while (static_cast<std::size_t>(end - from) >= kBlock && !BlockMayHoldEscape(from)) {
      std::memcpy(to, from, kBlock);
      to += kBlock;
      from += kBlock;
    }
  }
  return EscapeBytes(to, from, static_cast<std::size_t>(end - from));
}

// Output put together in place at the end of a string: room for the most a
// line can take is made, the line is written into it, and the string is cut
// to what was written. The room is made a piece at a time, so that the
// string grows (and is cleared) once per piece, not once per line.
class OutputCursor {
 public:
  explicit OutputCursor(std::string& out) : out_(out), used_(out.size()) {}
  ~OutputCursor() { Finish(); }
  OutputCursor(const OutputCursor&) = delete;
  OutputCursor& operator=(const OutputCursor&) = delete;

  // Room for n bytes, valid until the next call.
  char* Room(std::size_t n) {
    if (out_.size() - used_ < n) out_.resize(used_ + std::max(n, kOutputPiece));
    return &out_[used_];
  }
  // The bytes up to `end` (within the last room) are written.
  void Written(const char* end) { used_ = static_cast<std::size_t>(end - out_.data()); }
  std::size_t Used() const { return used_; }
  // Cuts the string to what was written; afterwards it may be used as any
  // string, and the cursor takes up from its end.
  void Finish() { out_.resize(used_); }
  void Resume() { used_ = out_.size(); }

 private:
  std::string& out_;
  std::size_t used_;
};

// Writes `bytes` into a new file; false with a message (the file removed).
bool WriteNewFile(Context& ctx, const std::string& path, const std::string& bytes) {
  platform::File file = platform::File::CreateExclusive(path);
  if (!file.IsOpen()) {
    Message(ctx, kExitFailure,
            platform::PathExists(path) || platform::IsSymbolicLink(path)
                ? path + " already exists; it is not overwritten"
                : "cannot create " + path + ": " + file.OpenStatus().Reason());
    return false;
  }
  platform::Status written = file.Write(bytes.data(), bytes.size());
  platform::Status closed = file.Close();
  if (!written || !closed) {
    Message(ctx, kExitFailure, "cannot write " + path + ": " + (!written ? written : closed).Reason());
    platform::DeleteFile(path);
    return false;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::string ra = platform::ResolvedPath(a);
  return !ra.empty() && ra == platform::ResolvedPath(b);
}

// How many entries ahead of the one being written export asks for the
// record from memory.
constexpr long kFetchedAhead = 8;

// The labels of records in key order, made with the least work: verse
// labels share "Book chapter:" with the verse before, so that part is made
// once per chapter.
class LabelMaker {
 public:
  explicit LabelMaker(RecordClass c) : class_(c) {}
  // The label of the record, valid until the next call.
  std::string_view LabelOf(const Record& record) {
    const int verse = record.key + 1;  // verse numbers start at 1 (Genesis 1:1)
    if (class_ != RecordClass::VerseKeyed || verse < chapterFirst_ || verse > chapterLast_) {
      if (!StartChapter(record)) {
        other_.clear();
        AppendLabel(other_, class_, record);
        return other_;
      }
    }
    char* const start = verseLabel_ + prefixSize_;
    const char* end = std::to_chars(start, verseLabel_ + sizeof verseLabel_, verse - chapterFirst_ + 1).ptr;
    return std::string_view(verseLabel_, static_cast<std::size_t>(end - verseLabel_));
  }

 private:
  // Makes "Book chapter:" of the chapter of a verse-keyed record; false for
  // a record of another class or of a key outside the verses.
  bool StartChapter(const Record& record) {
    chapterFirst_ = 1;
    chapterLast_ = 0;
    query::Reference reference;
    if (class_ != RecordClass::VerseKeyed || record.key < 0 || record.key >= recordpair::kVerseKeyedRecords ||
        !query::VerseReference(static_cast<std::uint16_t>(record.key + 1), &reference))
      return false;
    const int first = record.key + 1 - (reference.verse - 1);
    // The label of the chapter's first verse less its "1".
    std::string prefix;
    query::AppendReference(prefix, static_cast<std::uint16_t>(first));
    prefix.pop_back();
    if (prefix.size() + kVerseDigits > sizeof verseLabel_) return false;
    std::memcpy(verseLabel_, prefix.data(), prefix.size());
    prefixSize_ = prefix.size();
    chapterFirst_ = first;
    chapterLast_ = first + query::VerseCount(reference.book, reference.chapter) - 1;
    return true;
  }

  static constexpr std::size_t kVerseDigits = 3;  // the longest chapter has 176 verses
  RecordClass class_;
  // "Book chapter:" of the chapter whose verse numbers run from
  // chapterFirst_ to chapterLast_ (none while chapterLast_ < chapterFirst_),
  // with room for a verse after it.
  char verseLabel_[64];
  std::size_t prefixSize_ = 0;
  int chapterFirst_ = 1;
  int chapterLast_ = 0;
  std::string other_;  // any other label
};

// Calls `use` with each record as Reached gives them, taken entry by entry,
// asking for the record a few entries ahead from memory early.
template <class Use>
void ForEachReached(Context& ctx, Use use) {
  const int shift = PairShift(ctx);
  const long last = std::min<long>(ctx.pair.RecordCountN(), ctx.pair.EntryCount() - 1);
  for (long e = 0; e <= last; ++e) {
    const recordpair::ScannedRecord* ahead = recordpair::EntryRecord(ctx.scan, e + kFetchedAhead);
    if (ahead != nullptr) recordpair::FetchRecordEarly(ctx.scan, *ahead);
    const recordpair::ScannedRecord* scanned = recordpair::ReachedRecordAt(ctx.scan, e, shift);
    if (scanned != nullptr) use(ctx.scan.RecordOf(*scanned));
  }
}

// The TSV lines of the records at the end of `out`; with `toOutput`, what
// gathers is written out a piece at a time.
void AppendTsvLines(Context& ctx, std::string& out, bool toOutput) {
  LabelMaker labels(ctx.pair.Class());
  OutputCursor cursor(out);
  // Only a topic's label, its title, can hold a byte to escape: the others
  // are references, lexicon numbers and "#KEY".
  const bool labelsEscaped = ctx.pair.Class() == RecordClass::Topics;
  ForEachReached(ctx, [&](const Record& record) {
    const std::string_view label = labels.LabelOf(record);
    char* to = cursor.Room(2 * label.size() + 2 * record.text.size() + 2);
    if (labelsEscaped) {
      to = WriteTsvField(to, label);
    } else {
      std::memcpy(to, label.data(), label.size());
      to += label.size();
    }
    *to++ = '\t';
    to = WriteTsvField(to, record.text);
    *to++ = '\n';
    cursor.Written(to);
    if (toOutput && cursor.Used() >= kOutputPiece) {
      cursor.Finish();
      Emit(ctx);
      cursor.Resume();
    }
  });
}

int ExportTsv(Context& ctx, const std::string& file) {
  if (!file.empty() && (SameFile(file, ctx.location.dataPath) || SameFile(file, ctx.location.indexPath))) {
    return Message(ctx, kExitFailure, file + " is a file of the pair; it is not overwritten");
  }
  std::string text;
  std::string& out = file.empty() ? ctx.buffer : text;
  if (ctx.json) {
    ForEachReached(ctx, [&](const Record& record) {
      AppendRecordObject(ctx, out, record, true, false);
      if (file.empty()) Emit(ctx);
    });
  } else {
    AppendTsvLines(ctx, out, file.empty());
  }
  if (!file.empty() && !WriteNewFile(ctx, file, text)) return kExitFailure;
  return kExitOk;
}

// Makes each missing directory of `path` below `base`.
bool MakeDirectories(Context& ctx, const std::string& base, const std::string& relative) {
  std::string path = base;
  for (const std::string& component : platform::Components(relative)) {
    path = platform::JoinPath(path, component);
    const std::string found = platform::FindPath(path);
    if (platform::IsDirectory(found)) {
      path = found;
      continue;
    }
    platform::Status made = platform::MakeDirectory(path);
    if (!made) {
      Message(ctx, kExitFailure, "cannot create the directory " + path + ": " + made.Reason());
      return false;
    }
  }
  return true;
}

int ExportModule(Context& ctx, const std::string& dir) {
  const recordpair::PairName* known = ctx.location.known;
  if (known == nullptr || known->modconvType == 0) {
    return Message(ctx, kExitFailure,
                   "modconv writes no pair named " + ctx.location.stem +
                       "; module sources are written for LEX, LEX2, TSK, COMMENT, PNT, TOPICS, TOPICS2, MARGINOT "
                       "and RWP");
  }
  std::vector<ReachedRecord> records = Reached(ctx);
  // modconv appends the records of a group file in their order in the file.
  std::sort(records.begin(), records.end(),
            [](const ReachedRecord& a, const ReachedRecord& b) { return a.record.offset < b.record.offset; });
  std::map<std::string, std::string> files;  // relative path -> content
  int status = kExitOk;
  std::string source;
  for (const ReachedRecord& reached : records) {
    ModuleSlot slot;
    const std::string key = std::to_string(reached.record.key) + " (" + Label(ctx.pair.Class(), reached.record) + ")";
    if (!ModuleSlotOf(known->modconvType, reached.record.key, &slot)) {
      Message(ctx, kExitFailure, "record " + key + ": modconv reads no source of this key; it is left out");
      status = kExitFailure;
      continue;
    }
    if (!RecordSource(reached.record.text, &source)) {
      Message(ctx, kExitFailure, "record " + key + ": its text cannot be written as module text modconv reads back; "
                                 "it is left out");
      status = kExitFailure;
      continue;
    }
    char header[16];
    std::snprintf(header, sizeof header, "%05ld\r\n", slot.number);
    std::string& content = files[GroupFilePath(slot.moduleName, slot.fileLetter, slot.number)];
    content += header;
    content += source;
  }
  if (!platform::IsDirectory(platform::FindPath(dir))) {
    platform::Status made = platform::MakeDirectory(dir);
    if (!made) return Message(ctx, kExitFailure, "cannot create the directory " + dir + ": " + made.Reason());
  }
  const std::string base = platform::FindPath(dir);
  for (const auto& file : files) {
    if (!MakeDirectories(ctx, base, platform::DirectoryPart(file.first))) return kExitFailure;
    if (!WriteNewFile(ctx, platform::FindParentOf(platform::JoinPath(base, file.first)), file.second)) {
      return kExitFailure;
    }
  }
  return status;
}

int CommandExport(Context& ctx, const std::vector<std::string>& args) {
  std::string file;
  std::string module;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--module") {
      if (i + 1 >= args.size()) return Usage(ctx, "--module needs a directory");
      module = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-' && args[i] != "--") {
      return Usage(ctx, "export has no option " + args[i]);
    } else if (file.empty()) {
      file = args[i] == "--" && i + 1 < args.size() ? args[++i] : args[i];
    } else {
      return Usage(ctx, "export takes one FILE");
    }
  }
  if (!module.empty() && !file.empty()) return Usage(ctx, "export writes a FILE or a --module DIR, not both");
  if (!Scan(ctx)) return kExitFailure;
  return module.empty() ? ExportTsv(ctx, file) : ExportModule(ctx, module);
}

// ---- Commands ----

using CommandFunction = int (*)(Context&, const std::vector<std::string>&);

constexpr std::size_t kAnyCount = static_cast<std::size_t>(-1);

struct Command {
  const char* name;
  std::size_t minArgs;
  std::size_t maxArgs;
  const char* arguments;
  const char* help;
  CommandFunction run;
};

const Command kCommands[] = {
    {"info", 0, 0, "", "class, N, index entries used, live and dead records, dead bytes, the marker,\n"
                       "      the placement of keys",
     CommandInfo},
    {"show", 1, kAnyCount, "KEY...",
     "the text of each record: a verse (\"John 3:16\") or key for verse notes,\n"
     "      H430, G26 or a key for the lexicon, a topic number or title for topics",
     CommandShow},
    {"list", 0, 0, "", "every record the index reaches, in key order: KEY, LABEL, LENGTH, first line",
     CommandList},
    {"find", 1, kAnyCount, "[--text] WORD...",
     "the records holding every WORD (any case; WORD* prefix, *WORD suffix,\n"
     "      *WORD* inside), as list prints them; --text: with the whole text",
     CommandFind},
    {"check", 0, 0, "", "every rule of the format; the last line is \"ok\" or \"N problems\"", CommandCheck},
    {"export", 0, 2, "[FILE] | --module DIR",
     "every record as a line of TSV (label, text; \\r, \\t and \\\\ escaped) to\n"
     "      standard output or a new FILE; --module: the V6 module source files\n"
     "      that modconv converts back into the pair",
     CommandExport},
};

const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

}  // namespace

std::string UsageText() {
  std::string text =
      "usage: pairview [--json] [--class verse|lexicon|topics] PAIR COMMAND [ARGS]\n"
      "       pairview -h | --help | --version\n"
      "Reads the record-file pair PAIR: its index (LEX.NDX), its data file\n"
      "(COMMENT.VKC) or its path without an extension (LEX), in any case. The\n"
      "class comes from the name: LEX and LEX2 are lexicons, TOPICS and TOPICS2\n"
      "topics, COMMENT, COMMENTW, PNT, TSK, MARGINOT, RWP and UXREF verse notes.\n"
      "Options:\n"
      "  --json         JSON Lines: one object per record, or one for info and check\n"
      "  --class CLASS  the class of a pair whose name is not one of those\n"
      "Commands:\n";
  for (const Command& command : kCommands) {
    std::string left = std::string("  ") + command.name;
    if (command.arguments[0] != '\0') left += std::string(" ") + command.arguments;
    text += left + "\n      " + command.help + "\n";
  }
  text +=
      "Exit status: 0 done, 1 a record not found, problems found, a record that\n"
      "cannot be exported, or a pair or file that cannot be read or written,\n"
      "2 wrong arguments.\n";
  return text;
}

int RunPairview(const std::vector<std::string>& args, platform::Console& out, std::ostream& err) {
  Context ctx(out, err);
  RecordClass classGiven = RecordClass::VerseKeyed;
  bool hasClass = false;
  std::vector<std::string> positional;
  std::size_t i = 0;
  // Options stand before PAIR; everything after COMMAND is the command's.
  for (; i < args.size() && positional.size() < 2; ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      ctx.buffer = UsageText();
      Emit(ctx, true);
      return ctx.outputFailed ? kExitFailure : kExitOk;
    }
    if (arg == "--version") {
      ctx.buffer = platform::VersionLine(kProgram);
      Emit(ctx, true);
      return ctx.outputFailed ? kExitFailure : kExitOk;
    }
    if (!positional.empty()) {
      positional.push_back(arg);
    } else if (arg == "--json") {
      ctx.json = true;
    } else if (arg == "--class" || arg.compare(0, 8, "--class=") == 0) {
      std::string name;
      if (arg == "--class") {
        if (i + 1 >= args.size()) return Usage(ctx, "--class needs verse, lexicon or topics");
        name = args[++i];
      } else {
        name = arg.substr(8);
      }
      if (!recordpair::ParseClassName(name, &classGiven)) {
        return Usage(ctx, "--class must be verse, lexicon or topics, not '" + name + "'");
      }
      hasClass = true;
    } else if (arg == "--") {
      if (i + 1 < args.size()) positional.push_back(args[++i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(ctx, "unknown option '" + arg + "'");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty()) return Usage(ctx, "no pair given");
  if (positional.size() < 2) return Usage(ctx, "no command given");
  const Command* command = FindCommand(positional[1]);
  if (command == nullptr) return Usage(ctx, "unknown command '" + positional[1] + "'");
  const std::vector<std::string> operands(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (operands.size() < command->minArgs || (command->maxArgs != kAnyCount && operands.size() > command->maxArgs)) {
    std::string usage = std::string("pairview PAIR ") + command->name;
    if (command->arguments[0] != '\0') usage += std::string(" ") + command->arguments;
    return Usage(ctx, std::string("wrong arguments for ") + command->name + "; usage: " + usage);
  }
  std::string error;
  ctx.pair.SetProgramName(kProgram);
  if (!recordpair::OpenPair(positional[0], hasClass ? &classGiven : nullptr, &ctx.pair, &ctx.location, &error)) {
    return Message(ctx, ctx.location.known == nullptr && !hasClass && !ctx.location.stem.empty() ? kExitUsage
                                                                                                   : kExitFailure,
                   error);
  }
  const int status = command->run(ctx, operands);
  Emit(ctx, true);
  return ctx.outputFailed ? kExitFailure : status;
}

}  // namespace pairview
