// The word-index build on a database directory cut from the input (see
// database_input.h), against the reference build of the tests: every verse
// of every word's list filtered in turn. Both must agree on whether the
// build completes and, when it does, on every byte of both files. Inputs
// whose size is a multiple of 3 are built in chunks of 1 to 64 (word, verse)
// pairs instead of the default, so that the filter state carried from verse
// to verse crosses the chunks' boundaries. A damaged dictionary can ask for
// more filtering than the reference build does in minutes; such inputs are
// built without the comparison.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/database_input.h"
#include "fuzz/fuzz_support.h"
#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "platform/files.h"
#include "tests/support/fake_console.h"
#include "tests/wordindex/literal_build.h"
#include "wordindex/word_index_build.h"

namespace {

using fuzzsupport::Check;

struct Built {
  bool opened = false;
  wordindex::BuildOutcome outcome;
  std::string wds;
  std::string xrf;
};

Built BuildIndex(const std::string& db, const std::string& out, const wordindex::BuildOptions& options) {
  Built built;
  olb::ResetDatabases();
  if (olb::OpenDatabase(db) != 1) return built;
  built.opened = true;
  olb::SelectDatabase(0, 1);
  platform::File wdsFile = platform::File::Create(out + "/OUT.WDS");
  platform::File xrfFile = platform::File::Create(out + "/OUT.XRF");
  Check(wdsFile.IsOpen() && xrfFile.IsOpen(), "cannot create the output files");
  {
    platform::BufferedWriter wds(wdsFile);
    platform::BufferedWriter xrf(xrfFile);
    testsupport::FakeConsole console;
    built.outcome = wordindex::WriteWordIndex(console, wds, xrf, options);
    Check(wds.Flush() && xrf.Flush(), "cannot write the output files");
  }
  wdsFile.Close();
  xrfFile.Close();
  olb::ResetDatabases();
  built.wds = fuzzsupport::ReadFile(out + "/OUT.WDS");
  built.xrf = fuzzsupport::ReadFile(out + "/OUT.XRF");
  return built;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The work of the reference build, counted up to `limit`: a unit per word
// read and per verse byte filtered. A damaged dictionary can ask for
// thousands of lists of thousands of verses, each of up to 65535 tokens,
// which the reference build (filtering every verse of every list) takes
// hours over. The walk is the reference build's: from the first entry that
// begins with a letter to the next that does not.
std::uint64_t BuildCost(const std::string& db, std::uint64_t limit) {
  constexpr std::uint64_t kWordCost = 64;
  std::uint64_t cost = 0;
  olb::ResetDatabases();
  if (olb::OpenDatabase(db) == 1) {
    olb::SelectDatabase(0, 1);
    olb::DatabaseRecord& record = *olb::currentDatabase;
    std::vector<std::uint16_t> list(olb::kVerseListElements);
    const std::uint32_t end = std::min<std::uint32_t>(record.dictionarySize, 65536 - olb::kFirstWordToken);
    bool inWords = false;
    for (std::uint32_t s = 0; s < end && cost <= limit; ++s) {
      cost += kWordCost;
      olb::ReadWord(static_cast<std::uint16_t>(s));
      if (!IsLetter(record.wordText[0])) {
        if (inWords) break;
        continue;
      }
      inWords = true;
      olb::ReadVerseList(olb::kXrefSlot, record.xrefLength, list.data(), record.xrefOffset);
      const unsigned n = list[0] == olb::kListDidNotFit ? 0u : list[0];
      for (unsigned j = 1; j <= n && cost <= limit; ++j) {
        std::uint32_t offset = 0;
        cost += 1u + olb::LocateItem(list[j], olb::kTextndxSlot, &offset);
      }
    }
  }
  olb::ResetDatabases();
  return cost;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string db = fuzzsupport::WriteDatabaseInput(data, size, "db");
  const std::string out = fuzzsupport::FreshDirectory("out");
  wordindex::BuildOptions options;
  if (size % 3 == 0) options.chunkPairs = 1u + size / 3 % 64u;
  // The verses scanned in one run or in several at the same time.
  options.scanParts = 1u + size / 2 % 4u;

  // Beyond this the reference build is too slow to compare with; the build
  // itself (which filters each verse once) still runs.
  constexpr std::uint64_t kMaxCost = 1 << 19;
  const bool compare = BuildCost(db, kMaxCost) <= kMaxCost;

  std::string wds, xrf;
  const bool literal = compare && wordindex_test::LiteralBuildOf(db, wds, xrf);
  const Built built = BuildIndex(db, out, options);
  if (!compare) {
    Check(built.outcome.status != wordindex::BuildOutcome::kWriteFailed, "a write failed");
    return 0;
  }
  if (!built.opened) {
    Check(!literal, "the reference build opened a database that did not open");
    return 0;
  }
  const bool complete = built.outcome.status == wordindex::BuildOutcome::kComplete;
  Check(built.outcome.status != wordindex::BuildOutcome::kWriteFailed, "a write failed");
  Check(complete == literal, std::string("the build ") + (complete ? "completed" : "stopped") +
                                 ", the reference build " + (literal ? "completed" : "stopped"));
  if (!complete) {
    Check((built.outcome.status == wordindex::BuildOutcome::kNoLetterWord) == wds.empty(),
          "the builds stopped for different reasons");
    return 0;
  }
  Check(built.wds == wds, "the .WDS file differs from the reference build");
  Check(built.xrf == xrf, "the .XRF file differs from the reference build");
  return 0;
}
