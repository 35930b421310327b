// Writes a record-file pair.
//
// Index file: B = (N + 1) div 8 + 1 blocks of eight 32-bit all-ones entries,
// then entry e (at 4 * e) set to the data offset of the first record that
// claims it. Data file: records appended from offset 0, each
//   key (16 bits) | length (16 bits, NUL included) | text | NUL
// Everything little-endian. The entries live in memory while the pair is
// filled and are written back over the whole index when it is saved; the
// resulting file is the same as writing each entry in place.
#include "recordpair/record_pair_writer.h"

#include "platform/paths.h"

namespace recordpair {

namespace {

const char kDiskFull[] = "\n\aError! Likely insufficient disk space.";

// Lexicon entry 2971 (Hebrew record 2972) is expected to be defined twice
// in the Hebrew lexicon modules: its second definition is dropped without a
// warning.
constexpr long kSilentDuplicateEntry = 2971;

constexpr std::uint64_t kWriteBackStep = 1 << 19;

void Print(PairWriter& pair, const std::string& text) { pair.console->Write(text); }

int FailWrite(PairWriter& pair) {
  Print(pair, kDiskFull);
  return AbortRecordPair(pair);
}

std::string AllOnesIndex(int blocks) {
  return std::string(static_cast<std::size_t>(blocks) * kBlockSize, '\xff');
}

// Writes the in-memory index over the whole index file.
bool WriteIndex(PairWriter& pair) {
  std::string bytes(pair.index.size() * kEntrySize, '\0');
  unsigned char* out = reinterpret_cast<unsigned char*>(&bytes[0]);
  for (std::size_t e = 0; e < pair.index.size(); ++e) platform::StoreU32(out + e * kEntrySize, pair.index[e]);
  return pair.indexFile->Seek(0) && pair.indexFile->Write(bytes.data(), bytes.size());
}

}  // namespace

int CreateRecordPair(PairWriter& pair, int n) {
  const int blocks = ConverterBlocks(n);
  for (const std::string* path : {&pair.dataPath, &pair.indexPath}) {
    if (platform::PathExists(*path) || platform::IsSymbolicLink(*path)) {
      Print(pair, platform::Format("\n\aError! File %s already exists!\nProgram Terminated", path->c_str()));
      return 0;
    }
  }
  // Exclusive creation: a file that appears meanwhile is never overwritten.
  pair.files = std::make_unique<platform::FileReplacement>("", "", platform::ReplaceMode::kNew);
  pair.dataFile = pair.files->Add(pair.dataPath);
  if (pair.dataFile == nullptr) {
    Print(pair, platform::Format("\n\aError! Unable to open %s\nProgram Terminated", pair.dataPath.c_str()));
    return 0;
  }
  pair.indexFile = pair.files->Add(pair.indexPath);
  if (pair.indexFile == nullptr) {
    Print(pair, platform::Format("\n\aError! Unable to open %s\nProgram Terminated", pair.indexPath.c_str()));
    pair.files->Abandon();
    return 0;
  }
  pair.recordCount = n;
  pair.dataSize = 0;
  pair.index.assign(static_cast<std::size_t>(blocks) * kEntriesPerBlock, kNoRecord);
  pair.open = true;

  Print(pair, platform::Format("\nInitializing Index: %s, Please wait...", pair.indexPath.c_str()));
  const std::string ones = AllOnesIndex(blocks);
  if (!pair.indexFile->Write(ones.data(), ones.size())) return FailWrite(pair);
  pair.data = std::make_unique<platform::BufferedWriter>(*pair.dataFile);
  // The records go to the disk while the sources are read, so that the sync
  // before the index is written has only the last of them to wait for.
  pair.data->StartWriteBackEvery(kWriteBackStep);
  return 1;
}

int AppendRecord(PairWriter& pair, const char* text, std::size_t length, long key, long entry, int limit) {
  if (!pair.open) return 0;
  if (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) --length;
  // The reader never hands over more; the clamp keeps the length field true.
  if (length > static_cast<std::size_t>(kMaxRecordText - 1)) length = kMaxRecordText - 1;
  const std::size_t recordLength = length + 1;

  // Entries past N are the modification marker and padding: a record whose
  // number does not fit the class must not land there, nor beyond the index.
  if (entry < 0 || entry > pair.recordCount) {
    Print(pair, platform::Format("\n\aPossible Error! Record# %ld does not fit in the index. It will be discarded.\n",
                                 entry));
    return 1;
  }
  std::uint32_t& slot = pair.index[static_cast<std::size_t>(entry)];
  if (slot != kNoRecord) {
    if (limit != kVerseKeyedRecords && entry != kSilentDuplicateEntry)
      Print(pair, platform::Format(
                      "\n\aPossible Error! Two definitions for record# %ld. Second will be discarded.\n", entry));
    return 1;
  }

  const std::uint64_t position = pair.dataSize;
  unsigned char header[kHeaderSize];
  platform::StoreU16(header, static_cast<std::uint16_t>(key));
  platform::StoreU16(header + 2, static_cast<std::uint16_t>(recordLength));
  const char nul = '\0';
  if (!pair.data->Append(header, sizeof header) || !pair.data->Append(text, length) || !pair.data->Append(&nul, 1))
    return FailWrite(pair);
  slot = static_cast<std::uint32_t>(position);
  pair.dataSize += kHeaderSize + recordLength;
  return 1;
}

int FlushRecordData(PairWriter& pair) {
  if (!pair.open) return 0;
  if (!pair.data->Flush()) return FailWrite(pair);
  return 1;
}

int SaveRecordIndex(PairWriter& pair) {
  if (!pair.open) return 0;
  if (!pair.data->Flush()) return FailWrite(pair);
  return WriteIndex(pair) ? 1 : FailWrite(pair);
}

int CloseRecordPair(PairWriter& pair) {
  if (!pair.open) return 0;
  if (!pair.data->Flush()) return FailWrite(pair);
  pair.data.reset();
  // The records are on the disk before the index that points at them.
  if (!pair.files->Finish(0) || !WriteIndex(pair) || !pair.files->Commit()) return FailWrite(pair);
  pair.open = false;
  return 1;
}

int AbortRecordPair(PairWriter& pair) {
  Print(pair, "\nClosing and deleting incomplete VK files...");
  pair.data.reset();
  if (pair.files) pair.files->Abandon();
  pair.open = false;
  Print(pair, "\nProgram Terminated");
  return 0;
}

}  // namespace recordpair
