// olbquery: argument parsing and the commands, each a thin layer over one
// or a few library operations that prints their result.
#include "query/olbquery.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/arguments.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "query/check.h"
#include "query/command_context.h"
#include "query/database_path.h"
#include "query/json_output.h"
#include "query/reader_commands.h"
#include "query/versification.h"
#include "query/word_index.h"

namespace query {

namespace {

// Bytes of a text piece with CR and LF made visible.
std::string ShowLineBreaks(const std::string& text) {
  // Keeps a piece on one output line, which CommandPieces needs for its rows of position, tab and
  // piece.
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

// ---- Commands ----

bool CommandInfo(Context& ctx, const std::vector<std::string>&) {
  std::string a, b, c;
  olb::DatabaseIdParts(ctx.database, a, b, c);
  std::string directory;
  olb::DatabaseDirectory(ctx.database, directory);
  // An empty part is shown as '-', so that the place of the other parts stays readable.
  auto part = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
  // The pointer can be followed without a test: RunInvocation ends the run before any command when
  // no database is selected or its files are not open.
  const olb::DatabaseRecord& db = *olb::currentDatabase;
  if (ctx.json) {
    JsonObject object;
    object.AddString("id", part(a) + ' ' + part(b) + ' ' + part(c));
    object.AddString("directory", directory);
    object.AddNumber("words", db.dictionarySize);
    object.AddNumber("last_verse", db.lastVerse());
    object.AddNumber("second_section", db.secondSectionStart());
    ctx.out << object.Line();
    return true;
  }
  ctx.out << "id: " << part(a) << ' ' << part(b) << ' ' << part(c) << '\n'
          << "directory: " << directory << '\n'
          << "words: " << db.dictionarySize << '\n'
          << "last verse: " << db.lastVerse() << '\n'
          << "second section: " << db.secondSectionStart() << '\n';
  return true;
}

// ParseCommandLine has checked the operand count against the command's table row, so args[0]
// exists and only the optional operands need a size test. As in the other commands, returning
// false hands the run to RunInvocation, which prints the message from ctx.failure.
bool CommandText(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t verse = 0, partFlags = 7, keepNumbers = 0, flags = 0;
  if (!VerseArgument(ctx, args[0], &verse)) return false;
  if (args.size() > 1 && !NumberArgument(ctx, args[1], "PARTFLAGS", 0, 65535, &partFlags)) return false;
  // KEEPNUMBERS and FLAGS stop at 255 because they are narrowed to 8 bits in the call below; a
  // larger number would silently become another value.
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
  // The list carries its own count in element 0, with the tokens from element 1 on. The count is
  // held to what the vector really has: a count of 9 in a vector of 5 elements gives n = 4, and an
  // empty vector gives 0.
  std::size_t n = list.empty() ? 0 : list[0];
  if (n + 1 > list.size()) n = list.size() - (list.empty() ? 0 : 1);
  std::string text;
  // Starts at 1 to step over the count in element 0.
  std::uint16_t position = 1;
  while (position <= n) {
    std::uint16_t before = position;
    const std::string& piece = olb::NextTextPiece(position, list);
    // `position` has already been moved by NextTextPiece, so the number printed is where the next
    // piece starts, not where this one did.
    text += std::to_string(position) + '\t' + ShowLineBreaks(piece) + '\n';
    if (position <= before) break;  // never loop on a piece that does not advance
  }
  ctx.out << text;
  return true;
}

bool CommandVerses(Context& ctx, const std::vector<std::string>& args) {
  std::uint8_t found = 0;
  // The lookup must come before ReadWordVerses, which is given no word or token and so works on
  // the one found here.
  std::uint16_t token = olb::FindWord(args[0].c_str(), &found);
  std::uint16_t count = 0;
  std::vector<std::uint16_t> list;
  olb::ReadWordVerses(count, list);
  // Scripts get the verses alone.
  std::string text = ctx.json ? std::string() : "token " + std::to_string(token) + " found " + std::to_string(found) + '\n';
  // Element 0 is the count, as in CommandPieces, and is likewise cut down to the elements present.
  std::size_t n = list.empty() ? 0 : list[0];
  if (n + 1 > list.size()) n = list.empty() ? 0 : list.size() - 1;
  // Lines follow the list's own order, and a verse that stood in it twice would be printed and
  // counted twice; the commands that go through a bitmap cannot show either.
  for (std::size_t i = 1; i <= n; ++i) AppendVerseSetLine(ctx, text, list[i], nullptr);
  AppendVerseCount(ctx, text, n);
  ctx.out << text;
  return true;
}

bool CommandWord(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t part = 0;
  if (!NumberArgument(ctx, args[1], "PART", 1, 4, &part)) return false;
  std::uint8_t found = 0;
  std::uint16_t token = olb::FindWord(args[0].c_str(), &found);
  // A missing word does not fail the command. FindWord still gives a token, and the verses printed
  // are that neighbour's, which the output alone would not reveal.
  if (!found) {
    Note(ctx, "'" + args[0] + "' is not in the dictionary; these are the verses of its neighbour '" +
                  std::string(olb::currentDatabase->wordText) + "'");
  }
  NoteSupplementalFiles(ctx);
  // Cleared at the start, so verses the lookup does not mark are not printed.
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
  // A second bitmap for SearchWords to work in; only `result` is printed.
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
  // A result of 0 is explained in a note but is no failure: the command goes on to print its
  // result line and its set, and returns true.
  if (result == 0) {
    std::string path;
    olb::SiblingFilePath(olb::kCxrefndxSlot, path, ctx.directory);
    Note(ctx, "no cross references: the CXREF files beside the database (" + path + ") cannot be opened");
  }
  // Left out for scripts, where each line has to be a JSON object.
  if (!ctx.json) ctx.out << "result " << result << '\n';
  PrintVerseSet(ctx, bitmap);
  return true;
}

bool CommandNumber(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t number = 0, section = 0;
  // One operand must be a Strong's number, which yields both number and section; with two operands
  // they are given apart and read as plain numbers.
  if (args.size() == 1) {
    if (!StrongsNumberArgument(args[0], &number, &section)) {
      return Fail(ctx, kExitUsage, "'" + args[0] + "' is not a Strong's number such as H430 or G26");
    }
  } else {
    if (!NumberArgument(ctx, args[0], "N", 0, 65535, &number)) return false;
    if (!NumberArgument(ctx, args[1], "SECTION", 0, 65535, &section)) return false;
  }
  if (!olb::currentDatabase->hasXrefndxs) {
    Note(ctx, "the database has no usable XREFNDXS.DAT: no numbered lists");
  }
  olb::VerseBitmap bitmap{};
  // Only section 1 is passed on as 1; every other value becomes 0, so SECTION 0, 2 and 9 ask for
  // the same list.
  olb::NumberVerseMap(number, bitmap, section == 1 ? 1 : 0);
  PrintVerseSet(ctx, bitmap);
  return true;
}

bool CommandRange(Context& ctx, const std::vector<std::string>&) {
  std::uint16_t first = 0, last = 0, offset = 0;
  olb::AlphabeticWordRange(first, last, offset);
  // Plain text even with --json: this command and spelling, position, run and sibling do not look
  // at ctx.json.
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
  // The last verse of the run is first + count - 1, worked out in a wide type because it may not
  // fit 16 bits. With 31102 verses, a run of 3 from 31100 ends at 31102 and passes, while a run of
  // 4 fails. A count of 0 has no last verse and skips the test, as does a database whose last
  // verse is 0.
  if (count > 0 && last != 0 && static_cast<unsigned long>(first) + count - 1 > last) {
    return Fail(ctx, kExitFailure,
                "the run of " + std::to_string(count) + " verses from verse " + std::to_string(first) +
                    " goes past the last verse, " + std::to_string(last));
  }
  std::vector<unsigned char> bytes;
  std::vector<std::uint16_t> lengths;
  // The counter has 32 bits so that it can reach the end of a run that stops at verse 65535; a
  // 16-bit one would wrap to 0 and go on.
  for (std::uint32_t v = first; v < std::uint32_t{first} + count; ++v) ReadingVerse(ctx, static_cast<std::uint16_t>(v));
  olb::ReadVerseRun(bytes, lengths, first, count);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  // The bytes of all verses lie end to end, and `at` runs on from one verse to the next without a
  // reset. Lengths of 4 and 6 take bytes 0 to 3 and then 4 to 9. Should the bytes run out early,
  // the digits stop but the length printed stays as given.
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
  // The upper bound is the last slot, so SiblingFilePath gets only numbers that name one.
  if (!NumberArgument(ctx, args[0], "FILENUMBER", 0, olb::kFileSlots - 1, &file)) return false;
  std::string path;
  olb::SiblingFilePath(file, path, ctx.directory);
  ctx.out << path << '\n';
  return true;
}

// One verse of export for scripts: the verse, its place in the canon when
// the database has it, and its text.
void AppendExportObject(Context& ctx, std::string& out, std::uint16_t verse, std::uint16_t partFlags,
                        std::string& verseText) {
  // `verseText` is the caller's buffer, lent so that export can use the same string for verse
  // after verse; its old content does not matter to the caller.
  JsonObject object;
  object.AddNumber("verse", verse);
  Reference r;
  // `r` is used only when VerseReference succeeds; otherwise the object has just the verse number
  // and the text.
  if (ctx.canon && VerseReference(verse, &r)) {
    object.AddString("ref", ReferenceText(verse));
    object.AddString("book", BookName(r.book));
    object.AddNumber("chapter", r.chapter);
    object.AddNumber("verse_in_chapter", r.verse);
  }
  ReadingVerse(ctx, verse);
  olb::GetVerseText(verseText, verse, partFlags, 0, 0);
  // Line breaks are taken out before the text is added, so that the JSON export, like the
  // tab-separated one, gives each verse as one line of text.
  object.AddText("text", OneLineText(verseText));
  object.AppendLine(out);
}

bool CommandExport(Context& ctx, const std::vector<std::string>& args) {
  std::uint16_t partFlags = 7;
  if (!args.empty() && !NumberArgument(ctx, args[0], "PARTFLAGS", 0, 65535, &partFlags)) return false;
  std::uint16_t last = olb::currentDatabase->lastVerse();
  // Done once, ahead of the loop, since export reads the whole database.
  PrepareManyVerses(ctx);
  std::string text;
  std::string verseText;
  // Counts in 32 bits: with a last verse of 65535 a 16-bit counter could never exceed it, and the
  // loop would not end.
  for (std::uint32_t v = 1; v <= last; ++v) {
    if (ctx.json) {
      AppendExportObject(ctx, text, static_cast<std::uint16_t>(v), partFlags, verseText);
      // Output is gathered and written in pieces, which spares a write for each verse and keeps
      // the whole export out of memory. A failed stream ends the loop early; true is still
      // returned because Finish, not the command, turns a failed write into an exit status.
      if (text.size() >= kOutputPiece) {
        ctx.out << text;
        text.clear();
        if (!ctx.out) return true;
      }
      continue;
    }
    Reference r;
    if (ctx.canon && VerseReference(static_cast<std::uint16_t>(v), &r)) {
      text += BookName(r.book) + '\t' + std::to_string(r.chapter) + '\t' + std::to_string(r.verse) + '\t';
    } else {
      // Without a reference the first two columns stay empty and the verse number takes the third,
      // so every row keeps four columns: verse 12 gives two tabs, 12, a tab and the text.
      text += "\t\t" + std::to_string(v) + '\t';
    }
    ReadingVerse(ctx, static_cast<std::uint16_t>(v));
    // The verse goes straight into the output, then becomes one line there.
    const std::size_t start = text.size();
    olb::AppendVerseText(text, static_cast<std::uint16_t>(v), partFlags, 0, 0);
    // Only the part from `start` on may be changed, because `text` also holds earlier rows, whose
    // line ends must stay, and this row's own tabs.
    MakeOneLine(text, start);
    text += '\n';
    if (text.size() >= kOutputPiece) {
      ctx.out << text;
      text.clear();
      if (!ctx.out) return true;  // the write failure is reported once, at the end
    }
  }
  // Writes the remainder that did not fill a whole piece.
  ctx.out << text;
  return true;
}

// Every file read and held against the others; one line per problem, then
// "ok" or the number of problems, which make the run fail. For scripts, one
// object: the problems and whether all holds.
bool CommandCheck(Context& ctx, const std::vector<std::string>&) {
  // A missing index is no fault of the database; one that does not fit is.
  if (PrepareWordIndex(ctx).state == WordIndexState::kDoesNotFit) NoteWordIndex(ctx, "", "");
  std::vector<std::string> problems = CheckDatabase(ctx.directory, ctx.supplemental);
  std::string text;
  if (ctx.json) {
    JsonObject object;
    object.AddStrings("problems", problems);
    object.AddBool("ok", problems.empty());
    object.AppendLine(text);
  } else {
    for (const std::string& problem : problems) text += problem + '\n';
    text += problems.empty() ? std::string("ok\n") : std::to_string(problems.size()) + " problems\n";
  }
  ctx.out << text;
  // The problems are the command's result and not a failure to run it. So the status is set here
  // and true returned, which keeps RunInvocation from printing an error message as well.
  if (!problems.empty()) ctx.status = kExitFailure;
  return true;
}

using CommandFunction = bool (*)(Context&, const std::vector<std::string>&);

// One row of the command tables. ParseCommandLine finds the row by `name` and checks the operand
// count against minArgs and maxArgs before a database is opened, so `run` may use the first
// minArgs operands without a test. `arguments` may be empty but not null, because its first
// character is read.
struct Command {
  const char* name;
  std::size_t minArgs;
  std::size_t maxArgs;  // kAnyCount: no limit
  const char* arguments;
  const char* help;
  CommandFunction run;
};

// The largest size_t, which the parser compares by name before it applies the upper limit.
constexpr std::size_t kAnyCount = static_cast<std::size_t>(-1);

// The commands for readers, described in the help with examples of their
// own, and the library's operations one to one.
const Command kReaderCommands[] = {
    {"read", 1, kAnyCount, "[--numbers] [--part N] [--with PAIR] REF...", "", CommandRead},
    {"find", 1, kAnyCount, "[--part N] [--text] [--count] [--in REF]... PATTERN...", "", CommandFind},
    {"export", 0, 1, "[PARTFLAGS]", "", CommandExport},
    {"check", 0, 0, "", "", CommandCheck},
};

// UsageText prints these rows in this order, so a new row here appears in the help by itself.
// Further lines of a `help` text carry their own indent of six blanks.
const Command kCommands[] = {
    {"info", 0, 0, "", "identifier, directory, word count, last verse, second section", CommandInfo},
    {"text", 1, 4, "VERSE [PARTFLAGS [KEEPNUMBERS [FLAGS]]]", "the verse's text (defaults 7 0 0)", CommandText},
    {"pieces", 1, 2, "VERSE [PARTFLAGS]", "the verse's text pieces: POSITION<TAB>PIECE", CommandPieces},
    {"verses", 1, 1, "WORD", "the word's token and whole verse list, in list order", CommandVerses},
    {"word", 2, 2, "WORD PART", "the verses where the word stands in verse part PART - 1 (1-4)", CommandWord},
    {"search", 3, 3, "PATTERN TYPE PART",
     "the verses of the words matching PATTERN, in capitals (TYPE 1 suffix:\n"
     "      the first occurrence ends the word, 2 prefix, 3 substring), in verse\n"
     "      part PART - 1",
     CommandSearch},
    {"xref", 1, 1, "VERSE", "the verse's cross references (result 1, -1 none, 0 no CXREF files)", CommandXref},
    {"number", 1, 2, "N SECTION | H430 | G26",
     "the verses of numbered list N (SECTION 1 first, else second); H N is\n"
     "      list N in the first section, G N in the second",
     CommandNumber},
    {"range", 0, 0, "", "the dictionary entries of the words that begin with a letter", CommandRange},
    {"spelling", 1, 1, "ENTRY", "the spelling of dictionary entry ENTRY (from 0)", CommandSpelling},
    {"position", 1, 1, "VERSE", "the verse's item in the cross-reference index", CommandPosition},
    {"run", 2, 2, "FIRST COUNT", "raw token bytes of COUNT verses: VERSE LENGTH HEX", CommandRun},
    {"sibling", 1, 1, "FILENUMBER", "the path of database file 0-9 beside the database directory", CommandSibling},
};

// Names must match exactly, case included. The readers' table is searched first and would win if
// both held the same name. The pointer refers to a static table and needs no release.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : kReaderCommands) {
    if (name == command.name) return &command;
  }
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// A command without arguments gets no trailing blank: check gives "olbquery [OPTIONS] DBDIR
// check".
std::string CommandUsage(const Command& command) {
  std::string line = std::string("olbquery [OPTIONS] DBDIR ") + command.name;
  if (command.arguments[0] != '\0') line += std::string(" ") + command.arguments;
  return line;
}

// Writes to the error stream only, so that a script reading the results does not take the message
// for output.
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
  // The flush comes before the tests, as a failure may show only when buffered output is really
  // written.
  out.flush();
  // A status that already tells of a failure is kept, so 2 for wrong arguments stays 2; only a
  // success is turned into a failure here.
  if (!out && !reportFailedWrite) return status != kExitOk ? status : kExitFailure;
  if (!out) {
    err << kProgram << ": cannot write the output\n";
    return kExitFailure;
  }
  return status;
}

// check on a database that does not open: why, in check's form.
int CheckUnopenedDatabase(std::ostream& out, std::ostream& err, const std::string& directory, bool json) {
  std::vector<std::string> problems = WhyDatabaseDoesNotOpen(directory);
  // The heading line goes in front of the reasons, so the list is not empty even when no reason is
  // found, and "ok" can be a fixed false.
  problems.insert(problems.begin(), "the database in " + directory + " does not open");
  std::string text;
  if (json) {
    JsonObject object;
    object.AddStrings("problems", problems);
    object.AddBool("ok", false);
    object.AppendLine(text);
  } else {
    for (const std::string& problem : problems) text += problem + '\n';
    text += std::to_string(problems.size()) + " problems\n";
  }
  out << text;
  return Finish(out, err, kExitFailure);
}

// A command line, read before anything is opened.
struct Invocation {
  // With `help` or `version` set, parsing stops at once and the other fields may be incomplete;
  // RunOlbquery must look at these two first.
  bool help = false;
  bool version = false;
  bool list = false;  // --list: the databases of OLB_PATH
  bool json = false;
  // Kept apart from the name because `--supplemental=` gives an empty one: RunInvocation then
  // leaves olb::supplementalDir empty but still passes the empty name on to the context.
  bool supplementalGiven = false;
  std::string supplemental;
  std::string database;
  // Points into the static tables. It stays null for --help, --version and --list, and is set in
  // every other command line that parses without an error.
  const Command* command = nullptr;
  std::vector<std::string> operands;
};

// Options stand before DBDIR (--json also between DBDIR and COMMAND);
// everything after COMMAND is the command's. False with a message for a
// usage error.
bool ParseCommandLine(const std::vector<std::string>& args, Invocation* invocation, std::string* error) {
  std::vector<std::string> positional;
  std::size_t i = 0;
  // The loop ends as soon as DBDIR and COMMAND are known and leaves `i` at the first operand. For
  // "--json kjv read --numbers Jude" it stops with i = 3, so --numbers goes to the command and is
  // not refused here as an unknown option.
  for (; i < args.size() && positional.size() < 2; ++i) {
    const std::string& arg = args[i];
    // Returns before the rest is looked at, so help is given even when later arguments are wrong;
    // a mistake that stands earlier is still reported instead.
    if (platform::IsHelpArgument(arg)) {
      invocation->help = true;
      return true;
    }
    if (arg == "--version") {
      invocation->version = true;
      return true;
    }
    if (arg == "--json" && positional.size() <= 1) {
      invocation->json = true;
    } else if (!positional.empty()) {
      // Once DBDIR is known, whatever follows is taken as the command's name, options included:
      // "kjv --list" ends as the unknown command '--list'.
      positional.push_back(arg);
    } else if (arg == "--list") {
      invocation->list = true;
    } else if (arg == "--supplemental") {
      if (i + 1 >= args.size()) {
        *error = "--supplemental needs a directory";
        return false;
      }
      // The next argument is taken as the directory whatever it looks like, and ++i keeps the loop
      // from reading it again.
      invocation->supplemental = args[++i];
      invocation->supplementalGiven = true;
    } else if (arg.compare(0, 15, "--supplemental=") == 0) {
      // 15 is the length of "--supplemental=", so the rest is the directory, which may be empty.
      invocation->supplemental = arg.substr(15);
      invocation->supplementalGiven = true;
    } else if (arg == "--") {
      // Lets a database name begin with '-': after "--" the next argument becomes DBDIR untested.
      // A "--" at the very end adds nothing, and the missing directory is reported below.
      if (i + 1 < args.size()) positional.push_back(args[++i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option '" + arg + "'";
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  // Judged after the loop, so that a database given after --list is noticed too. This must come
  // before the tests for DBDIR and COMMAND, which --list does without.
  if (invocation->list) {
    if (!positional.empty()) {
      *error = "--list takes no database or command";
      return false;
    }
    return true;
  }
  if (positional.empty()) {
    *error = "no database directory given";
    return false;
  }
  if (positional.size() < 2) {
    *error = "no command given";
    return false;
  }
  invocation->database = positional[0];
  invocation->command = FindCommand(positional[1]);
  if (invocation->command == nullptr) {
    *error = "unknown command '" + positional[1] + "'";
    return false;
  }
  // Everything from `i` on is copied unread; each command parses its own options.
  invocation->operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  const Command& command = *invocation->command;
  std::size_t n = invocation->operands.size();
  if (n < command.minArgs || (command.maxArgs != kAnyCount && n > command.maxArgs)) {
    *error = std::string("wrong arguments for ") + command.name + "; usage: " + CommandUsage(command);
    return false;
  }
  return true;
}

// The directories of OLB_PATH; *set tells whether the variable is set.
std::vector<std::string> DatabaseSearchPath(bool* set) {
  std::optional<std::string> value = platform::EnvironmentVariable("OLB_PATH");
  *set = value.has_value();
  // An unset variable gives an empty list, as an empty value may; `*set` lets NotFoundMessage tell
  // the two apart.
  if (!value) return {};
  return SplitSearchPath(*value, platform::PathListSeparator());
}

// Pads a column of --list to its width.
std::string Padded(const std::string& text, std::size_t width) {
  // Text as wide as the column or wider is returned uncut. Without that test the unsigned
  // subtraction would wrap to a huge count.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

int RunList(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  bool set = false;
  std::vector<std::string> searchPath = DatabaseSearchPath(&set);
  if (!set || searchPath.empty()) {
    err << kProgram << ": OLB_PATH names no directory of databases (set it to directories separated by '"
        << platform::PathListSeparator() << "')\n";
    return kExitFailure;
  }
  std::vector<std::string> failed;
  std::vector<DatabaseSummary> found = ListDatabases(searchPath, &failed);
  // A path that does not open is only a note on the error stream; the listing goes on and the exit
  // status stays 0.
  for (const std::string& path : failed) err << kProgram << ": note: " << path << " does not open as a database\n";
  auto yesNo = [](bool b) { return std::string(b ? "yes" : "no"); };
  std::string text;
  if (invocation.json) {
    for (const DatabaseSummary& d : found) {
      JsonObject object;
      object.AddString("name", d.name);
      object.AddString("directory", d.directory);
      object.AddString("id", d.id);
      object.AddNumber("verses", d.verses);
      object.AddBool("canon", d.canon);
      object.AddString("index", d.index);
      object.AddBool("cross_references", d.crossReferences);
      object.AddBool("numbered_lists", d.numberedLists);
      object.AppendLine(text);
    }
    // With no database found this writes nothing at all; the note about an empty listing belongs
    // to the table form below.
    out << text;
    return Finish(out, err, kExitOk);
  }
  const std::vector<std::string> heading = {"NAME", "ID", "VERSES", "CANON", "INDEX", "XREF", "NUMBERS"};
  // The heading is the first row, so it counts towards the column widths. The widths are sized by
  // it as well, so no row may have more cells than the heading.
  std::vector<std::vector<std::string>> rows = {heading};
  for (const DatabaseSummary& d : found) {
    rows.push_back({d.name, d.id, std::to_string(d.verses), yesNo(d.canon), d.index, yesNo(d.crossReferences),
                    yesNo(d.numberedLists)});
  }
  std::vector<std::size_t> widths(heading.size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line;
    // Each column but the last is padded to its widest cell plus two blanks; the last is left as
    // it is, so that lines do not end in blanks. If "kjv" is the longest name, the heading NAME
    // sets the width, 4 + 2 = 6.
    for (std::size_t c = 0; c < row.size(); ++c) line += c + 1 < row.size() ? Padded(row[c], widths[c] + 2) : row[c];
    text += line + '\n';
  }
  out << text;
  if (found.empty()) err << kProgram << ": note: no database in OLB_PATH\n";
  return Finish(out, err, kExitOk);
}

int RunInvocation(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  // The library keeps its open databases and supplemental settings in globals. They are reset
  // before anything is opened, so that a second run in the same process does not inherit the first
  // one's.
  olb::ResetDatabases();
  olb::supplementalDir.clear();
  olb::supplementalName = "SCHOLAR";
  if (invocation.supplementalGiven && !invocation.supplemental.empty()) {
    olb::supplementalDir = invocation.supplemental;
    // The directory is kept with a separator at its end: "notes" becomes "notes/", while "notes/"
    // stays as it is. back() may be called because the empty name was ruled out above.
    if (!platform::IsSeparator(invocation.supplemental.back())) olb::supplementalDir += '/';
  }
  bool set = false;
  std::vector<std::string> searchPath = DatabaseSearchPath(&set);
  std::string directory = ResolveDatabaseDirectory(invocation.database, searchPath);
  if (directory.empty()) {
    err << kProgram << ": " << NotFoundMessage(invocation.database, searchPath, set) << '\n';
    return kExitFailure;
  }
  if (!olb::OpenDatabase(directory)) {
    // For check, a database that does not open is a finding to print, not an error that ends the
    // run; the command is recognised by its function.
    if (invocation.command->run == CommandCheck) return CheckUnopenedDatabase(out, err, directory, invocation.json);
    err << kProgram << ": cannot open the database in " << directory
        << " (it needs TEXT.DAT, TEXTNDX.DAT, TOKENS.DAT, XREF.DAT, XREFNDX.DAT, VERSION.DAT and ID.DAT)\n";
    return kExitFailure;
  }
  Context ctx(out, err);
  // The database just opened is the last one, so its index is the count less one. It must be
  // selected before currentDatabase is used.
  ctx.database = olb::openDatabaseCount - 1;
  olb::SelectDatabase(ctx.database, 1);
  // Opening may succeed and the files still not be open after the selection, so both are tested
  // here once for all commands.
  if (olb::currentDatabase == nullptr || !olb::currentDatabase->filesOpen) {
    err << kProgram << ": cannot open the files of the database in " << directory << '\n';
    return kExitFailure;
  }
  ctx.directory = olb::currentDatabase->directory;
  // Whether the verses can be named by book and chapter is judged by two numbers, the last verse
  // and the start of the second section. Both must fit; otherwise the verses go by number alone.
  ctx.canon = olb::currentDatabase->lastVerse() == kCanonVerses &&
              olb::currentDatabase->secondSectionStart() == kCanonSecondSection;
  ctx.json = invocation.json;
  if (invocation.supplementalGiven) ctx.supplemental = invocation.supplemental;
  const Command& command = *invocation.command;
  if (!command.run(ctx, invocation.operands)) {
    // Wrong operands are answered with the command's usage line and status 2. Other failures print
    // their message alone, then any report on verses past the text, whose status is not needed
    // because the run has already failed.
    if (ctx.failure.status == kExitUsage) {
      return UsageError(err, ctx.failure.message + "; usage: " + CommandUsage(command));
    }
    err << kProgram << ": " << ctx.failure.message << '\n';
    ReportVersesPastText(ctx);
    return Finish(out, err, ctx.failure.status);
  }
  int status = ReportVersesPastText(ctx);
  // A failure from the verses past the text goes before the command's own status, which check sets
  // when it finds problems.
  return Finish(out, err, status != kExitOk ? status : ctx.status);
}

}  // namespace

std::string UsageText() {
  std::string text =
      "usage: olbquery [OPTIONS] DBDIR COMMAND [ARGS]\n"
      "       olbquery [--json] --list\n"
      "       olbquery -h | --help | --version\n"
      "Reads the Online Bible database in DBDIR: a directory, or the name of one\n"
      "in a directory that OLB_PATH lists (any case). A VERSE or REF is a verse\n"
      "number, or a reference such as \"John 3:16\", Jn 3:16 or 1Jn 1:9 when the\n"
      "database has the 31102-verse canon.\n"
      "\n"
      "For readers (examples on a KJV database named kjv in OLB_PATH):\n"
      "  read [--numbers] [--part N] [--with PAIR] REF...\n"
      "      each verse of the passages on a line: its reference, then its text.\n"
      "      REF: John 3:16, John 3:16-18, Gen 1:1-2:3, John 3, John 3:16,18,\n"
      "      Jude, 1 John, Matt-John, OT, NT, 26137-26139; a new REF starts at\n"
      "      every book name and after ';'. --numbers keeps the number tokens,\n"
      "      --part N prints verse part N - 1 alone (4: parts 3 and later),\n"
      "      --with PAIR each verse's note from a verse-keyed pair (COMMENT.VKC)\n"
      "        olbquery kjv read John 3:16-18 1 John 4:8\n"
      "        olbquery kjv read --with notes/COMMENT.VKC John 3\n"
      "  find [--part N] [--text] [--count] [--in REF]... PATTERN...\n"
      "      the verses that hold every PATTERN: a word in any case, word* (prefix),\n"
      "      *word (suffix), *word* (inside), a phrase (\"in the beginning\": its\n"
      "      words in a row in one verse part) or a Strong's number (H430, G26).\n"
      "      --in limits the search to passages, --part to verse part N - 1,\n"
      "      --text prints each verse's text, --count only the count\n"
      "        olbquery kjv find \"in the beginning\"\n"
      "        olbquery kjv find --in Matt-John --text love '*ness'\n"
      "  xref VERSE\n"
      "      the verse's cross references (from the CXREF files beside the database)\n"
      "        olbquery kjv xref \"Gen 1:16\"\n"
      "  number H430 | G26 | N SECTION\n"
      "      the verses of a Strong's number (a database made with its numbers)\n"
      "        olbquery web number G26\n"
      "  export [PARTFLAGS]\n"
      "      every verse as a line of olbmake's TSV: book, chapter, verse, text\n"
      "        olbquery kjv export > kjv.tsv\n"
      "  check\n"
      "      reads every file of the database and names what does not hold; then\n"
      "      ok or N problems (exit status 1)\n"
      "        olbquery kjv check\n"
      "  --list\n"
      "      the databases in OLB_PATH: name, identifier, verses, canon, word index\n"
      "      (fits, none, does not fit), cross references, numbered lists\n"
      "        olbquery --list\n"
      "\n"
      "The library's operations, one each:\n";
  // Only kCommands is printed from its table. The readers' commands have empty help texts there
  // and are described by hand above, so a new one must be added to that text too.
  for (const Command& command : kCommands) {
    std::string left = std::string("  ") + command.name;
    if (command.arguments[0] != '\0') left += std::string(" ") + command.arguments;
    text += left + "\n      " + command.help + "\n";
  }
  text +=
      "Verse sets are printed one verse a line (its number, and its reference\n"
      "with the canon), then a line \"N verses\".\n"
      "\n"
      "Options (before the command):\n"
      "  --json              verse sets, passages, info, check and --list as JSON\n"
      "                      Lines, one object a line, no count line:\n"
      "                      {\"verse\":26137,\"ref\":\"John 3:16\",\"text\":\"...\"}\n"
      "  --supplemental DIR  where to look for the word index (SCHOLAR.WDS and\n"
      "                      .XRF, or the NAME.WDS and .XRF that tallygen writes)\n"
      "                      when DBDIR holds none\n"
      "  -h, --help          this text\n"
      "  --version           the program's name and version\n"
      "Environment: OLB_PATH, the directories that hold databases, separated by '";
  // The separator is known only at run time, so the text is split around it; the quotes that
  // enclose it end one literal and begin the next.
  text += platform::PathListSeparator();
  text +=
      "'.\n"
      "Exit status: 0 done, 1 the database does not open, a verse or database\n"
      "that does not exist or a verse that lies past the end of TEXT.DAT,\n"
      "problems found by check, or a failed write; 2 wrong arguments.\n";
  return text;
}

int RunOlbquery(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A directory given as "C:\DB\" on Windows swallows what follows it.
  const std::string problem = platform::ArgumentProblem(kProgram, args);
  if (!problem.empty()) {
    // Printed as it comes, without the hint that UsageError adds.
    err << problem;
    return kExitUsage;
  }
  Invocation invocation;
  std::string error;
  if (!ParseCommandLine(args, &invocation, &error)) return UsageError(err, error);
  if (invocation.help) {
    out << UsageText();
    return Finish(out, err, kExitOk);
  }
  if (invocation.version) {
    out << platform::VersionLine(kProgram);
    return Finish(out, err, kExitOk);
  }
  // Must come before RunInvocation, which follows the command pointer that --list leaves null.
  if (invocation.list) return RunList(invocation, out, err);
  return RunInvocation(invocation, out, err);
}

int RunOlbqueryOnStandardOutput(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Finish reads this flag far below in the call. It is set back afterwards, so that a later
  // direct call of RunOlbquery reports a failed write itself again.
  reportFailedWrite = false;
  int status = RunOlbquery(args, out, err);
  reportFailedWrite = true;
  return status;
}

}  // namespace query
