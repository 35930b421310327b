/*
 * Drives the pair writer through create, append and close, and compares the data file and its
 * index byte for byte with files built by the expectedpair helpers. Create makes both files and
 * fills the index with ones, append buffers records, and close writes and syncs the data before it
 * stores the index entries. Since the appended text is still buffered, a full disk shows up at
 * close in these tests, not at append. Faults are chosen by operation, count and path suffix, and
 * a hook that records the operations checks their order.
 */
#include "recordpair/record_pair_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/converter/expected_pair.h"
#include "tests/support/fake_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using expectedpair::Record;
using recordpair::AppendRecord;
using testsupport::FakeConsole;
using testsupport::ReadFile;
using testsupport::TempDir;

const char kDiskFull[] =
    "\n\aError! Likely insufficient disk space.\nClosing and deleting incomplete VK files...\nProgram Terminated";

class PairWriterTest : public ::testing::Test {
 protected:
  PairWriterTest() : pair(console) {
    pair.dataPath = dir / "TSK.DAT";
    pair.indexPath = dir / "TSK.NDX";
  }

  // The key is stored in the record, while the entry picks the slot in the index. The default
  // limit of 1000 leaves the warning about second definitions on, where 31102 silences it. A
  // discarded record returns 1 too.
  int Append(const std::string& text, long key, long entry, int limit = 1000) {
    return AppendRecord(pair, text.data(), text.size(), key, entry, limit);
  }
  std::string Data() const { return ReadFile(pair.dataPath); }
  std::string Index() const { return ReadFile(pair.indexPath); }

  // The order of these members matters: pair takes console in its constructor, so console has to
  // exist before it. Destruction runs the other way, so pair goes before the directory that holds
  // its files.
  TempDir dir;
  FakeConsole console;
  recordpair::PairWriter pair;
};

TEST_F(PairWriterTest, CreatesAFullAllOnesIndexPerClass) {
  const struct {
    int n;
    std::size_t bytes;
  } classes[] = {{31102, 124416}, {14752, 59040}, {32767, 131104}};
  // Four bytes an entry, with room to spare: class 14752 gets 59040 / 4 = 14760 slots, numbered 0
  // to 14759, for entries 0 to 14752 and the marker in slot 14753.
  for (const auto& c : classes) {
    TempDir fresh;
    FakeConsole out;
    recordpair::PairWriter p(out);
    p.dataPath = fresh / "X.DAT";
    p.indexPath = fresh / "X.NDX";
    ASSERT_EQ(recordpair::CreateRecordPair(p, c.n), 1);
    ASSERT_EQ(recordpair::CloseRecordPair(p), 1);
    EXPECT_EQ(ReadFile(p.indexPath), std::string(c.bytes, '\xff')) << c.n;
    EXPECT_EQ(ReadFile(p.dataPath), "");
    EXPECT_EQ(out.output, "\nInitializing Index: " + p.indexPath + ", Please wait...");
  }
}

TEST_F(PairWriterTest, AppendsRecordsAndIndexesTheFirstDefinition) {
  ASSERT_EQ(recordpair::CreateRecordPair(pair, 31102), 1);
  console.output.clear();
  EXPECT_EQ(Append("x", 5, 5), 1);                   // one character: length 2
  EXPECT_EQ(Append("line\rnext\r", 0, 0), 1);        // one final CR dropped
  EXPECT_EQ(Append("two\r\r", 31101, 31101), 1);     // the other one stays
  EXPECT_EQ(Append("lf\n", 7, 7), 1);
  EXPECT_EQ(Append("second", 5, 5), 1);              // discarded, with a warning
  EXPECT_EQ(Append("dup", 2971, 2971), 1);
  EXPECT_EQ(Append("dup again", 2971, 2971), 1);     // entry 2971: silent
  EXPECT_EQ(Append("dup", 0, 0, 31102), 1);          // limit 31102: silent
  ASSERT_EQ(recordpair::CloseRecordPair(pair), 1);

  // A Record is entry, key, text, listed here in the order of the appends. Discarded definitions
  // leave no bytes in the data file.
  const std::vector<Record> records = {
      {5, 5, "x"}, {0, 0, "line\rnext"}, {31101, 31101, "two\r"}, {7, 7, "lf"}, {2971, 2971, "dup"}};
  EXPECT_EQ(Data(), expectedpair::Data(records));
  EXPECT_EQ(Index(), expectedpair::Index(31102, records));
  // 05 00 is the number 5, low byte first; 02 00 is the length, 'x' plus the closing zero. The
  // explicit 6 is needed because a plain literal would end at its first zero.
  EXPECT_EQ(Data().substr(0, 6), std::string("\x05\x00\x02\x00x\x00", 6));
  EXPECT_EQ(console.output, "\n\aPossible Error! Two definitions for record# 5. Second will be discarded.\n");
}

TEST_F(PairWriterTest, RecordsOutsideTheClassNeverLand) {
  ASSERT_EQ(recordpair::CreateRecordPair(pair, 14752), 1);
  console.output.clear();
  EXPECT_EQ(Append("a", 1, 0), 1);
  // 14753 is the marker slot, 14759 the last slot of the file and 14760 the first beyond it. These
  // records are dropped without failing the run.
  for (long entry : {-1L, -40000L, 14753L, 14759L, 14760L, 999999999L}) EXPECT_EQ(Append("bad", 7, entry), 1);
  EXPECT_EQ(Append("b", 14753, 14752), 1);  // N itself is a record's entry
  ASSERT_EQ(recordpair::CloseRecordPair(pair), 1);

  const std::vector<Record> records = {{0, 1, "a"}, {14752, 14753, "b"}};
  EXPECT_EQ(Data(), expectedpair::Data(records));
  EXPECT_EQ(Index(), expectedpair::Index(14752, records));
  EXPECT_EQ(Index().substr(14753 * 4, 4), "\xff\xff\xff\xff");  // the modification marker
  // The warning names the entry, -1, and not the key, 7.
  EXPECT_NE(console.output.find("Record# -1 does not fit in the index. It will be discarded.\n"), std::string::npos);
  EXPECT_NE(console.output.find("Record# 14753 does not fit"), std::string::npos);
  EXPECT_NE(console.output.find("Record# 999999999 does not fit"), std::string::npos);
}

TEST_F(PairWriterTest, RefusesExistingFilesDataFirst) {
  testsupport::WriteFile(pair.indexPath, "keep");
  EXPECT_EQ(recordpair::CreateRecordPair(pair, 31102), 0);
  EXPECT_EQ(console.output, "\n\aError! File " + pair.indexPath + " already exists!\nProgram Terminated");
  // With both files present the message names the data file, so that one is checked first.
  testsupport::WriteFile(pair.dataPath, "mine");
  console.output.clear();
  EXPECT_EQ(recordpair::CreateRecordPair(pair, 31102), 0);
  EXPECT_EQ(console.output, "\n\aError! File " + pair.dataPath + " already exists!\nProgram Terminated");
  EXPECT_EQ(Data(), "mine");
  EXPECT_EQ(Index(), "keep");
}

TEST_F(PairWriterTest, FailedIndexCreationRemovesTheDataFile) {
  auto fault = platform::FailOperationsFrom(platform::FileOp::Create, 1, ".NDX");
  EXPECT_EQ(recordpair::CreateRecordPair(pair, 31102), 0);
  EXPECT_EQ(console.output, "\n\aError! Unable to open " + pair.indexPath + "\nProgram Terminated");
  EXPECT_FALSE(testsupport::FileExists(pair.dataPath));
  EXPECT_FALSE(testsupport::FileExists(pair.indexPath));
}

// A write or a sync that fails, while the pair is filled or as it is
// closed, deletes the pair.
TEST_F(PairWriterTest, FailedWritesDeleteThePair) {
  struct FaultCase {
    const char* name;
    platform::FileOp op;
    long nth;
    const char* suffix;  // "" for the directory of the pair
    bool failsAtCreate;
  };
  using platform::FileOp;
  const FaultCase cases[] = {
      {"index initialisation", FileOp::Write, 1, ".NDX", true},
      {"record data", FileOp::Write, 1, ".DAT", false},
      {"index entries", FileOp::Write, 2, ".NDX", false},
      {"sync of the data", FileOp::Sync, 1, ".DAT", false},
      {"sync of the index", FileOp::Sync, 1, ".NDX", false},
      {"sync of the directory", FileOp::Sync, 1, "", false},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    FakeConsole out;
    recordpair::PairWriter p(out);
    p.dataPath = fresh / "LEX.DAT";
    p.indexPath = fresh / "LEX.NDX";
    {
      // The directory is synced under its own path, which neither file path ends in, so the files
      // themselves are not hit by this fault.
      const std::string suffix = *c.suffix ? std::string(c.suffix) : fresh.Path();
      auto fault = platform::FailOperationsFrom(c.op, c.nth, suffix);
      const int created = recordpair::CreateRecordPair(p, 14752);
      EXPECT_EQ(created, c.failsAtCreate ? 0 : 1);
      if (created) {
        const std::string text = "some text";
        EXPECT_EQ(AppendRecord(p, text.data(), text.size(), 1, 0, 14752), 1);  // still buffered
        EXPECT_EQ(recordpair::CloseRecordPair(p), 0);
      }
    }
    const std::string init = "\nInitializing Index: " + p.indexPath + ", Please wait...";
    EXPECT_EQ(out.output, init + kDiskFull);
    EXPECT_FALSE(testsupport::FileExists(p.dataPath));
    EXPECT_FALSE(testsupport::FileExists(p.indexPath));
    EXPECT_FALSE(p.open);
  }
}

// Closing puts the records on the disk before the index that points at them
// is written, then the index and the directory.
TEST_F(PairWriterTest, CloseSyncsTheDataBeforeWritingTheIndex) {
  std::vector<std::string> steps;
  {
    // Installed first: the hook sees the operations of the files opened under it.
    platform::ScopedFaultHook record([&](platform::FileOp op, const std::string& path) {
      // Other operations, such as creating a file, add no step. The last three characters of a
      // path tell the files apart, "DAT" or "NDX".
      const char* what = op == platform::FileOp::Sync ? "sync " : op == platform::FileOp::Write ? "write " : nullptr;
      if (what != nullptr) steps.push_back(what + (path == dir.Path() ? std::string("dir") : path.substr(path.size() - 3)));
      return false;
    });
    ASSERT_EQ(recordpair::CreateRecordPair(pair, 31102), 1);
    ASSERT_EQ(Append("text", 1, 1), 1);  // buffered
    ASSERT_EQ(recordpair::CloseRecordPair(pair), 1);
  }
  // The first write comes from create, the other five steps from close. Were the index written
  // before the data is synced, a crash could leave entries that point at missing records.
  EXPECT_EQ(steps,
            (std::vector<std::string>{"write NDX", "write DAT", "sync DAT", "write NDX", "sync NDX", "sync dir"}));
  EXPECT_FALSE(pair.open);
  // The second write of the index replaces the initial ones in place; appended, it would double
  // the size.
  EXPECT_EQ(Index().size(), static_cast<std::size_t>(recordpair::ConverterBlocks(31102)) * recordpair::kBlockSize);
}

}  // namespace
