// CompactPair: one pair of the list, from the marker test to the renames.
//
// The new data file is the live records of the old one, in their order, with
// keys, lengths and texts unchanged. The new index is the old index with its
// first blocksWritten 32-byte blocks reset to all ones (the modification
// marker among them) and the entry of every live record's key pointing at the
// record's new offset; when several live records share a key, the last one
// wins; what the old index held beyond those blocks stays.
//
// Damaged data files are handled as follows, keeping every record that can be
// kept:
//   - a record whose entry would lie outside the reset blocks (a lexicon or
//     topics key 0, a negative key, a key too large for the class) or on the
//     modification marker (verse-keyed key 31103) is copied but given no
//     entry, so nothing is written outside the reset blocks and the marker
//     ends all ones;
//   - a record of any length the header can give is copied whole;
//   - a header or a live record cut short by the end of the file is dropped
//     (it cannot be copied whole); a dead record cut short is dead space
//     anyway;
//   - an index too short to hold the marker counts as modified, so the pair is
//     compacted and its index rebuilt.
// Both cases that lose or skip something are reported after "OK!".
#include <algorithm>
#include <vector>

#include "compactor/notepack.h"
#include "compactor/progress_bar.h"
#include "platform/cleanup.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace notepack {

namespace {

using platform::Console;
using platform::File;
using platform::OpenMode;
using platform::Status;

constexpr std::size_t kIoBuffer = 1 << 18;
constexpr std::uint64_t kWriteBackStep = 1 << 18;

void Say(Console& console, const std::string& text) { console.Write(text + "\n"); }

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Creates the temporary file at `path` that is to replace `target` in the
// replacement, new, with the owner, group and permissions of `replaced`, the
// file that it is to replace (so a private pair stays private, and a pair
// compacted by root stays its owner's). A regular file of this name is what
// an interrupted run leaves behind and is removed first; anything else of
// that name (a symbolic link above all) is not ours, stays as it is, and the
// creation fails. Null after a failure.
File* CreateTemporary(platform::FileReplacement& replacement, const std::string& target, const std::string& path,
                      const File& replaced) {
  if (!platform::IsSymbolicLink(path) && platform::IsRegularFile(path)) platform::DeleteFile(path);
  File* file = replacement.AddNamed(target, path);
  if (file == nullptr) return nullptr;
  // Where the system does not let this user give the file away, it stays
  // the user's own, as any file the user creates: no reason to stop.
  static_cast<void>(file->CopyOwnerFrom(replaced));
  if (!file->CopyModeFrom(replaced)) return nullptr;
  return file;
}

// The reset part of the new index, held in memory while the records are
// copied.
class IndexImage {
 public:
  explicit IndexImage(const PairEntry& pair)
      : bytes_(static_cast<std::size_t>(pair.blocksWritten) * recordpair::kBlockSize, 0xFF),
        entryShift_(pair.entryShift),
        markerEntry_(recordpair::MarkerEntry(recordpair::RecordCount(pair.recordClass))) {}

  // Points the entry of `key` at `offset`. False when the record can have no
  // entry: its entry lies outside the reset blocks or on the marker, or the
  // offset does not fit in an entry.
  bool Place(std::uint16_t key, std::uint64_t offset) {
    long signedKey = key < 0x8000 ? static_cast<long>(key) : static_cast<long>(key) - 0x10000;
    long entry = signedKey + entryShift_;
    long entries = static_cast<long>(bytes_.size() / recordpair::kEntrySize);
    if (entry < 0 || entry >= entries || entry == markerEntry_ || offset >= recordpair::kNoRecord) return false;
    platform::StoreU32(&bytes_[static_cast<std::size_t>(entry) * recordpair::kEntrySize],
                       static_cast<std::uint32_t>(offset));
    return true;
  }

  const std::vector<unsigned char>& Bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
  int entryShift_;
  long markerEntry_;
};

// What went wrong in a pass over the files.
struct IoFailure {
  enum Kind { kNone, kRead, kWrite } kind = kNone;
  Status status;
};

IoFailure Failed(IoFailure::Kind kind, const Status& status) { return IoFailure{kind, status}; }

struct CopyReport {
  IoFailure failure;
  long unindexed = 0;             // live records copied without an entry
  std::size_t droppedBytes = 0;   // a header or live record cut short at the end
};

// Copies the live records of `data` to `temp` and fills in their entries.
// Each record is taken from the read buffer where it lies and appended
// whole, header and text, without a copy of its own; the buffer is refilled
// only when the next record is not wholly in it.
CopyReport CopyLiveRecords(File& data, File& temp, IndexImage& image, ProgressBar& progress) {
  static_assert(kIoBuffer >= recordpair::kHeaderSize + 0xFFFF, "the read buffer holds the longest record");
  CopyReport report;
  platform::BufferedReader in(data, kIoBuffer);
  platform::BufferedWriter out(temp, kIoBuffer);
  // The copy goes to the disk while the rest is read: the sync before the
  // renames then waits for its last piece only.
  out.StartWriteBackEvery(kWriteBackStep);
  // What the read buffer holds, from the first record not yet consumed on:
  // heldSize bytes at `held`, of which `used` are copied or skipped.
  const unsigned char* held = nullptr;
  std::size_t heldSize = 0;
  std::size_t used = 0;
  // The next n bytes at held + used; fewer only at the end of the file or
  // on a failed read.
  const auto hold = [&](std::size_t n) {
    if (heldSize - used < n) {
      in.Consume(used);
      used = 0;
      heldSize = in.Peek(&held, kIoBuffer);
    }
    return std::min(n, heldSize - used);
  };
  for (;;) {
    std::size_t got = hold(recordpair::kHeaderSize);
    if (in.Failed()) break;
    if (got == 0) break;
    progress.Step();
    if (got < recordpair::kHeaderSize) {
      report.droppedBytes = got;
      break;
    }
    const unsigned char* at = held + used;
    const std::uint16_t key = platform::LoadU16(at);
    const std::size_t size = recordpair::kHeaderSize + std::size_t{platform::LoadU16(at + 2)};
    got = hold(size);
    if (in.Failed()) break;
    at = held + used;
    if (key == recordpair::kDeadKey) {
      // Dead space; cut short, it is simply the end.
      if (got < size) break;
      used += size;
      continue;
    }
    if (got < size) {
      report.droppedBytes = got;
      break;
    }
    if (!image.Place(key, out.Appended())) ++report.unindexed;
    if (!out.Append(at, size)) {
      report.failure = Failed(IoFailure::kWrite, out.Failure());
      return report;
    }
    used += size;
  }
  if (in.Failed()) {
    report.failure = Failed(IoFailure::kRead, in.Failure());
    return report;
  }
  Status flushed = out.Flush();
  if (!flushed) report.failure = Failed(IoFailure::kWrite, flushed);
  return report;
}

// Writes the new index: the reset blocks, then whatever the old index held
// beyond them. The blocks go out in one write from the image; only the tail
// passes through a buffer.
IoFailure WriteNewIndex(const IndexImage& image, File& oldIndex, File& temp) {
  const std::vector<unsigned char>& bytes = image.Bytes();
  Status status = temp.Write(bytes.data(), bytes.size());
  if (!status) return Failed(IoFailure::kWrite, status);
  std::uint64_t oldSize = 0;
  if (!oldIndex.IsOpen() || !oldIndex.Size(oldSize) || oldSize <= bytes.size()) return IoFailure();
  status = oldIndex.Seek(bytes.size());
  if (!status) return Failed(IoFailure::kRead, status);
  std::vector<char> chunk(kIoBuffer);
  for (;;) {
    std::size_t got = 0;
    status = oldIndex.Read(chunk.data(), chunk.size(), got);
    if (!status) return Failed(IoFailure::kRead, status);
    if (got == 0) break;
    status = temp.Write(chunk.data(), got);
    if (!status) return Failed(IoFailure::kWrite, status);
  }
  return IoFailure();
}

// True when the pair must be compacted: its index cannot be opened, is too
// short to hold the marker, or its marker is not all ones.
bool CleanupRequired(const std::string& indexPath, int markerEntry) {
  if (!platform::IsRegularFile(indexPath)) return true;
  File index = File::Open(indexPath, OpenMode::ReadOnly);
  if (!index.IsOpen()) return true;
  unsigned char marker[recordpair::kEntrySize];
  if (!index.Seek(static_cast<std::uint64_t>(markerEntry) * recordpair::kEntrySize)) return true;
  std::size_t got = 0;
  if (!index.Read(marker, sizeof marker, got) || got != sizeof marker) return true;
  return platform::LoadU32(marker) != recordpair::kNoRecord;
}

// Opens the data file; only a regular file counts (a pipe or device of that
// name would block the run or never end).
File OpenData(const std::string& dataPath) {
  if (!platform::IsRegularFile(dataPath)) return File();
  return File::Open(dataPath, OpenMode::ReadOnly);
}

// The data file fits in the free space of `dir`, where its copy is written
// (equal is enough). Sizes are 64-bit;
// when the free space cannot be told the copy goes ahead, its checked writes
// being the guard.
bool EnoughSpace(const File& data, const std::string& dir, const NotepackOptions& options) {
  std::uint64_t size = 0;
  if (!data.Size(size) || !options.freeSpace) return true;
  std::optional<std::uint64_t> free = options.freeSpace(dir);
  return !free || size <= *free;
}

// Ends the pair as failed: the message is shown, the temporary files are
// removed (a removal that fails is reported too), and a key confirms it.
int Abandon(Console& console, const std::string& message, platform::FileReplacement* replacement) {
  console.WritePrompt(message + "\n");
  if (replacement != nullptr) {
    replacement->Abandon();
    for (const platform::LeftBehind& left : replacement->NotRemoved())
      Say(console, "Unable to delete " + Quoted(platform::FileNamePart(left.path)) + ": " + left.reason.Reason() + ".");
  }
  console.ReadKey();
  return 0;
}

std::string IoMessage(const IoFailure& failure, const std::string& readName, const std::string& writeName) {
  const std::string& name = failure.kind == IoFailure::kRead ? readName : writeName;
  return "\nUnable to " + std::string(failure.kind == IoFailure::kRead ? "read " : "write ") + name + ": " +
         failure.status.Reason() + ".  Press <Any Key>.";
}

// The notes on records of a damaged data file, shown after "OK!".
void ReportSalvage(Console& console, const CopyReport& report, const std::string& dataName) {
  if (report.unindexed > 0)
    Say(console, platform::Format("%ld record(s) of %s kept without an index entry: key outside the index.",
                                  report.unindexed, dataName.c_str()));
  if (report.droppedBytes > 0)
    Say(console, platform::Format("%s ended in a record cut short; its %zu byte(s) were dropped.",
                                  dataName.c_str(), report.droppedBytes));
}

// The files of one pair. Found case-insensitively; the names shown are
// those on the disk (the list's names when a file is missing).
struct PairPaths {
  std::string indexPath;
  std::string dataPath;
  std::string indexName;
  std::string dataName;
  // The files that the new ones replace: the pair's files themselves, or,
  // for a symbolic link, the file it names ("" when it names nothing).
  std::string indexTarget;
  std::string dataTarget;
  // Where each file's temporary is written: beside the file it replaces, so
  // that the rename stays within one directory and one file system.
  std::string indexDir;
  std::string dataDir;
  // Both names lead to one file (a link to the other file of the pair).
  bool oneFile = false;
};

// A pair file that is a symbolic link is compacted where the link points:
// the link stays, and the file it names is replaced.
void FollowLink(const std::string& path, const std::string& dir, std::string& target, std::string& targetDir) {
  if (!platform::IsSymbolicLink(path)) {
    target = path;
    targetDir = dir;
    return;
  }
  target = platform::ResolvedPath(path);
  targetDir = target.empty() ? dir : platform::DirectoryPart(target);
}

PairPaths FindPairFiles(const PairEntry& pair, const std::string& dir) {
  PairPaths paths;
  paths.indexPath = platform::FindPath(platform::JoinPath(dir, pair.indexFile));
  paths.dataPath = platform::FindPath(platform::JoinPath(dir, pair.dataFile));
  paths.indexName = platform::FileNamePart(paths.indexPath);
  paths.dataName = platform::FileNamePart(paths.dataPath);
  FollowLink(paths.indexPath, dir, paths.indexTarget, paths.indexDir);
  FollowLink(paths.dataPath, dir, paths.dataTarget, paths.dataDir);
  const std::string resolvedIndex = platform::ResolvedPath(paths.indexPath);
  paths.oneFile = !resolvedIndex.empty() && resolvedIndex == platform::ResolvedPath(paths.dataPath);
  return paths;
}

// The old index, when there is one, is read for what lies beyond the reset
// blocks. False when it may not be replaced: it exists but the user may not
// read and write it (a pair made read-only stays as it is), it is a link
// that names nothing, or it is the data file under another name.
bool OpenOldIndex(const PairPaths& paths, File& oldIndex) {
  if (paths.indexTarget.empty() || paths.oneFile) return false;
  if (!platform::PathExists(paths.indexTarget)) return true;
  if (!platform::IsRegularFile(paths.indexTarget) || !platform::IsReadWrite(paths.indexTarget)) return false;
  oldIndex = File::Open(paths.indexTarget, OpenMode::ReadOnly);
  return oldIndex.IsOpen();
}

// One compaction under way: the open files of the pair and the temporary
// files that are to replace them. The data file is replaced before the
// index, each rename on the disk before the next: until the index is
// replaced too, the old index with its set marker makes the next run compact
// the pair again.
struct Compaction {
  Compaction(const PairEntry& entry, PairPaths found)
      : pair(entry), paths(std::move(found)), replacement("", "", platform::ReplaceMode::kInTurn) {}

  const PairEntry& pair;
  PairPaths paths;
  File data;
  File oldIndex;
  platform::FileReplacement replacement;
  File* dataTemp = nullptr;   // member 0 of the replacement
  File* indexTemp = nullptr;  // member 1
  CopyReport report;
};

// Creates both temporary files, each with the permissions of the file it is
// to replace; a pair without an index gets one with the data file's
// permissions. False after a failure (shown and confirmed).
bool CreateTemporaries(Compaction& run, Console& console) {
  const PairPaths& paths = run.paths;
  run.dataTemp = CreateTemporary(run.replacement, paths.dataTarget, platform::JoinPath(paths.dataDir, kDataTemporary),
                                 run.data);
  if (run.dataTemp == nullptr) {
    run.replacement.Abandon();
    Abandon(console, "\nUnable to create \"TEMP.VKI\".  Press <Any Key>.", nullptr);
    return false;
  }
  if (OpenOldIndex(paths, run.oldIndex))
    run.indexTemp = CreateTemporary(run.replacement, paths.indexTarget,
                                    platform::JoinPath(paths.indexDir, kIndexTemporary),
                                    run.oldIndex.IsOpen() ? run.oldIndex : run.data);
  if (run.indexTemp == nullptr) {
    Abandon(console, "\nUnable to create new " + paths.indexName + ".  Press <Any Key>.", &run.replacement);
    return false;
  }
  return true;
}

// Copies the live records into the new data file and writes the new index,
// both put on the disk. False after a failure (shown and confirmed).
bool WriteNewFiles(Compaction& run, Console& console) {
  const PairPaths& paths = run.paths;
  Say(console, "Creating new index for " + paths.dataName + ". Please wait...");
  IndexImage image(run.pair);
  Say(console, "Processing Text. Please wait...");
  {
    ProgressBar progress(console);
    run.report = CopyLiveRecords(run.data, *run.dataTemp, image, progress);
    progress.Finish();
  }
  IoFailure dataFailure = run.report.failure;
  if (dataFailure.kind == IoFailure::kNone) {
    Status sealed = run.replacement.Finish(0);
    if (!sealed) dataFailure = {IoFailure::kWrite, sealed};
  }
  if (dataFailure.kind != IoFailure::kNone) {
    Abandon(console, IoMessage(dataFailure, paths.dataName, Quoted(kDataTemporary)), &run.replacement);
    return false;
  }
  IoFailure indexFailure = WriteNewIndex(image, run.oldIndex, *run.indexTemp);
  if (indexFailure.kind == IoFailure::kNone) {
    Status sealed = run.replacement.Finish(1);
    if (!sealed) indexFailure = {IoFailure::kWrite, sealed};
  }
  if (indexFailure.kind != IoFailure::kNone) {
    Abandon(console, IoMessage(indexFailure, paths.indexName, Quoted(kIndexTemporary)), &run.replacement);
    return false;
  }
  run.data.Close();
  run.oldIndex.Close();
  return true;
}

// The message for a failed commit: which rename or directory flush failed,
// and whether the data file was already replaced.
std::string CommitMessage(const Compaction& run, const Status& failure) {
  const PairPaths& paths = run.paths;
  const std::string dataTempName = Quoted(kDataTemporary);
  const std::string indexTempName = Quoted(kIndexTemporary);
  const bool ofData = run.replacement.FailedTarget() == paths.dataTarget;
  const bool rename = run.replacement.FailedStep() == platform::ReplaceStep::kRename;
  const std::string again = ". " + paths.dataName + " is compacted but " + paths.indexName +
                            " is not rebuilt; run NOTEPACK again.  Press <Any Key>.";
  if (ofData && rename)
    return "\nUnable to rename " + dataTempName + " to " + paths.dataName + ": " + failure.Reason() + ". " +
           paths.dataName + " and " + paths.indexName + " are unchanged.  Press <Any Key>.";
  if (ofData)
    return "\nUnable to flush the directory after renaming " + dataTempName + " to " + paths.dataName + ": " +
           failure.Reason() + again;
  if (rename)
    return "\nUnable to rename " + indexTempName + " to " + paths.indexName + ": " + failure.Reason() + again;
  return "\nUnable to flush the directory after renaming " + indexTempName + " to " + paths.indexName + ": " +
         failure.Reason() + ".  Press <Any Key>.";
}

// Renames the new files into place, the data file first. False after a
// failure (shown and confirmed).
bool PutInPlace(Compaction& run, Console& console) {
  Status done = run.replacement.Commit();
  if (done) return true;
  Abandon(console, CommitMessage(run, done), &run.replacement);
  return false;
}

}  // namespace

int CompactPair(int pairNumber, Console& console, const NotepackOptions& options) {
  const PairEntry& pair = kPairList[pairNumber];
  Compaction run(pair, FindPairFiles(pair, options.directory));
  const PairPaths& paths = run.paths;

  if (!CleanupRequired(paths.indexPath, recordpair::MarkerEntry(recordpair::RecordCount(pair.recordClass)))) {
    Say(console, "Cleanup of " + paths.dataName + " is not required.");
    return 1;
  }
  // A data file that the user may not write is left as it is: it would
  // otherwise be replaced by a new file despite its protection.
  if (platform::IsRegularFile(paths.dataPath) && !platform::IsReadWrite(paths.dataPath)) {
    Say(console, paths.dataName + " cannot be opened for writing.");
    return 1;
  }
  run.data = OpenData(paths.dataPath);
  if (!run.data.IsOpen()) {
    Say(console, paths.dataName + " was not found.");
    return 1;
  }
  if (!EnoughSpace(run.data, paths.dataDir, options))
    return Abandon(console, "\nUnsufficient disk space to clean up Commentary. Press <Any Key>.", nullptr);
  if (!CreateTemporaries(run, console) || !WriteNewFiles(run, console) || !PutInPlace(run, console)) return 0;

  Say(console, "OK!        ");
  ReportSalvage(console, run.report, paths.dataName);
  return 1;
}

}  // namespace notepack
