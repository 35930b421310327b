// Writes full-size V6 module trees from the real corpora for the modconv
// benchmark:
//   <out>/lex     HEBREW and GREEK from Strong's lexicons   (file type 1)
//   <out>/kjv     NOTES from the KJV, one note per verse     (file type 4)
//   <out>/topics  TOPICS from Nave's Topical Bible           (file type 6)
#include <cstdio>
#include <exception>
#include <string>

#include "tests/support/v6_module_writer.h"

namespace {

// Reads all four corpora into memory first, then turns each into one module with its own
// V6ModuleWriter: construct, AddEntries, Write, in that order. The four modules make three trees,
// because HEBREW and GREEK share a directory. Bad arguments or an absent corpus end the run before
// a writer exists, and an exception from a writer ends it with no later module begun.
const char kHelp[] =
    "Usage: modconv_bench_generate CORPUS_DIR OUTPUT_DIR\n"
    "       modconv_bench_generate -h | --help\n"
    "\n"
    "Writes full-size Online Bible V6 module trees, made from the corpora in\n"
    "CORPUS_DIR (strongs-hebrew.txt, strongs-greek.txt, kjv.tsv, naves.txt),\n"
    "for timing modconv:\n"
    "  OUTPUT_DIR/lex     HEBREW and GREEK from Strong's lexicons (file type 1)\n"
    "  OUTPUT_DIR/kjv     NOTES, one note per KJV verse (file type 4)\n"
    "  OUTPUT_DIR/topics  TOPICS from Nave's Topical Bible (file type 6)\n"
    "Directories are created as needed; existing files are replaced.\n"
    "\n"
    "Exit status: 0 when the trees are written, 1 when a corpus is missing or\n"
    "a file cannot be written, 2 for a bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: modconv_bench_generate CORPUS_DIR OUTPUT_DIR (see --help)\n");
    return 2;
  }
  const std::string data = argv[1], out = argv[2];
  using testsupport::V6ModuleWriter;
  const auto hebrew = testsupport::ReadDollarCorpus(data + "/strongs-hebrew.txt", true);
  const auto greek = testsupport::ReadDollarCorpus(data + "/strongs-greek.txt", true);
  const auto verses = testsupport::ReadVerseCorpus(data + "/kjv.tsv");
  const auto topics = testsupport::ReadDollarCorpus(data + "/naves.txt", false);
  // One empty corpus out of the four is enough to stop, so a run with only kjv.tsv missing writes
  // none of the trees. The message names the directory, not the corpus.
  if (hebrew.empty() || greek.empty() || verses.empty() || topics.empty()) {
    std::fprintf(stderr, "modconv_bench_generate: corpora not found in %s\n", data.c_str());
    return 1;
  }
  // One try block covers all four modules. If the third throws, the lex modules already written
  // stay on the disk, since nothing here removes them, and TOPICS is not started.
  try {
    V6ModuleWriter h(out + "/lex", "HEBREW", 'H');
    h.AddEntries(hebrew);
    h.Write();
    V6ModuleWriter g(out + "/lex", "GREEK", 'G');
    g.AddEntries(greek);
    g.Write();
    V6ModuleWriter v(out + "/kjv", "NOTES", 'V');
    v.AddEntries(verses);
    v.Write();
    V6ModuleWriter t(out + "/topics", "TOPICS", 'T');
    t.AddEntries(topics);
    t.Write();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "modconv_bench_generate: %s\n", e.what());
    return 1;
  }
  return 0;
}
