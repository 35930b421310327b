// `read` and `find`: each parses its arguments, runs on the open database
// and prints verse lines (or JSON Lines).
#include "query/reader_commands.h"

#include <charconv>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "query/database_path.h"
#include "query/find_pattern.h"
#include "query/json_output.h"
#include "query/passages.h"
#include "query/versification.h"
#include "recordpair/record_pair_reader.h"

namespace query {

namespace {

struct ReadRequest {
  std::uint16_t part = 0;  // 1 to 4 (4: parts 3 and later); 0: the whole verse
  bool numbers = false;    // keep the number tokens (<430>)
  std::string withPair;    // --with: a verse-keyed record-file pair whose notes follow their verses
  std::vector<std::string> refs;
};

bool ParseReadArguments(Context& ctx, const std::vector<std::string>& args, ReadRequest* request) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--numbers") {
      request->numbers = true;
    } else if (arg == "--part" || arg.compare(0, 7, "--part=") == 0) {
      std::string value;
      if (arg == "--part") {
        if (i + 1 >= args.size()) return Fail(ctx, kExitUsage, "--part needs a part number, 1 to 4");
        value = args[++i];
      } else {
        value = arg.substr(7);
      }
      if (!NumberArgument(ctx, value, "--part", 1, 4, &request->part)) return false;
    } else if (arg == "--with" || arg.compare(0, 7, "--with=") == 0) {
      if (arg == "--with") {
        if (i + 1 >= args.size()) return Fail(ctx, kExitUsage, "--with needs a record-file pair, as in COMMENT.VKC");
        request->withPair = args[++i];
      } else {
        request->withPair = arg.substr(7);
      }
      if (request->withPair.empty()) return Fail(ctx, kExitUsage, "--with needs a record-file pair, as in COMMENT.VKC");
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      return Fail(ctx, kExitUsage, "read has no option " + arg);
    } else {
      request->refs.push_back(arg);
    }
  }
  if (request->refs.empty()) return Fail(ctx, kExitUsage, "read needs passages, as in John 3:16, Ps 23 or Jude");
  return true;
}

PassageDatabase OpenPassageDatabase(const Context& ctx) {
  PassageDatabase database;
  database.canon = ctx.canon;
  database.lastVerse = olb::currentDatabase->lastVerse();
  return database;
}

// The tokens of one verse part (part 4: parts 3 and later, with the breaks
// between them) as a token list of their own, in `kept`.
void PartTokens(const std::vector<std::uint16_t>& list, std::uint16_t part, std::uint16_t separator,
                std::vector<std::uint16_t>& kept) {
  kept.assign(1, 0);
  std::size_t n = list.empty() ? 0 : list[0];
  if (n + 1 > list.size()) n = list.size() - (list.empty() ? 0 : 1);
  unsigned index = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    bool inPart = (index < 3 ? index : 3u) == part - 1u;
    if (list[i] == separator) {
      ++index;
      // Only the breaks between the parts that part 4 gathers are kept.
      if (!(inPart && index >= 3 && kept.size() > 1)) continue;
    } else if (!inPart) {
      continue;
    }
    kept.push_back(list[i]);
  }
  // A break left at the end belongs to no text of the part.
  while (kept.size() > 1 && kept.back() == separator) kept.pop_back();
  kept[0] = static_cast<std::uint16_t>(kept.size() - 1);
}

// From this many verses on, a passage is read with every word's text held.
constexpr std::size_t kManyVerses = 200;

// The longest run of consecutive verses read from TEXT.DAT at once.
constexpr std::size_t kLongestRun = 1024;

// The token bytes of the verses first to first + count - 1 from one read of
// TEXT.DAT, with each verse's length; false when the verses do not lie back
// to back in TEXT.DAT or the read falls short (then each verse is read on
// its own, as the library defines it).
bool ReadRun(std::uint16_t first, std::size_t count, std::vector<unsigned char>& bytes,
             std::vector<std::uint16_t>& lengths) {
  std::vector<std::uint16_t> located(count);
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t offset = 0;
    located[i] = olb::LocateItem(static_cast<std::uint16_t>(first + i), olb::kTextndxSlot, &offset);
    if (i != 0 && offset != next) return false;
    next = offset + located[i];
  }
  olb::ReadVerseRun(bytes, lengths, first, static_cast<std::uint16_t>(count));
  if (lengths != located) return false;
  std::size_t sum = 0;
  for (std::uint16_t length : lengths) sum += length;
  return sum <= bytes.size();
}

// The token list of a verse's bytes as ReadFilteredVerse gives it: the
// filter started afresh, all parts, numbers as asked.
void FilterVerseBytes(const unsigned char* bytes, std::uint16_t length, std::uint8_t keepNumbers,
                      std::vector<std::uint16_t>& list) {
  olb::RestoreFilterState(olb::FilterState{});
  list.resize(std::size_t{length} + 1);
  olb::FilterTokenBytes(bytes, length, 7, keepNumbers, list.data());
  list.resize(std::size_t{list[0]} + 1);
}

// A passage line's start: the reference (the number without the canon).
void AppendPassageReference(const Context& ctx, std::string& out, std::uint16_t verse) {
  if (ctx.canon) {
    AppendReference(out, verse);
  } else {
    char number[8];
    out.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, verse).ptr - number));
  }
}

// A passage line: the reference, a blank and the text.
void AppendPassageLine(const Context& ctx, std::string& out, std::uint16_t verse, const std::string& text) {
  if (ctx.json) {
    AppendVerseSetLine(ctx, out, verse, &text);
    return;
  }
  AppendPassageReference(ctx, out, verse);
  if (!text.empty()) {
    out += ' ';
    out += text;
  }
  out += '\n';
}

// The passage line of a verse's token list of all parts, formed in the
// output itself: the text joined behind the reference and its blank, then
// made one line there (the blank is taken back when the text is empty).
void AppendWholeVerseLine(const Context& ctx, std::string& out, std::uint16_t verse,
                          const std::vector<std::uint16_t>& list) {
  AppendPassageReference(ctx, out, verse);
  out += ' ';
  const std::size_t start = out.size();
  olb::AppendJoinedVerseText(list, out);
  MakeOneLine(out, start);
  if (out.size() == start) out.pop_back();
  out += '\n';
}

// Marks the verses of --in's passages; false with the failure recorded when
// one does not parse.
bool MarkWithin(Context& ctx, const std::vector<std::string>& within, olb::VerseBitmap& bitmap) {
  PassageDatabase database = OpenPassageDatabase(ctx);
  std::vector<std::uint16_t> verses;
  for (const std::string& refs : within) {
    std::string error;
    if (!ParsePassages(refs, database, &verses, &error)) return Fail(ctx, kExitFailure, "--in " + refs + ": " + error);
    for (std::uint16_t v : verses) olb::MarkVerse(bitmap, v);
  }
  return true;
}

// The notes of a verse-keyed pair, opened for --with: numbered as the
// canon, so only for a database that has it. False with the failure
// recorded when the pair cannot be used.
bool OpenNotes(Context& ctx, const std::string& name, recordpair::PairReader* notes) {
  if (!ctx.canon) {
    return Fail(ctx, kExitFailure,
                "--with needs a database numbered as the 31102-verse canon: a verse-keyed pair's notes are numbered so");
  }
  recordpair::PairLocation location;
  std::string error;
  if (!recordpair::OpenPair(name, nullptr, notes, &location, &error)) return Fail(ctx, kExitFailure, error);
  if (notes->Class() != recordpair::RecordClass::VerseKeyed) {
    return Fail(ctx, kExitFailure, name + " is not a pair of verse notes: --with takes COMMENT.VKC, TSK, PNT and the other verse-keyed pairs");
  }
  return true;
}

// The note under its verse, a line for each of its CR-separated lines,
// indented by two blanks; for scripts, the note beside the verse's text.
void AppendNote(const Context& ctx, std::string& out, std::uint16_t verse, const std::string& text,
                const std::string& note) {
  if (ctx.json) {
    JsonObject object;
    object.AddNumber("verse", verse);
    object.AddString("ref", ReferenceText(verse));
    object.AddText("text", text);
    std::string lines = note;
    for (char& c : lines) {
      if (c == '\r') c = '\n';
    }
    object.AddText("note", lines);
    object.AppendLine(out);
    return;
  }
  AppendPassageLine(ctx, out, verse, text);
  std::size_t at = 0;
  while (at <= note.size()) {
    std::size_t end = note.find('\r', at);
    if (end == std::string::npos) end = note.size();
    if (end > at) out += "  " + note.substr(at, end - at);
    out += '\n';
    at = end + 1;
  }
}

// The reading of one `read`: the request, the notes and the buffers that
// every verse reuses.
struct PassageReader {
  Context& ctx;
  const ReadRequest& request;
  recordpair::PairReader* notes;  // null without --with
  std::string& out;
  std::vector<std::uint16_t> partList;
  std::string text;
  std::string note;

  // The verse's line (and note) from its token list of all parts.
  void AppendVerse(std::uint16_t verse, const std::vector<std::uint16_t>& list) {
    const bool withNote = notes != nullptr && recordpair::VerseNote(*notes, verse, &note) && !note.empty();
    if (request.part == 0 && !ctx.json && !withNote) {
      AppendWholeVerseLine(ctx, out, verse, list);
      return;
    }
    if (request.part == 0) {
      olb::JoinVerseText(list, text);
    } else {
      PartTokens(list, request.part, olb::currentDatabase->partSeparator, partList);
      olb::JoinVerseText(partList, text);
    }
    // A part break is written " | ", as export writes it.
    MakeOneLine(text, 0);
    if (withNote) {
      AppendNote(ctx, out, verse, text, note);
    } else {
      AppendPassageLine(ctx, out, verse, text);
    }
  }
};

}  // namespace

bool CommandRead(Context& ctx, const std::vector<std::string>& args) {
  ReadRequest request;
  if (!ParseReadArguments(ctx, args, &request)) return false;
  std::vector<std::uint16_t> verses;
  std::string error;
  if (!ParsePassages(JoinArguments(request.refs), OpenPassageDatabase(ctx), &verses, &error)) {
    return Fail(ctx, kExitFailure, error);
  }
  recordpair::PairReader notes;
  const bool withNotes = !request.withPair.empty();
  if (withNotes && !OpenNotes(ctx, request.withPair, &notes)) return false;
  if (verses.size() > 1) CacheIndexFiles(ctx, true);
  // A book or more: every word's text formed once rather than a spelling
  // block decoded for each of its tokens (the same text either way).
  if (verses.size() >= kManyVerses) olb::LoadWordTexts();
  // A large share of the database: TEXT.DAT read once, as export reads it,
  // and each verse taken from memory.
  const std::uint16_t last = olb::currentDatabase->lastVerse();
  const bool wholeText = verses.size() >= kManyVerses && verses.size() * 4 >= last &&
                         olb::LoadWholeFileCache(olb::kTextSlot) == 1;
  std::string out;
  PassageReader reader{ctx, request, withNotes ? &notes : nullptr, out, {}, {}, {}};
  const std::uint8_t keepNumbers = request.numbers ? 1 : 0;
  std::vector<std::uint16_t> list;
  std::vector<unsigned char> bytes;
  std::vector<std::uint16_t> lengths;
  for (std::size_t i = 0; i < verses.size();) {
    // Chapters and books are runs of verses, read from TEXT.DAT at once.
    std::size_t count = 1;
    while (!wholeText && i + count < verses.size() && count < kLongestRun && verses[i + count] == verses[i] + count) {
      ++count;
    }
    const bool together = count > 1 && ReadRun(verses[i], count, bytes, lengths);
    std::size_t at = 0;
    for (std::size_t k = 0; k < (together ? count : 1); ++k) {
      const std::uint16_t verse = verses[i + k];
      ReadingVerse(ctx, verse);
      if (together) {
        FilterVerseBytes(bytes.data() + at, lengths[k], keepNumbers, list);
        at += lengths[k];
      } else {
        olb::ReadFilteredVerse(verse, list, 7, 0, 0, keepNumbers);
      }
      reader.AppendVerse(verse, list);
    }
    i += together ? count : 1;
    if (out.size() >= kOutputPiece) {
      ctx.out << out;
      out.clear();
      if (!ctx.out) return true;  // the write failure is reported once, at the end
    }
  }
  ctx.out << out;
  return true;
}

bool CommandFind(Context& ctx, const std::vector<std::string>& args) {
  FindRequest request;
  std::string error;
  if (!ParseFindArguments(args, &request, &error)) return Fail(ctx, kExitUsage, error);
  olb::VerseBitmap within{};
  if (!request.within.empty() && !MarkWithin(ctx, request.within, within)) return false;
  FindSettings settings;
  settings.part = request.part;
  settings.readingVerse = [&ctx](std::uint16_t verse) { ReadingVerse(ctx, verse); };
  // Without a word index that fits, the verse parts of a word come from the
  // text: never a whole verse list counted for want of an index.
  if (NeedsVerseMaps(request)) {
    NoteWordIndex(ctx, "the verse parts are read from the verse text", "the verse parts are read from the verse text");
    settings.partsFromText = PrepareWordIndex(ctx).state != WordIndexState::kFits;
  }
  for (const FindPattern& p : request.patterns) {
    if (p.strongs && !olb::currentDatabase->hasXrefndxs) {
      Note(ctx, "the database has no usable XREFNDXS.DAT: no Strong's numbers, so " + p.text + " has no verses");
      break;
    }
    if (p.strongs && !HasNumberedLists(*olb::currentDatabase, ctx.directory)) {
      Note(ctx, "the database's XREFNDXS.DAT lists no verse (it was made without Strong's numbers), so " + p.text +
                    " has no verses");
      break;
    }
  }
  CacheIndexFiles(ctx, true);
  olb::VerseBitmap found{};
  FindVerses(request.patterns, settings, found);
  if (!request.within.empty()) {
    for (std::size_t i = 0; i < found.size(); ++i) found[i] = static_cast<unsigned char>(found[i] & within[i]);
  }
  VerseSetForm form;
  form.withText = request.withText;
  form.countOnly = request.countOnly;
  PrintVerseSet(ctx, found, form);
  return true;
}

bool StrongsNumberArgument(const std::string& text, std::uint16_t* number, std::uint16_t* section) {
  bool hebrew = false;
  if (!ParseStrongsNumber(text, &hebrew, number)) return false;
  *section = hebrew ? 1 : 2;
  return true;
}

}  // namespace query
