// Writes a full verse-keyed pair (TSK.NDX / TSK.DAT) of the verses of a
// "book<TAB>chapter<TAB>verse<TAB>text" file, edited over many rounds as the
// viewer program would, for timing the compactor.
//
//   notepack_pairgen VERSES.TSV OUTDIR [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/pair_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: notepack_pairgen VERSES.TSV OUTDIR [ROUNDS]\n");
    return 2;
  }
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
  std::printf("%zu verses, %d rounds: TSK.DAT %zu bytes\n", verses.size(), rounds, pair.data.size());
  return 0;
}
