// Benchmark of the Online Bible routines on the whole KJV: the database is
// built with the writer from the shared corpora, then every dictionary entry
// is read, its verse list expanded and its spelling looked up, and every
// verse is read, decoded and filtered, without and with the index caches.
//
// usage: olbroutines_bench [verses.tsv [scratch directory]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/paths.h"
#include "tools/olbmake/database_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes a database, opens it, and times the same walk over it twice, first without the index
// caches and then with them loaded. Walk makes one timed pass over the words and one over the
// verses of the selected database, and Best repeats it and keeps the fastest times. The walk works
// through olb::currentDatabase, so a database must be opened and selected first. The exit status
// depends on the checksums of the two settings, not on the speeds.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The times start at 1e9 seconds so that the first real measurement replaces them in Best.
struct Pass {
  double entrySeconds = 1e9;
  double verseSeconds = 1e9;
  std::uint64_t checksum = 0;
};

// One walk of the dictionary and one of the verses; the checksum keeps the
// work from being optimised away and shows both walks agree.
Pass Walk() {
  Pass pass;
  olb::DatabaseRecord* db = olb::currentDatabase;
  std::vector<std::uint16_t> list(olb::kVerseListElements);
  Clock::time_point start = Clock::now();
  for (unsigned e = 0; e < db->dictionarySize; ++e) {
    // ReadWord must come first: the list length, list offset and spelling used below are taken
    // from the database record after it.
    olb::ReadWord(static_cast<std::uint16_t>(e));
    olb::ReadVerseList(olb::kXrefSlot, db->xrefLength, list.data(), db->xrefOffset);
    pass.checksum += list[0];
    // The lookup gets its own copy of the spelling, not the text inside the shared record.
    char spelling[olb::kWordTextSize];
    std::memcpy(spelling, db->wordText, sizeof spelling);
    std::uint8_t found = 0;
    pass.checksum += static_cast<std::uint64_t>(olb::FindWord(spelling, &found) + found);
  }
  pass.entrySeconds = Seconds(start);
  start = Clock::now();
  std::vector<unsigned char> bytes;
  std::vector<std::uint16_t> tokens;
  olb::SetTextFilter(7, 0);
  for (unsigned v = 1; v <= db->lastVerse(); ++v) {
    std::size_t length = olb::ReadVerseBytes(static_cast<std::uint16_t>(v), bytes);
    // The extra element means that a verse of zero bytes still leaves a tokens[0] to add to the
    // checksum.
    tokens.resize(length + 1);
    olb::FilterTokenBytes(bytes.data(), length, 7, 0, tokens.data());
    pass.checksum += tokens[0];
  }
  pass.verseSeconds = Seconds(start);
  return pass;
}

// The two minima are taken separately, so they may come from different rounds, while the checksum
// is the last round's.
Pass Best(int rounds) {
  Pass best;
  for (int i = 0; i < rounds; ++i) {
    Pass p = Walk();
    if (p.entrySeconds < best.entrySeconds) best.entrySeconds = p.entrySeconds;
    if (p.verseSeconds < best.verseSeconds) best.verseSeconds = p.verseSeconds;
    best.checksum = p.checksum;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tsv;
  if (argc > 1) {
    tsv = argv[1];
  } else {
    // A variable that is set but empty counts as unset, and the path beside the source tree is
    // used.
    const char* shared = std::getenv("VP_SHARED_DATA");
    tsv = std::string(shared && *shared ? shared : VP_SOURCE_DIR "/../shared/data") + "/kjv.tsv";
  }
  std::string dir = argc > 2 ? argv[2] : VP_BENCH_DIR;
  if (!platform::IsDirectory(dir)) {
    std::printf("olbroutines_bench: %s is not a directory\n", dir.c_str());
    return 1;
  }

  dbwriter::DatabaseSpec spec;
  std::string error;
  Clock::time_point start = Clock::now();
  if (!dbwriter::ReadVerseTsv(tsv, spec, &error)) {
    std::printf("olbroutines_bench: %s\n", error.c_str());
    return 1;
  }
  dbwriter::WrittenDatabase written;
  if (!dbwriter::WriteDatabase(dir, spec, dbwriter::Layout(), &written, &error)) {
    std::printf("olbroutines_bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("database: %zu verses, %zu words written in %.3f s\n", spec.verses.size(), written.dictionary.size(),
              Seconds(start));

  start = Clock::now();
  if (olb::OpenDatabase(dir) != 1) {
    std::printf("olbroutines_bench: cannot open %s\n", dir.c_str());
    return 1;
  }
  olb::SelectDatabase(0, 1);
  std::printf("open and select: %.1f us\n", Seconds(start) * 1e6);
  unsigned entries = olb::currentDatabase->dictionarySize;
  unsigned verses = olb::currentDatabase->lastVerse();

  // The uncached rounds must run before the caches are loaded, because nothing here drops them
  // again.
  Pass disk = Best(3);
  olb::LoadIndexCaches(1);
  olb::LoadFileCache(olb::kTextndxSlot, olb::textndxSizes[0]);
  // Shows which caches are really held; the second measurement runs whatever these states are.
  std::printf("caches held: TEXTNDX %d, TOKENS %d, XREFNDX %d\n", olb::currentDatabase->cacheState[1],
              olb::currentDatabase->cacheState[2], olb::currentDatabase->cacheState[4]);
  Pass cached = Best(3);

  // Seconds for a whole walk become microseconds per item: 0.062204 s over 31102 verses prints as
  // 2.000.
  std::printf("%-14s %18s %18s\n", "", "per entry (us)", "per verse (us)");
  std::printf("%-14s %18.3f %18.3f\n", "without caches", disk.entrySeconds * 1e6 / entries,
              disk.verseSeconds * 1e6 / verses);
  std::printf("%-14s %18.3f %18.3f\n", "with caches", cached.entrySeconds * 1e6 / entries,
              cached.verseSeconds * 1e6 / verses);
  std::printf("entry: read, verse list expanded, spelling looked up; verse: read, decoded, filtered\n");
  std::printf("checksums %s\n", disk.checksum == cached.checksum ? "agree" : "DIFFER");
  return disk.checksum == cached.checksum ? 0 : 1;
}
