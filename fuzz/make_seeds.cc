// Writes the seed corpora of the fuzz targets with the fixture writers of
// the tests, one directory per target:
//
//   fuzz_make_seeds <corpus dir>
//
// The seeds are small databases in the layouts the readers accept, pieces of
// their files for the decoders, small V6 modules of every file type, and
// record-file pairs as the converter writes them and as the viewer program
// leaves them. The same run always writes the same files.
#include <cstdio>
#include <string>
#include <vector>

#include "converter/modconv.h"
#include "fuzz/database_input.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/module_input.h"
#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "tests/support/fake_console.h"
#include "tests/support/pair_writer.h"
#include "tests/support/v6_module_writer.h"
#include "tests/wordindex/literal_build.h"
#include "tools/olbmake/database_writer.h"

namespace {

using fuzzsupport::ReadFile;
using fuzzsupport::WriteFile;

// Holds one target's corpus directory. The constructor makes that directory, so Add can write into
// it straight away. The seed name is the file name, so names have to differ within one target.
class SeedWriter {
 public:
  SeedWriter(const std::string& root, const std::string& target) : dir_(root + "/" + target) {
    fuzzsupport::MakeDirectories(dir_);
  }
  void Add(const std::string& name, const std::string& bytes) { WriteFile(dir_ + "/" + name, bytes); }

 private:
  std::string dir_;
};

// The position in this list matters: DatabaseSeeds puts it in the seed names, gives cross
// references to layouts 0, 2 and 4, and leaves layout 2 without a word index. Insert new layouts
// at the end. Entry 0 keeps the writer's defaults. Entry sizes must pass UsableEntrySizes in
// olbroutines/database.cc, or the seed does not open.
std::vector<dbwriter::Layout> Layouts() {
  std::vector<dbwriter::Layout> layouts(5);
  // Size 7 is the fixed dictionary layout; the other sizes the open accepts are block layouts, 35
  // plus 35, 51 or 67.
  layouts[1].xrefndxEntrySize = 7;
  layouts[1].lists = dbwriter::ListForm::kMixed;
  // 70 is 35 + 35, the smallest block size the open accepts for the dictionary.
  layouts[2].xrefndxEntrySize = 70;
  layouts[2].textndxEntrySize = 35;
  layouts[2].compressedSpellings = false;
  layouts[2].lists = dbwriter::ListForm::kPlain;
  // 86 is 35 + 51, so the dictionary and TEXTNDX.DAT both use the 51-byte part size here.
  layouts[3].xrefndxEntrySize = 86;
  layouts[3].textndxEntrySize = 51;
  layouts[3].wideTokens = true;
  layouts[3].caseSensitive = true;
  layouts[3].textKind = 4;
  layouts[4].withXrefndxs = false;
  layouts[4].numberTokensShown = false;
  // When ReadVersionData finds a first number token of 0, it puts kDefaultFirstNumberToken in its
  // place.
  layouts[4].firstNumberToken = 0;
  layouts[4].textKind = 2;
  return layouts;
}

// Verses with every kind of token: parts, alternations, phases, numbers,
// punctuation, LORD and GOD, words that repeat within a verse.
const std::vector<std::string>& VerseTexts() {
  static const std::vector<std::string> verses = {
      "In the beginning God created the heaven and the earth.",
      "And the earth was | without form, and void; | and darkness | was upon the deep.",
      "And God said, Let there be light: ^ and there was ^ light.",
      "The LORD <7> is ~ my shepherd ~ I shall not want.",
      "Jesus wept.",
      "a b c | a b | c a | b c | a",
      "Zuz and Zamzummims <12> <3000>, the the the.",
      "Alpha ^ Beta ^ Gamma | Delta ~ Epsilon ~ Zeta.",
  };
  return verses;
}

// Fills a spec with verseCount verses and has the database writer put it in `dir`, which the
// caller has already made. With cross references, verseCount should be at least 5, because the
// lists name verses 4 and 5. A verse that does not parse gives false without a message; a writer
// error is printed first.
bool WriteSpecDatabase(const std::string& dir, const dbwriter::Layout& layout, std::size_t verseCount,
                       bool crossReferences) {
  dbwriter::DatabaseSpec spec;
  for (std::size_t i = 0; i < verseCount; ++i) {
    dbwriter::Verse verse;
    // The texts are used in rotation: 8 verses take each text once, 40 take each five times.
    if (!dbwriter::ParseVerseText(VerseTexts()[i % VerseTexts().size()], spec, &verse)) return false;
    spec.verses.push_back(verse);
  }
  // None of these three words occurs in VerseTexts, so they reach the spec only through this list.
  spec.extraWords = {"Omega", "!bang", "{brace"};
  if (crossReferences) {
    // With 8 verses, entry 1 lists 2, 3 and 8, and entry 8 lists 1, 4 and 5. The cast holds for
    // the counts used here, 8 and 40.
    const auto last = static_cast<std::uint16_t>(verseCount);
    spec.crossReferences = {{1, {2, 3, last}}, {2, {1}}, {last, {1, 4, 5}}};
  }
  std::string error;
  if (!dbwriter::WriteDatabase(dir, spec, layout, nullptr, &error)) {
    std::fprintf(stderr, "database writer: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The directory the target makes of the seed holds the files the seed was
// made of, opens, and reads a word.
bool OpensAsInput(const std::string& input) {
  const std::string dir = fuzzsupport::WriteDatabaseInput(reinterpret_cast<const std::uint8_t*>(input.data()),
                                                          input.size(), "seed-check");
  // Packing the unpacked directory again must give the same bytes; a difference means that the
  // seed does not stand for the files it was made from.
  if (fuzzsupport::DatabaseInput(dir) != input) return false;
  // Emptying the table first makes the new database number 0, the number that SelectDatabase is
  // given below.
  olb::ResetDatabases();
  bool ok = olb::OpenDatabase(dir) == 1;
  if (ok) {
    // OpenDatabase closes the main files before it returns. The second argument 1 opens them
    // again, which has to happen before a word is read.
    olb::SelectDatabase(0, 1);
    olb::ReadWord(1);
    ok = olb::currentDatabase->wordText[0] != '\0';
  }
  // Runs after a failed check too, so no record or open file of this database is left for the next
  // seed.
  olb::ResetDatabases();
  return ok;
}

// Builds each of the five layouts with 8 and with 40 verses. Each database is packed once, checked
// with OpensAsInput, and stored under the same name for both fuzz_database and fuzz_wordindex;
// pieces of its files then become decoder seeds. The first failure ends the function, and seeds
// added before it stay on disk.
bool DatabaseSeeds(const std::string& root) {
  SeedWriter database(root, "fuzz_database");
  SeedWriter wordindex(root, "fuzz_wordindex");
  SeedWriter decoders(root, "fuzz_decoders");
  const std::vector<dbwriter::Layout> layouts = Layouts();
  for (std::size_t l = 0; l < layouts.size(); ++l) {
    for (std::size_t verses : {std::size_t{8}, std::size_t{40}}) {
      // The cross references go beside the database directory.
      const std::string dir = fuzzsupport::FreshDirectory("seed-db") + "/DB";
      fuzzsupport::MakeDirectories(dir);
      if (!WriteSpecDatabase(dir, layouts[l], verses, l % 2 == 0)) return false;
      // The word index as tallygen writes it, for the search operations.
      std::string wds, xrf;
      // A false result from LiteralBuildOf is no error: the seed is then made without the two
      // files. They have to be written before DatabaseInput packs the directory.
      if (l != 2 && wordindex_test::LiteralBuildOf(dir, wds, xrf)) {
        WriteFile(dir + "/SCHOLAR.WDS", wds);
        WriteFile(dir + "/SCHOLAR.XRF", xrf);
      }
      // For example, layout 3 with 40 verses gives "layout3-40".
      const std::string name = "layout" + std::to_string(l) + "-" + std::to_string(verses);
      const std::string input = fuzzsupport::DatabaseInput(dir);
      if (!OpensAsInput(input)) {
        std::fprintf(stderr, "the seed %s does not open\n", name.c_str());
        return false;
      }
      database.Add(name, input);
      wordindex.Add(name, input);
      // The decoders' input: selector, six parameter bytes, the bytes.
      const std::string params = std::string("\x21\x00\xFF\x00\x07\x00", 6);
      const std::string textndx = ReadFile(dir + "/TEXTNDX.DAT");
      const std::size_t z = static_cast<std::size_t>(layouts[l].textndxEntrySize);
      // Takes the second entry, since the file begins with the header that HeaderEntrySize reads.
      // With 35-byte entries the file must have 70 bytes; a shorter one gives no block seed.
      if (textndx.size() >= 2 * z) decoders.Add(name + "-block", '\0' + params + textndx.substr(z, z));
      // substr takes at most 64 bytes and simply fewer from a shorter file, so this needs no size
      // check.
      decoders.Add(name + "-list", '\1' + params + ReadFile(dir + "/XREF.DAT").substr(0, 64));
      // The wide-token flag replaces the first parameter byte; params.substr(1) supplies the other
      // five.
      decoders.Add(name + "-tokens", std::string(1, '\2') + (layouts[l].wideTokens ? '\1' : '\0') +
                                         params.substr(1) + ReadFile(dir + "/TEXT.DAT").substr(0, 64));
      // Selector 3 and three parameter bytes, then the last three of params, six in all. The
      // length 4 keeps the zero byte at the end of the literal.
      decoders.Add(name + "-spellings", std::string("\3\x05\x03\x00", 4) + params.substr(3) +
                                            ReadFile(dir + "/TOKENS.DAT").substr(0, 64));
      decoders.Add(name + "-filter", std::string(1, '\4') + std::string(1, static_cast<char>(layouts[l].textKind)) +
                                         "\x00\x5C\x5D\x07\x01" + ReadFile(dir + "/TEXT.DAT").substr(0, 64));
    }
  }
  return true;
}

// The first module of a file type, its writer's name and letter.
struct ModuleName {
  const char* name;
  char letter;
};

// `second` makes a difference only for types 1 and 2, the lexicons with two modules. The names
// must lead the module writer to paths that ModuleFilePath can also build, otherwise TakeFiles
// finds no selector for them.
ModuleName ModuleOf(int fileType, bool second) {
  switch (fileType) {
    case 1: return second ? ModuleName{"GREEK", 'G'} : ModuleName{"HEBREW", 'H'};
    case 2: return second ? ModuleName{"2GREEK", 'G'} : ModuleName{"2HEBREW", 'H'};
    case 3: return {"TSK", 'V'};
    case 4: return {"NOTES", 'V'};
    case 5: return {"PNT", 'V'};
    case 6: return {"TOPICS", 'T'};
    case 7: return {"2TOPICS", 'T'};
    case 8: return {"MARGINOT", 'V'};
    default: return {"RWP", 'V'};
  }
}

// The selector whose source file is `relative`; false when none is.
bool SelectorOf(const fuzzsupport::ModuleInput& input, const std::string& relative, std::uint16_t* selector) {
  // Searches instead of inverting the path rule, so ModuleFilePath stays the one place that knows
  // it. Values 0 to 659 stand for offsets 0 to 32950 in steps of 50, and 660 for the group of
  // V31100. Bit 15 changes the path for lexicons only; for other types the second pass repeats the
  // first.
  for (unsigned high : {0u, 0x8000u}) {
    for (unsigned s = 0; s <= 660; ++s) {
      auto candidate = static_cast<std::uint16_t>(high | s);
      // An empty base leaves a leading slash on the built path, hence the slash put before
      // `relative`.
      if (fuzzsupport::ModuleFilePath(input, "", candidate) == "/" + relative) {
        *selector = candidate;
        return true;
      }
    }
  }
  return false;
}

// Adds the files a module writer wrote under `base` to the input.
bool TakeFiles(fuzzsupport::ModuleInput& input, const std::string& base,
               const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::uint16_t selector = 0;
    // Cuts off the base and the slash after it, so each path must lie below `base`.
    const std::string relative = path.substr(base.size() + 1);
    if (!SelectorOf(input, relative, &selector)) {
      std::fprintf(stderr, "no selector for %s\n", relative.c_str());
      return false;
    }
    input.files.push_back({selector, ReadFile(path)});
  }
  return true;
}

// The converter finishes on the tree the target makes of the seed.
bool ConvertsWhole(const fuzzsupport::ModuleInput& input) {
  // The check works on the ModuleInput before it is encoded, through the same WriteModuleTree that
  // lays out a parsed input.
  const std::string source = fuzzsupport::WriteModuleTree(input, "seed-check");
  const std::string destination = fuzzsupport::FreshDirectory("seed-pair");
  testsupport::FakeConsole console;
  std::vector<std::string> args = {source, destination, std::to_string(input.fileType)};
  if (input.demo) args.push_back("Demo");
  if (modconv::RunModconv(args, console) == modconv::kExitFinished) return true;
  std::fprintf(stderr, "the module seed of type %d does not convert:%s\n", input.fileType, console.output.c_str());
  return false;
}

// Makes two seeds for each of the nine file types. Variant 0 uses the new directory layout;
// variant 1 uses the old one with the ctrlZ option, and is a Demo run for types 3 to 5. The
// writer's files are matched to selectors and converted once before the seed is stored, so a
// module that does not convert ends the function.
bool ModuleSeeds(const std::string& root) {
  SeedWriter seeds(root, "fuzz_modconv");
  for (int fileType = 1; fileType <= 9; ++fileType) {
    for (int variant = 0; variant < 2; ++variant) {
      fuzzsupport::ModuleInput input;
      input.fileType = fileType;
      input.oldLayout = variant == 1;
      input.demo = variant == 1 && fileType >= 3 && fileType <= 5;
      const std::string base = fuzzsupport::FreshDirectory("seed-module");
      testsupport::V6WriterOptions options;
      // Must agree with input.oldLayout: SelectorOf builds its paths from the input and would not
      // find files written in the other layout.
      options.layout = input.oldLayout ? testsupport::V6Layout::Old : testsupport::V6Layout::New;
      options.ctrlZ = variant == 1;
      // Types 3, 4, 5, 8 and 9 are keyed by verse; the lexicons and topics (1, 2, 6, 7) use plain
      // entry numbers.
      const bool verses = (fileType >= 3 && fileType <= 5) || fileType >= 8;
      const ModuleName first = ModuleOf(fileType, false);
      testsupport::V6ModuleWriter writer(base, first.name, first.letter, options);
      if (verses) {
        // Verses at the start of both testaments, in the demonstration range
        // and the last ones, which some modules keep in V31100.
        for (long canon : {0L, 1L, 2L, 23145L, 23146L, 26100L, 31101L})
          writer.AddRecord(testsupport::V6VerseNumber(canon), {"Note on verse " + std::to_string(canon), "second line"});
        // Index 3 is added after 31101, so the records do not reach the writer in ascending order.
        writer.AddRecord(testsupport::V6VerseNumber(3), {"a line with trailing spaces   "}, " extra header");
      } else {
        writer.AddRecord(1, {"AARON", "brother of Moses"});
        writer.AddRecord(2, {"second entry", "", "after a blank line"});
        // Groups hold 50 numbers, so 51 falls in the group at offset 50, which is selector 1.
        writer.AddRecord(51, {"in the second group"});
        // Number 2 is used a second time, so one entry has two definitions.
        writer.AddRecord(2, {"a second definition"});
      }
      std::vector<std::string> paths = writer.Write();
      if (fileType <= 2) {
        const ModuleName second = ModuleOf(fileType, true);
        // Writes below the same base as the first module, so one tree holds both. SelectorOf finds
        // these files in its second pass, with bit 15 set.
        testsupport::V6ModuleWriter greek(base, second.name, second.letter, options);
        greek.AddRecord(1, {"alpha"});
        // 1 and 5899 each lie 8853 below the lexicon keys 8854 and 14752 in PairSeeds.
        greek.AddRecord(5899, {"last Greek"});
        for (const std::string& path : greek.Write()) paths.push_back(path);
      }
      if (!TakeFiles(input, base, paths) || !ConvertsWhole(input)) return false;
      seeds.Add("type" + std::to_string(fileType) + "-" + std::to_string(variant),
                fuzzsupport::EncodeModuleInput(input));
    }
  }
  // A DIET-compressed group stops the run.
  fuzzsupport::ModuleInput diet;
  // This seed is not passed to ConvertsWhole, which accepts only a finished run. Selectors 0 and 1
  // are the groups at offsets 0 and 50.
  diet.fileType = 1;
  // The literal is split after \x7F because the D that follows is a hex digit and would be read as
  // part of the escape.
  diet.files = {{0, "00001\r\nfather\r\n"}, {1, std::string("\x7F") + "DIET compressed"}};
  seeds.Add("diet", fuzzsupport::EncodeModuleInput(diet));
  return true;
}

// Puts together a fuzz_notepack input: one byte each for `listed`, `fault` and `absent`, then the
// index and the data as two joined pieces. Each number must fit in a byte.
std::string NotepackInput(int listed, int fault, int absent, const testsupport::PairFiles& pair) {
  std::string out;
  out += static_cast<char>(listed);
  out += static_cast<char>(fault);
  out += static_cast<char>(absent);
  return out + fuzzsupport::JoinPieces({pair.index, pair.data});
}

// For each kind of pair, converts three records, edits them as the viewer would, and stores the
// result with different index lengths and fault bytes. Nothing is checked here, so the function
// returns true.
bool PairSeeds(const std::string& root) {
  using testsupport::PairKind;
  SeedWriter seeds(root, "fuzz_notepack");
  struct Listed {
    int listed;
    PairKind kind;
  };
  for (Listed l : {Listed{3, PairKind::VerseKeyed}, Listed{7, PairKind::Lexicon}, Listed{8, PairKind::Topics}}) {
    std::vector<testsupport::TextRecord> records;
    // Each kind needs exactly these three roles in order: the first record is rewritten, the
    // second deleted, and the third gets a duplicate.
    if (l.kind == PairKind::VerseKeyed) records = {{0, "In the beginning"}, {1, "And the earth\rwas"}, {31101, "Amen."}};
    if (l.kind == PairKind::Lexicon) records = {{1, "father"}, {8854, "alpha"}, {14752, "last"}};
    if (l.kind == PairKind::Topics) records = {{1, "AARON"}, {100, "ALTAR"}, {32767, "ZUZIMS"}};
    testsupport::PairFiles converted = testsupport::ConvertedPair(l.kind, records);
    testsupport::PairEditor editor(l.kind, converted);
    editor.Rewrite(records[0].key, records[0].text + "\rA note.");
    editor.Delete(records[1].key);
    editor.AppendDuplicate(records[2].key, "a second live copy");
    const std::string name = "pair" + std::to_string(l.listed);
    // An index cut short counts as marked: small seeds that compact.
    testsupport::PairFiles shortIndex = editor.Files();
    // 64 bytes are 16 index entries of four bytes.
    shortIndex.index.resize(64);
    seeds.Add(name + "-short", NotepackInput(l.listed, 0, 0, shortIndex));
    // The index piece is empty and the `absent` byte is 1; the data piece is the whole edited
    // file.
    seeds.Add(name + "-no-index", NotepackInput(l.listed, 0, 1, {std::string(), editor.Files().data}));
    // This seed and the next two share the short index and differ only in the fault byte: 2, 9 and
    // 8.
    seeds.Add(name + "-write-fault", NotepackInput(l.listed, 2, 0, shortIndex));
    seeds.Add(name + "-rename-fault", NotepackInput(l.listed, 4 + 5, 0, shortIndex));
    seeds.Add(name + "-sync-fault", NotepackInput(l.listed, 3 + 5, 0, shortIndex));
    // Whole indexes are stored for the lexicon alone: its highest key here is 14752, while the
    // other kinds reach 31101 and 32767.
    if (l.kind == PairKind::Lexicon) {
      // Whole indexes: one marked by the viewer, one as converted.
      seeds.Add(name + "-edited", NotepackInput(l.listed, 0, 0, editor.Files()));
      seeds.Add(name + "-converted", NotepackInput(l.listed, 0, 0, converted));
    }
  }
  return true;
}

// pairview's seeds: byte 0 the class, then the pair as converted, as the
// viewer edits it, compacted, and damaged.
bool PairviewSeeds(const std::string& root) {
  using testsupport::PairKind;
  SeedWriter seeds(root, "fuzz_pairview");
  struct Shape {
    int selector;
    PairKind kind;
    std::vector<testsupport::TextRecord> records;
  };
  // The loop below uses the records by position: it rewrites the first, leaves the second as
  // converted and duplicates the third.
  const Shape shapes[] = {
      {0, PairKind::VerseKeyed, {{0, "In the beginning"}, {1, "And the earth\rwas"}, {26136, "For God so loved"}}},
      {1, PairKind::Lexicon, {{1, "father"}, {430, "elohim\rgods"}, {8879, "agape\rlove"}}},
      {2, PairKind::Topics, {{0, "ZERO"}, {1, "AARON\rbrother of Moses"}, {32767, "ZUZIMS"}}},
  };
  for (const Shape& shape : shapes) {
    const std::string name = "class" + std::to_string(shape.selector);
    // Built with a count, so selector 0 still gives a string of one zero byte.
    const std::string prefix(1, static_cast<char>(shape.selector));
    testsupport::PairFiles converted = testsupport::ConvertedPair(shape.kind, shape.records);
    testsupport::PairEditor editor(shape.kind, converted);
    editor.Rewrite(shape.records[0].key, shape.records[0].text + "\rA note.");
    editor.AppendDuplicate(shape.records[2].key, "a second live copy");
    testsupport::PairFiles damaged = editor.Files();
    // No shape has a record with key 5 or key 9, so this entry and the raw record below match none
    // of the converted records.
    testsupport::SetEntry(damaged.index, 5, 7);
    damaged.data += testsupport::EncodeRawRecord(9, 400, "cut");
    // The index is cut short after its records: small seeds.
    for (testsupport::PairFiles* files : {&converted, &damaged}) {
      // 8880 entries (35520 bytes) keep lexicon key 8879 inside the index. The other kinds keep 40
      // entries (160 bytes), which end well before keys 26136 and 32767.
      files->index.resize(static_cast<std::size_t>(shape.kind == PairKind::Lexicon ? 8880 : 40) * 4);
    }
    seeds.Add(name + "-converted", prefix + fuzzsupport::JoinPieces({converted.index, converted.data}));
    seeds.Add(name + "-damaged", prefix + fuzzsupport::JoinPieces({damaged.index, damaged.data}));
  }
  return true;
}

}  // namespace

// Returns 2 for a wrong argument count, 1 when a group of seeds fails and 0 when all are written.
// The groups run in order and the first failure skips the rest, leaving the seeds already written
// in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds <corpus dir>\n");
    return 2;
  }
  const std::string root = argv[1];
  if (!DatabaseSeeds(root) || !ModuleSeeds(root) || !PairSeeds(root) || !PairviewSeeds(root)) return 1;
  return 0;
}
