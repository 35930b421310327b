// Damaged data files and indexes: no crash, nothing written outside the reset
// blocks or onto the marker, every record kept that can be kept.
#include <gtest/gtest.h>

#include <random>

#include "tests/compactor/notepack_fixture.h"
#include "tests/support/temp_dir.h"

namespace compactortest {
namespace {

using testsupport::EncodeRawRecord;
using testsupport::EncodeRecord;
using testsupport::EntryAt;
using testsupport::TempDir;

// Positions in kListedPairs, one for each kind of pair. If that list is reordered these must
// follow, or the pairs are written under the wrong file names.
constexpr int kTsk = 3;
constexpr int kLex = 7;
constexpr int kTopics = 8;
using recordpair::kNoRecord;

int ListedOf(PairKind kind) { return kind == PairKind::VerseKeyed ? kTsk : kind == PairKind::Lexicon ? kLex : kTopics; }

// A pair with a set marker whose data file is exactly `data`.
PairFiles MarkedPair(PairKind kind, const std::string& data) {
  // The empty converted pair supplies the index. A marker that is not all ones makes the run
  // compact the pair, and 0 serves for that; otherwise the run would only print that cleanup is
  // not required.
  PairFiles pair = testsupport::ConvertedPair(kind, {});
  testsupport::SetEntry(pair.index, testsupport::ShapeOf(kind).markerEntry, 0);
  pair.data = data;
  return pair;
}

// Compacts the pair in-process and checks it against the model and the
// printed text; returns the new pair.
PairFiles CompactAndCheck(PairKind kind, const PairFiles& before) {
  TempDir dir;
  int listed = ListedOf(kind);
  WriteListedPair(dir.Path(), listed, before);
  ModelResult expected = ModelCompaction(kind, before);
  InProcessRun run = RunInProcess(dir.Path());
  EXPECT_EQ(run.status, 0);
  // The whole output is compared. The directory holds one pair, so the other eight lines must say
  // "was not found".
  EXPECT_EQ(run.output, FinishedRun(PairLines({{listed, CompactedText(kListedPairs[listed].data, expected)}})));
  PairFiles after = ReadPair(dir.Path(), listed);
  EXPECT_TRUE(SameBytes(after.data, expected.files.data));
  EXPECT_TRUE(SameBytes(after.index, expected.files.index));
  EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
  return after;
}

TEST(NotepackDamageTest, CutShortEndsAreDroppedTheRestKept) {
  const std::string keep = EncodeRecord(0, "keep");  // 9 bytes
  struct Case {
    const char* what;
    std::string tail;
    const char* note;
  } cases[] = {
      {"live record running past the end", EncodeRawRecord(1, 500, "short"),
       "TSK.DAT ended in a record cut short; its 9 byte(s) were dropped.\n"},
      {"header cut short", std::string("\x01\x00\x05", 3), "TSK.DAT ended in a record cut short; its 3 byte(s) were dropped.\n"},
      {"dead record running past the end", EncodeRawRecord(recordpair::kDeadKey, 500, "dead"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteListedPair(dir.Path(), kTsk, MarkedPair(PairKind::VerseKeyed, keep + c.tail));
    InProcessRun run = RunInProcess(dir.Path());
    EXPECT_EQ(run.status, 0);
    // The note must stand directly between the end of the TSK.DAT line and the line of the next
    // pair. For the dead record it is empty, so the search also proves that nothing is printed
    // about that tail.
    EXPECT_NE(run.output.find("OK!        \n" + std::string(c.note) + "MARGINOT.DAT was not found.\n"), std::string::npos)
        << run.output;
    PairFiles after = ReadPair(dir.Path(), kTsk);
    EXPECT_TRUE(SameBytes(after.data, keep));
    EXPECT_EQ(EntryAt(after.index, 0), 0u);
    EXPECT_EQ(EntryAt(after.index, 1), kNoRecord);
  }
}

// Keys whose entry falls outside the reset blocks or on the marker: the
// record is copied, its entry is not written.
TEST(NotepackDamageTest, KeysWithoutAnEntryAreKeptButNotIndexed) {
  struct Case {
    PairKind kind;
    // A verse index has 3889 blocks of 32 bytes, which is 31112 entries of 4 bytes: key 31103 hits
    // the marker and 31112 is the first key past the end. The lexicon has 14768 entries and uses
    // key - 1, so key 0 gives -1, 14754 gives the marker's entry 14753, and 14769 gives 14768, the
    // first one outside.
    std::vector<int> unindexedKeys;
    std::vector<std::pair<int, long>> indexedKeys;  // key, expected entry
  } cases[] = {
      {PairKind::VerseKeyed, {31103, 31112, 32767, 0x8000, 0xFFFE}, {{0, 0}, {31102, 31102}, {31104, 31104}, {31111, 31111}}},
      {PairKind::Lexicon, {0, 14754, 14769, 0x9000}, {{1, 0}, {14752, 14751}, {14753, 14752}, {14768, 14767}}},
      {PairKind::Topics, {0, 32769, 0xFFFE}, {{1, 0}, {32767, 32766}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    std::string data;
    std::map<int, std::uint32_t> offsets;
    // The unindexed records go first, so every indexed record starts at an offset above 0 and a
    // copy that skipped them would show in the entries.
    for (int key : c.unindexedKeys) data += EncodeRecord(static_cast<std::uint16_t>(key), "odd key " + std::to_string(key));
    for (const auto& [key, entry] : c.indexedKeys) {
      offsets[key] = static_cast<std::uint32_t>(data.size());
      data += EncodeRecord(static_cast<std::uint16_t>(key), "key " + std::to_string(key));
    }
    PairFiles after = CompactAndCheck(c.kind, MarkedPair(c.kind, data));
    EXPECT_TRUE(SameBytes(after.data, data)) << "every record is copied";
    EXPECT_EQ(EntryAt(after.index, testsupport::ShapeOf(c.kind).markerEntry), kNoRecord) << "marker stays all ones";
    for (const auto& [key, entry] : c.indexedKeys) EXPECT_EQ(EntryAt(after.index, entry), offsets[key]) << key;
    long written = 0;
    for (std::size_t at = 0; at + 4 <= after.index.size(); at += 4)
      if (EntryAt(after.index, static_cast<long>(at / 4)) != kNoRecord) ++written;
    EXPECT_EQ(written, static_cast<long>(c.indexedKeys.size())) << "no other entry written";
  }
}

// Key 31103 maps to the marker's own entry. Were its offset 0 written there, the marker would no
// longer be all ones and the second run would compact the pair again.
TEST(NotepackDamageTest, VerseKey31103DoesNotLeaveThePairMarked) {
  TempDir dir;
  WriteListedPair(dir.Path(), kTsk, MarkedPair(PairKind::VerseKeyed, EncodeRecord(31103, "on the marker")));
  ASSERT_EQ(RunInProcess(dir.Path()).status, 0);
  InProcessRun again = RunInProcess(dir.Path());
  EXPECT_EQ(again.output, FinishedRun(PairLines({{kTsk, "Cleanup of TSK.DAT is not required.\n"}})));
}

TEST(NotepackDamageTest, RecordsOfAnyLengthAreCopiedWhole) {
  std::string longest(65534, 'x');
  // The header takes 4 bytes and the text gets one more byte at its end, so the first record has
  // length 65535, the most a 16-bit field holds, and fills 65539 bytes. The second is a bare
  // header of length 0, which puts the third at 65543.
  std::string data = EncodeRecord(3, longest) + EncodeRawRecord(4, 0, "") + EncodeRecord(5, "after");
  PairFiles after = CompactAndCheck(PairKind::VerseKeyed, MarkedPair(PairKind::VerseKeyed, data));
  EXPECT_TRUE(SameBytes(after.data, data));
  EXPECT_EQ(EntryAt(after.index, 3), 0u);
  EXPECT_EQ(EntryAt(after.index, 4), 65539u);
  EXPECT_EQ(EntryAt(after.index, 5), 65543u);
}

TEST(NotepackDamageTest, ShortOrEmptyIndexCountsAsModified) {
  // The sizes are 0, 100 and 124415 bytes. The last ends one byte before the marker's entry is
  // complete, so although all bytes present are ones, the pair must count as modified and its
  // index grow to the full 124448 bytes.
  for (std::string index : {std::string(), std::string(100, '\xFF'), std::string(31103 * 4 + 3, '\xFF')}) {
    SCOPED_TRACE(index.size());
    PairFiles pair{index, EncodeRecord(7, "seven")};
    PairFiles after = CompactAndCheck(PairKind::VerseKeyed, pair);
    EXPECT_EQ(after.index.size(), 3889u * 32);
    EXPECT_EQ(EntryAt(after.index, 7), 0u);
  }
}

// Every prefix of an edited data file compacts to what the model says.
TEST(NotepackDamageTest, EveryTruncationOfTheDataFile) {
  PairFiles sample = EditedSample(PairKind::Lexicon);
  for (std::size_t length = 0; length <= sample.data.size(); ++length) {
    SCOPED_TRACE(length);
    CompactAndCheck(PairKind::Lexicon, {sample.index, sample.data.substr(0, length)});
    // Stop at the first bad length; the longer prefixes would mostly repeat the same failure.
    if (HasFailure()) break;
  }
}

TEST(NotepackDamageTest, RandomBytesAsDataFile) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::string data(20000 + seed * 3001, '\0');
    for (char& c : data) c = static_cast<char>(random() & 0xFF);
    // Small lengths now and then, so that the walk meets many headers.
    for (std::size_t at = 0; at + 4 < data.size(); at += 1 + random() % 97) data[at + 3] = '\0';
    PairKind kind = seed % 3 == 0 ? PairKind::VerseKeyed : seed % 3 == 1 ? PairKind::Lexicon : PairKind::Topics;
    PairFiles before = MarkedPair(kind, data);
    before.index += std::string(5000, '\x11');  // beyond the reset blocks: kept
    PairFiles after = CompactAndCheck(kind, before);
    EXPECT_TRUE(SameBytes(after.index.substr(after.index.size() - 4000), std::string(4000, '\x11')));
  }
}

}  // namespace
}  // namespace compactortest
