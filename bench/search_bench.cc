// Benchmark of the word search: SearchWords against its step-by-step
// reference (which opens SCHOLAR.WDS and SCHOLAR.XRF for every matching
// word), in-process, on a database that tallygen has indexed. Both must
// give the same result and work bitmaps.
//
// usage: search_bench DBDIR [rounds]
//   e.g. build/bin/olbmake ../shared/data/kjv.tsv /tmp/KJV
//        build/bin/tallygen /tmp/KJV </dev/null
//        build/bin/search_bench /tmp/KJV
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "olbroutines/database.h"
#include "olbroutines/search.h"
#include "tests/olbroutines/literal_search.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs a fixed table of searches through both implementations on one opened database and compares
// their speed and their bitmaps. In each round the literal search runs first and the shipped one
// second, each on its own pair of bitmaps, and the fastest time of each is kept. A difference sets
// the exit status to 1 but does not stop the remaining searches. Speed alone has no effect on the
// status.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Adds up the set bits byte by byte, so a byte of 0x05 counts as 2.
unsigned Count(const olb::VerseBitmap& bitmap) {
  unsigned n = 0;
  for (unsigned char b : bitmap)
    for (int i = 0; i < 8; ++i) n += (static_cast<unsigned>(b) >> i) & 1u;
  return n;
}

// One row of the table: the first three fields go to both searches unchanged, and the last is only
// the printed label.
struct Search {
  const char* pattern;
  std::uint16_t type;
  std::uint16_t part;
  const char* what;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: search_bench DBDIR [rounds]\n");
    return 2;
  }
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (olb::OpenDatabase(argv[1]) != 1) {
    std::fprintf(stderr, "cannot open the database in %s\n", argv[1]);
    return 1;
  }
  // The database must be selected before currentDatabase is read for the counts below.
  olb::SelectDatabase(0, 1);
  std::printf("%u words, last verse %u\n", olb::currentDatabase->dictionarySize, olb::currentDatabase->lastVerse());
  const Search searches[] = {
      {"", olb::kMatchSubstring, 1, "every word (empty substring), part 1"},
      {"E", olb::kMatchSubstring, 1, "substring E, part 1"},
      {"A", olb::kMatchPrefix, 1, "prefix A, part 1"},
      {"ETH", olb::kMatchSuffix, 2, "suffix ETH, part 2"},
      {"QQQ", olb::kMatchSubstring, 1, "substring QQQ (no match)"},
  };
  int status = 0;
  for (const Search& s : searches) {
    double literalBest = 1e9, shippedBest = 1e9;
    olb::VerseBitmap literalResult{}, literalWork{}, shippedResult{}, shippedWork{};
    for (int r = 0; r < rounds; ++r) {
      // Both bitmaps are cleared before the clock starts, so no bits carry over from the round
      // before and the clearing is not timed.
      literalResult.fill(0);
      literalWork.fill(0);
      Clock::time_point start = Clock::now();
      literal::SearchWords(s.pattern, s.type, literalResult, literalWork, s.part);
      literalBest = std::min(literalBest, Seconds(start));
      shippedResult.fill(0);
      shippedWork.fill(0);
      start = Clock::now();
      olb::SearchWords(s.pattern, s.type, shippedResult, shippedWork, s.part);
      shippedBest = std::min(shippedBest, Seconds(start));
    }
    // Compares what the last round left, work bitmaps included, so equal results with different
    // work bitmaps still count as a difference.
    bool same = literalResult == shippedResult && literalWork == shippedWork;
    if (!same) status = 1;
    // The ratio is literal time over shipped time: 50 ms against 10 ms prints 5.0, and a value
    // below 1 means the shipped search was slower.
    std::printf("%-40s %6u verses  literal %8.2f ms  shipped %7.2f ms  ratio %6.1f  %s\n", s.what,
                Count(shippedResult), literalBest * 1e3, shippedBest * 1e3, literalBest / shippedBest,
                same ? "identical" : "DIFFERENT");
  }
  return status;
}
