// olbmake's command line: options into a Layout, then read, encode, write.
#include "tools/olbmake/olbmake_main.h"

#include <cstdlib>
#include <vector>

#include "platform/arguments.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "tools/olbmake/database_writer.h"

namespace dbwriter {

namespace {

// Turns argv into an exit status, and leaves every message in the two caller-supplied strings
// instead of printing it. ParseArguments walks the arguments once and fills an Options value,
// through the flag table for bare switches and ParseValueOption for those that take a value. Only
// when that succeeds, and neither help nor version was asked for, does BuildDatabase run: it
// checks the target directory, reads the TSV into a DatabaseSpec, and hands that with the Layout
// to WriteDatabase. Usage errors give 2, later failures 1.
const char kUsage[] =
    "usage: olbmake [options] <verses.tsv> <directory>\n"
    "       olbmake -h | --help | --version\n"
    "Builds an Online Bible database in <directory>, which must exist, from a\n"
    "TSV of verses (book, chapter, verse, text); the text is kept as written.\n"
    "When the first verse's book is a book of the Bible (Genesis, Gen, 1 John),\n"
    "every verse goes to the verse of the 31102-verse canon its reference names;\n"
    "otherwise verse n is the nth line. A first line whose chapter and verse\n"
    "are not numbers is a header and is skipped.\n"
    "The files are written beside their final names and renamed into place\n"
    "only when all are complete. Options:\n"
    "  --textndx 35|51|67     TEXTNDX.DAT entry size (default 67)\n"
    "  --xrefndx 7|70|86|102  XREFNDX.DAT entry size (default 102)\n"
    "  --whole                spellings stored whole (default compressed)\n"
    "  --case-sensitive       no case folding\n"
    "  --lists plain|packed|mixed  verse list form (default packed)\n"
    "  --wide                 16-bit verse tokens\n"
    "  --text-kind N          text kind in VERSION.DAT (default 0)\n"
    "  --no-xrefndxs          leave out XREFNDXS.DAT\n"
    "  --by-line              verse n is the nth line, whatever the references\n"
    "  --numbers              read Strong's tags ({H430}, {G2316}) after words into\n"
    "                         XREFNDXS.DAT (item n lists the verses of H n in the\n"
    "                         first section and of G n in the second) and keep\n"
    "                         them in the text as number tokens (<430>)\n"
    "  --cross-references     write CXREF beside the directory: verses that share\n"
    "                         a word found in at most 3 verses refer to each other\n"
    "  --lower-case-names     write lower-case file names\n"
    "  --id TEXT              ID.DAT text (default TEST-DB_1): up to three parts\n"
    "                         of at most 7 bytes, separated by - or _\n"
    "Exit status: 0 when the database was written, 1 when the input cannot be\n"
    "read, its references cannot be placed, it does not fit the layout or the\n"
    "database cannot be written, 2 for a usage error.\n";

// Accepts a whole decimal number from 0 to 65535 and leaves *value untouched otherwise. Only this
// range is checked here, not whether a size is one the layout knows.
bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // end == text means that no digits were read, as for an empty argument; a nonzero *end means
  // that something follows them, as in "35x". A number too large for long comes back from strtol
  // as the largest long, so the range test rejects it too.
  if (end == text || *end != 0 || v < 0 || v > 65535) return false;
  *value = static_cast<int>(v);
  return true;
}

// TSVs that name books are read by reference unless --by-line says not.
TsvOptions DefaultTsvOptions() {
  TsvOptions tsv;
  // TsvOptions itself defaults to kByLine, so the command line's different default has to be set
  // here.
  tsv.numbering = TsvNumbering::kByReference;
  return tsv;
}

// Everything the command line decides. The defaults stand for options not given, and a repeated
// option overwrites its earlier value.
struct Options {
  Layout layout;
  bool version = false;
  TsvOptions tsv = DefaultTsvOptions();
  // Kept apart from the Layout because it adds content: the references are computed from the
  // verses once they are read.
  bool crossReferences = false;
  std::vector<std::string> positional;
  bool help = false;
};

// Walks argv over one option at a time.
class Arguments {
 public:
  Arguments(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool Done() const { return next_ >= argc_; }
  // Call only while Done() is false: there is no bounds check here, unlike in Value().
  std::string Next() { return argv_[next_++]; }
  // The value of the option just taken, or nullptr when none follows.
  const char* Value() { return next_ < argc_ ? argv_[next_++] : nullptr; }

 private:
  int argc_;
  char** argv_;
  // Starts at 1 to step over the program name in argv[0].
  int next_ = 1;
};

// The options without a value.
struct Flag {
  const char* name;
  // A plain function pointer, so the table's lambdas must stay without captures.
  void (*set)(Options& options);
};

const Flag kFlags[] = {
    {"-h", [](Options& o) { o.help = true; }},
    {"--help", [](Options& o) { o.help = true; }},
    {"--version", [](Options& o) { o.version = true; }},
    {"--whole", [](Options& o) { o.layout.compressedSpellings = false; }},
    {"--case-sensitive", [](Options& o) { o.layout.caseSensitive = true; }},
    {"--wide", [](Options& o) { o.layout.wideTokens = true; }},
    {"--no-xrefndxs", [](Options& o) { o.layout.withXrefndxs = false; }},
    {"--cross-references", [](Options& o) { o.crossReferences = true; }},
    {"--numbers",
     [](Options& o) {
       o.tsv.numbers = true;
       // Set together with numbers, since number tokens are kept only when the tags are read at
       // all.
       o.tsv.numberTokens = true;
     }},
    {"--by-line", [](Options& o) { o.tsv.numbering = TsvNumbering::kByLine; }},
    {"--lower-case-names", [](Options& o) { o.layout.lowerCaseNames = true; }},
};

const char kIdLimit[] =
    "up to three parts of at most 7 bytes, separated by - or _, 16 bytes in all, without line ends";

// ID.DAT is read as its first 16 bytes, split at '-' and '_' into three
// parts of up to 7 bytes, line ends skipped: a text that does not fit would
// be read back cut or changed. A character beyond ASCII takes several bytes.
bool FitsIdDat(const std::string& id) {
  // The total needs its own test: three full parts with two separators would be 23 bytes, past the
  // 16 that are read.
  if (id.size() > 16 || id.find_first_of("\r\n") != std::string::npos) return false;
  int parts = 1;
  std::size_t partLength = 0;
  // Counts bytes, not characters. "TEST-DB_1" passes with parts of 4, 2 and 1 bytes, 9 in all;
  // "TESTING1" fails at its eighth byte.
  for (char c : id) {
    if (c == '-' || c == '_') {
      ++parts;
      partLength = 0;
    } else if (++partLength > 7) {
      return false;
    }
  }
  // Each separator opens a part even when nothing follows it, so "A-B-C-" counts as four and is
  // refused.
  return parts <= 3;
}

// An option that takes a value: false with the message when the value is
// missing or unusable.
bool ParseValueOption(const std::string& arg, const char* value, Layout& layout, std::string& out) {
  int number = 0;
  if (arg == "--textndx" || arg == "--xrefndx" || arg == "--text-kind") {
    if (value == nullptr || !ParseInt(value, &number)) {
      out += "olbmake: " + arg + " needs a number\n";
      return false;
    }
    if (arg == "--textndx") layout.textndxEntrySize = number;
    if (arg == "--xrefndx") layout.xrefndxEntrySize = number;
    if (arg == "--text-kind") layout.textKind = static_cast<std::uint8_t>(number);
    return true;
  }
  if (arg == "--lists") {
    // A missing value becomes an empty string, which the next test refuses with the same message
    // as an unknown form.
    std::string form = value ? value : "";
    if (form != "plain" && form != "packed" && form != "mixed") {
      out += "olbmake: --lists takes plain, packed or mixed\n";
      return false;
    }
    layout.lists = form == "plain" ? ListForm::kPlain : form == "packed" ? ListForm::kPacked : ListForm::kMixed;
    return true;
  }
  // --id
  if (value == nullptr) {
    out += "olbmake: --id needs a text\n";
    return false;
  }
  if (!FitsIdDat(value)) {
    out += std::string("olbmake: --id '") + value + "' does not fit ID.DAT: " + kIdLimit + "\n";
    return false;
  }
  layout.id = value;
  return true;
}

// Reads one option with its value; false with the message (status 2) when
// it is not usable.
bool ParseOption(const std::string& arg, Arguments& args, Options& options, std::string& out) {
  for (const Flag& flag : kFlags) {
    if (arg == flag.name) {
      flag.set(options);
      return true;
    }
  }
  // Names listed here must also have a branch in ParseValueOption, which treats whatever it
  // doesn't recognize as --id. The following argument is consumed as the value even when it starts
  // with '-'.
  for (const char* name : {"--textndx", "--xrefndx", "--text-kind", "--lists", "--id"})
    if (arg == name) return ParseValueOption(arg, args.Value(), options.layout, out);
  out += "olbmake: unknown option " + arg + "\n" + kUsage;
  return false;
}

bool ParseArguments(int argc, char** argv, Options& options, std::string& out) {
  Arguments args(argc, argv);
  // Stops at the first help or version request, so "--help --bogus" still shows the help, while
  // "--bogus --help" is a usage error.
  while (!args.Done() && !options.help && !options.version) {
    std::string arg = args.Next();
    if (platform::IsHelpArgument(arg)) {
      options.help = true;
    } else if (!arg.empty() && arg[0] == '-') {
      if (!ParseOption(arg, args, options, out)) return false;
    } else {
      // Options and paths may be mixed in any order; the paths keep theirs, TSV first and
      // directory second.
      options.positional.push_back(arg);
    }
  }
  return true;
}

// Returns the exit status, 0 or 1. The directory is checked before the TSV is read, so a mistyped
// target fails at once.
int BuildDatabase(const std::string& tsv, const std::string& target, const Options& options, std::string& out,
                  std::string& err) {
  std::string directory = platform::FindPath(target);
  if (!platform::PathExists(directory)) {
    err += "olbmake: the directory " + target + " does not exist\n";
    return 1;
  }
  if (!platform::IsDirectory(directory)) {
    err += "olbmake: " + target + " is not a directory\n";
    return 1;
  }
  DatabaseSpec spec;
  std::string error;
  TsvReport report;
  bool read = ReadVerseTsv(platform::FindPath(tsv), spec, &error, options.tsv, &report);
  // Notes are passed on before the result is tested, so they appear even when reading failed,
  // ahead of the error.
  for (const std::string& note : report.notes) err += "olbmake: " + note + "\n";
  if (!read) {
    err += "olbmake: " + error + "\n";
    return 1;
  }
  // Must follow the read, because the references come from the words in spec.verses. The 3 is also
  // stated in the usage text; change both together.
  if (options.crossReferences) spec.crossReferences = SharedRareWordReferences(spec, 3);
  WrittenDatabase written;
  if (!WriteDatabase(directory, spec, options.layout, &written, &error)) {
    err += "olbmake: " + error + "\n";
    return 1;
  }
  out += "olbmake: wrote " + std::to_string(spec.verses.size()) + " verses and " +
         std::to_string(written.dictionary.size()) + " words to " + directory + "\n";
  // An empty cxrefDirectory means that no CXREF was written.
  if (!written.cxrefDirectory.empty()) out += "olbmake: wrote the cross references to " + written.cxrefDirectory + "\n";
  return 0;
}

}  // namespace

int OlbmakeMain(int argc, char** argv, std::string& out, std::string& err) {
  Options options;
  // Parse messages go to err, although the parsing functions call that parameter out.
  if (!ParseArguments(argc, argv, options, err)) return 2;
  // Help and version are answered before the paths are counted, so they work without any.
  if (options.help) {
    out += kUsage;
    return 0;
  }
  if (options.version) {
    out += platform::VersionLine("olbmake");
    return 0;
  }
  const std::string problem = platform::ArgumentProblem("olbmake", options.positional);
  if (!problem.empty()) {
    err += problem;
    return 2;
  }
  if (options.positional.size() != 2) {
    err += kUsage;
    return 2;
  }
  return BuildDatabase(options.positional[0], options.positional[1], options, out, err);
}

}  // namespace dbwriter
