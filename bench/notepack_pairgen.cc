// Writes a full verse-keyed pair (TSK.NDX / TSK.DAT) of the verses of a
// "book<TAB>chapter<TAB>verse<TAB>text" file, edited over many rounds as the
// viewer program would, for timing the compactor.
//
//   notepack_pairgen VERSES.TSV OUTDIR [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/pair_writer.h"

namespace {

// Builds the whole record-file pair in memory and writes it out in a single call at the end. The
// verses read from the file are used twice: ConvertedPair makes the fresh pair from them, and
// HeavilyEdited takes that pair with the same verses and edits it. A file that yields no verses
// stops the run before anything is built or written.
const char kHelp[] =
    "Usage: notepack_pairgen VERSES.TSV OUTDIR [ROUNDS]\n"
    "       notepack_pairgen -h | --help\n"
    "\n"
    "Writes OUTDIR/TSK.NDX and OUTDIR/TSK.DAT: a verse-keyed record-file pair\n"
    "of the verses of VERSES.TSV (book<TAB>chapter<TAB>verse<TAB>text, one verse\n"
    "a line, keyed 0, 1, 2, ... in file order) as modconv writes it, then\n"
    "edited as the viewer program edits: in each of ROUNDS rounds (default 12)\n"
    "records are re-written, deleted or given a second live copy, so the pair\n"
    "is marked modified and full of dead records. OUTDIR must exist; existing\n"
    "files are replaced. Prints the verse count and the data file's size.\n"
    "\n"
    "Exit status: 0 when the pair is written, 1 when there are no verses or a\n"
    "file cannot be written, 2 for a bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  // A lone argument that is not a help request lands here too; arguments after ROUNDS are ignored.
  if (argc < 3) {
    std::fprintf(stderr, "usage: notepack_pairgen VERSES.TSV OUTDIR [ROUNDS] (see --help)\n");
    return 2;
  }
  // Keep this 12 in step with the default that kHelp states.
  int rounds = argc > 3 ? std::atoi(argv[3]) : 12;
  auto verses = testsupport::ReadVerseFile(argv[1]);
  if (verses.empty()) {
    std::fprintf(stderr, "notepack_pairgen: no verses in %s\n", argv[1]);
    return 1;
  }
  using testsupport::PairKind;
  auto pair = testsupport::HeavilyEdited(PairKind::VerseKeyed, testsupport::ConvertedPair(PairKind::VerseKeyed, verses),
                                         verses, rounds, 11);
  try {
    testsupport::WritePairFiles(argv[2], "TSK.NDX", "TSK.DAT", pair);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "notepack_pairgen: %s\n", e.what());
    return 1;
  }
  // The size is that of the data held in memory, printed only once the pair was written without an
  // exception.
  std::printf("%zu verses, %d rounds: TSK.DAT %zu bytes\n", verses.size(), rounds, pair.data.size());
  return 0;
}
