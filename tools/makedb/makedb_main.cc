// makedb's command line: options into a Layout, then read, encode, write.
#include "tools/makedb/makedb_main.h"

#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "tools/makedb/database_writer.h"

namespace dbwriter {

namespace {

// Carries a makedb run from its command line to its exit status. The arguments fill an Options,
// whose Layout goes unchanged to WriteDatabase together with the spec read from the TSV. Numbers
// are checked here for form and range alone; whether an entry size is usable is decided in
// WriteDatabase. Messages are appended to the caller's string, and the status is 0 for success or
// help, 1 for a run that failed and 2 for a usage error.
const char kUsage[] =
    "usage: makedb [options] <verses.tsv> <directory>\n"
    "Builds an Online Bible database directory from a TSV of verses\n"
    "(book, chapter, verse, text). Options:\n"
    "  --textndx 35|51|67     TEXTNDX.DAT entry size (default 67)\n"
    "  --xrefndx 7|70|86|102  XREFNDX.DAT entry size (default 102)\n"
    "  --whole                spellings stored whole (default compressed)\n"
    "  --case-sensitive       no case folding\n"
    "  --lists plain|packed|mixed  verse list form (default packed)\n"
    "  --wide                 16-bit verse tokens\n"
    "  --text-kind N          text kind in VERSION.DAT (default 0)\n"
    "  --no-xrefndxs          leave out XREFNDXS.DAT\n"
    "  --lower-case-names     write lower-case file names\n"
    "  --id TEXT              ID.DAT text (default TEST-DB_1)\n";

// Accepts a decimal number from 0 to 65535 that fills the whole text: "35x" fails because end
// stops at the x. On failure *value keeps what it had.
bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // strtol clamps a number too large for long to the largest long, so the upper bound rejects that
  // as well.
  if (end == text || *end != 0 || v < 0 || v > 65535) return false;
  *value = static_cast<int>(v);
  return true;
}

struct Options {
  Layout layout;
  std::vector<std::string> positional;
  bool help = false;
};

// Walks argv over one option at a time.
class Arguments {
 public:
  Arguments(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool Done() const { return next_ >= argc_; }
  std::string Next() { return argv_[next_++]; }
  // The value of the option just taken, or nullptr when none follows.
  const char* Value() { return next_ < argc_ ? argv_[next_++] : nullptr; }

 private:
  int argc_;
  char** argv_;
  // Index 0 is the program's name.
  int next_ = 1;
};

// Reads one option with its value; false with the message and status 2
// when it is not usable.
bool ParseOption(const std::string& arg, Arguments& args, Options& options, std::string& out) {
  Layout& layout = options.layout;
  int value = 0;
  if (arg == "-h" || arg == "--help") {
    options.help = true;
  } else if (arg == "--textndx" || arg == "--xrefndx" || arg == "--text-kind") {
    const char* v = args.Value();
    if (v == nullptr || !ParseInt(v, &value)) {
      out += "makedb: " + arg + " needs a number\n";
      return false;
    }
    if (arg == "--textndx") layout.textndxEntrySize = value;
    if (arg == "--xrefndx") layout.xrefndxEntrySize = value;
    if (arg == "--text-kind") layout.textKind = static_cast<std::uint8_t>(value);
  } else if (arg == "--whole") {
    layout.compressedSpellings = false;
  } else if (arg == "--case-sensitive") {
    layout.caseSensitive = true;
  } else if (arg == "--lists") {
    const char* v = args.Value();
    // A missing value takes the same way out as an unknown form, with the message below.
    std::string form = v ? v : "";
    if (form == "plain") {
      layout.lists = ListForm::kPlain;
    } else if (form == "packed") {
      layout.lists = ListForm::kPacked;
    } else if (form == "mixed") {
      layout.lists = ListForm::kMixed;
    } else {
      out += "makedb: --lists takes plain, packed or mixed\n";
      return false;
    }
  } else if (arg == "--wide") {
    layout.wideTokens = true;
  } else if (arg == "--no-xrefndxs") {
    layout.withXrefndxs = false;
  } else if (arg == "--lower-case-names") {
    layout.lowerCaseNames = true;
  } else if (arg == "--id") {
    // The next argument is taken whatever it looks like, so after --id even "--wide" becomes the
    // text.
    const char* v = args.Value();
    if (v == nullptr) {
      out += "makedb: --id needs a text\n";
      return false;
    }
    layout.id = v;
  } else {
    out += "makedb: unknown option " + arg + "\n" + kUsage;
    return false;
  }
  return true;
}

bool ParseArguments(int argc, char** argv, Options& options, std::string& out) {
  Arguments args(argc, argv);
  // Parsing stops at a help option, so a mistake after it goes unreported, while one before it
  // still ends the run with status 2.
  while (!args.Done() && !options.help) {
    std::string arg = args.Next();
    // Options and positional arguments may be mixed in any order. A lone "-" counts as an option
    // and is refused as unknown.
    if (!arg.empty() && arg[0] == '-') {
      if (!ParseOption(arg, args, options, out)) return false;
    } else {
      options.positional.push_back(arg);
    }
  }
  return true;
}

int BuildDatabase(const std::string& tsv, const std::string& target, const Layout& layout, std::string& out) {
  std::string directory = platform::FindPath(target);
  // Tested before the TSV is read, so a mistyped target fails early; the directory itself is not
  // created here.
  if (!platform::IsDirectory(directory)) {
    out += "makedb: " + target + " is not a directory\n";
    return 1;
  }
  DatabaseSpec spec;
  std::string error;
  if (!ReadVerseTsv(platform::FindPath(tsv), spec, &error)) {
    out += "makedb: " + error + "\n";
    return 1;
  }
  // Needed here just for the word count in the closing message.
  WrittenDatabase written;
  if (!WriteDatabase(directory, spec, layout, &written, &error)) {
    out += "makedb: " + error + "\n";
    return 1;
  }
  out += "makedb: wrote " + std::to_string(spec.verses.size()) + " verses and " +
         std::to_string(written.dictionary.size()) + " words to " + directory + "\n";
  return 0;
}

}  // namespace

int MakeDbMain(int argc, char** argv, std::string& out) {
  Options options;
  if (!ParseArguments(argc, argv, options, out)) return 2;
  // Comes before the count of positional arguments, so that --help alone succeeds.
  if (options.help) {
    out += kUsage;
    return 0;
  }
  if (options.positional.size() != 2) {
    out += kUsage;
    return 2;
  }
  return BuildDatabase(options.positional[0], options.positional[1], options.layout, out);
}

}  // namespace dbwriter
