// The KJV verses as a full verse-keyed pair, heavily edited, compacted by the
// real program. Skips when the corpora are absent.
#include <gtest/gtest.h>

#include <map>

#include "tests/compactor/notepack_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/shared_data.h"
#include "tests/support/temp_dir.h"

namespace compactortest {
namespace {

constexpr int kTsk = 3;

// The last live record of each key in data-file order (header and text).
std::map<unsigned, std::string> LastLiveRecords(const std::string& data) {
  std::map<unsigned, std::string> last;
  for (std::size_t at = 0; at + 4 <= data.size();) {
    std::size_t size = 4 + testsupport::U16At(data, at + 2);
    std::uint16_t key = testsupport::U16At(data, at);
    if (key != recordpair::kDeadKey) last[key] = data.substr(at, size);
    at += size;
  }
  return last;
}

TEST(NotepackRealDataTest, HeavilyEditedKjvTskPair) {
  VP_REQUIRE_SHARED_DATA(shared);
  std::vector<testsupport::TextRecord> verses = testsupport::ReadVerseFile(shared + "/kjv.tsv");
  ASSERT_EQ(verses.size(), 31102u);
  PairFiles before = testsupport::HeavilyEdited(PairKind::VerseKeyed,
                                                testsupport::ConvertedPair(PairKind::VerseKeyed, verses), verses, 4, 3);
  testsupport::TempDir dir;
  WriteListedPair(dir.Path(), kTsk, before);
  ModelResult expected = ModelCompaction(PairKind::VerseKeyed, before);

  testsupport::ProgramResult run = RunNotepackIn(dir.Path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(WithoutBanner(run.output) == FinishedRun(PairLines({{kTsk, CompactedText("TSK.DAT", expected)}})))
      << "printed text differs";
  PairFiles after = ReadPair(dir.Path(), kTsk);
  ASSERT_GT(before.data.size(), 2 * after.data.size()) << "most of the data file is dead";
  EXPECT_TRUE(SameBytes(after.data, expected.files.data));
  EXPECT_TRUE(SameBytes(after.index, expected.files.index));

  // What a reader of the pair sees: every key's entry leads to the last live
  // record with that key; keys without one have no entry.
  std::map<unsigned, std::string> last = LastLiveRecords(before.data);
  std::size_t seen = 0;
  for (unsigned key = 0; key < 31102; ++key) {
    std::uint32_t offset = testsupport::EntryAt(after.index, static_cast<long>(key));
    auto found = last.find(key);
    if (found == last.end()) {
      EXPECT_EQ(offset, recordpair::kNoRecord) << key;
      continue;
    }
    ASSERT_LE(offset + found->second.size(), after.data.size()) << key;
    EXPECT_EQ(after.data.compare(offset, found->second.size(), found->second), 0) << key;
    ++seen;
  }
  EXPECT_GT(seen, 29000u);
  EXPECT_EQ(testsupport::EntryAt(after.index, 31103), recordpair::kNoRecord) << "the marker";

  testsupport::ProgramResult again = RunNotepackIn(dir.Path());
  EXPECT_NE(again.output.find("Cleanup of TSK.DAT is not required.\n"), std::string::npos);
}

}  // namespace
}  // namespace compactortest
