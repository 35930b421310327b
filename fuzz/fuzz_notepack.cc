// The compactor in this process on one pair cut from the input, judged
// against the compaction model of the tests (records copied in order, the
// reset blocks rebuilt from the live keys, what lies beyond kept):
//
//   byte 0   the pair of the list: byte % 9
//   byte 1   a fault: byte % 5 = 0 none, 1 creation, 2 write, 3 flush,
//            4 rename; byte / 5 % 8 + 1 = the operation of that kind that
//            fails first (it and every later one fail)
//   byte 2   bit 0: no index file; bit 1: no data file
//   then     the index and the data file, divided by fuzzsupport::kCut
//
// Without a fault the run finishes OK and leaves the model's pair when the
// marker is set (or the index cannot hold it) and the pair as it was
// otherwise, with the model's report ("not required", "was not found").
// With a fault it finishes OK with the model's pair, or ends "Program
// Abnormally Terminated" leaving the old pair, the new data file with the
// old index, or the new pair (when only the last flush of the directory
// failed). A second run without a fault always ends with the model's pair.
// No run leaves a temporary file.
#include <cstdint>
#include <string>

#include "compactor/notepack.h"
#include "recordpair/record_pair.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "tests/compactor/compaction_model.h"
#include "tests/support/fake_console.h"
#include "tests/support/faulty_file_system.h"

namespace {

using fuzzsupport::Check;
using fuzzsupport::FileExists;
using fuzzsupport::ReadFile;

// A file as the pair holds it: its bytes, or absent.
struct FileState {
  bool present = false;
  std::string bytes;
  bool operator==(const FileState& other) const { return present == other.present && bytes == other.bytes; }
};

FileState StateOf(const std::string& path) { return {FileExists(path), ReadFile(path)}; }

struct Pair {
  FileState index;
  FileState data;
};

Pair PairIn(const std::string& dir, int listed) {
  return {StateOf(dir + "/" + compactortest::kListedPairs[listed].index),
          StateOf(dir + "/" + compactortest::kListedPairs[listed].data)};
}

// The pair counts as modified: its marker is set, or the index is missing
// or too short to hold it.
bool Marked(const Pair& pair, testsupport::PairKind kind) {
  const long marker = testsupport::ShapeOf(kind).markerEntry;
  const std::string& index = pair.index.bytes;
  if (!pair.index.present || index.size() < static_cast<std::size_t>(marker + 1) * 4) return true;
  return testsupport::EntryAt(index, marker) != recordpair::kNoRecord;
}

struct Run {
  int status = -1;
  std::string output;
};

Run RunCompactor(const std::string& dir) {
  testsupport::FakeConsole console({platform::kKeyEnter, platform::kKeyEnter});
  notepack::NotepackOptions options;
  options.directory = dir;
  Run run;
  run.status = notepack::RunNotepack(console, {}, options);
  run.output = console.output;
  return run;
}

bool HasTemporaryFiles(const std::string& dir) {
  return FileExists(dir + "/" + notepack::kDataTemporary) || FileExists(dir + "/" + notepack::kIndexTemporary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int listed = data[0] % 9;
  const int faultKind = data[1] % 5;
  const int faultAt = data[1] / 5 % 8 + 1;
  const testsupport::PairKind kind = compactortest::kListedPairs[listed].kind;
  std::vector<std::string> pieces = fuzzsupport::CutPieces(data + 3, size - 3, 2);
  pieces.resize(2);

  const std::string dir = fuzzsupport::FreshDirectory("pairs");
  const std::string indexPath = dir + "/" + compactortest::kListedPairs[listed].index;
  const std::string dataPath = dir + "/" + compactortest::kListedPairs[listed].data;
  if ((data[2] & 1) == 0) fuzzsupport::WriteFile(indexPath, pieces[0]);
  if ((data[2] & 2) == 0) fuzzsupport::WriteFile(dataPath, pieces[1]);
  const Pair before = PairIn(dir, listed);

  const bool marked = Marked(before, kind);
  const bool compacts = marked && before.data.present;
  Pair model = before;
  compactortest::ModelResult modelled;
  if (compacts) {
    modelled = compactortest::ModelCompaction(kind, {before.index.bytes, before.data.bytes});
    model.index = {true, modelled.files.index};
    model.data = {true, modelled.files.data};
  }

  static const platform::FileOp kOps[] = {platform::FileOp::Create, platform::FileOp::Write,
                                          platform::FileOp::Sync, platform::FileOp::Rename};
  Run run;
  {
    // No hook when no fault is asked for: nothing fails.
    platform::ScopedFaultHook fault(faultKind != 0 ? platform::FailingFrom(kOps[faultKind - 1], faultAt)
                                                   : platform::FaultHook());
    run = RunCompactor(dir);
  }

  Check(!HasTemporaryFiles(dir), "a temporary file is left: " + run.output);
  const Pair after = PairIn(dir, listed);
  if (faultKind == 0) {
    Check(run.status == notepack::kExitOk, "status " + std::to_string(run.status) + ": " + run.output);
    Check(after.data == model.data, "data file other than the model's: " + run.output);
    Check(after.index == model.index, "index other than the model's: " + run.output);
    const std::string dataName = compactortest::kListedPairs[listed].data;
    const std::string text = compacts ? compactortest::CompactedText(dataName, modelled)
                             : marked ? dataName + " was not found.\n"
                                      : "Cleanup of " + dataName + " is not required.\n";
    Check(run.output.find(text) != std::string::npos, "report other than the model's: " + run.output);
    return 0;
  }

  const bool oldPair = after.data == before.data && after.index == before.index;
  const bool newDataOldIndex = after.data == model.data && after.index == before.index;
  const bool newPair = after.data == model.data && after.index == model.index;
  Check(oldPair || newDataOldIndex || newPair, "a failed run left a pair that is neither old nor new: " + run.output);
  if (run.status == notepack::kExitOk) {
    Check(after.data == model.data && after.index == model.index, "a run that finished OK left another pair");
  } else {
    Check(run.status == notepack::kExitFailed, "status " + std::to_string(run.status) + ": " + run.output);
    Check(run.output.find("\n\aProgram Abnormally Terminated\n") != std::string::npos,
          "a failed run without its message: " + run.output);
  }

  const Run rerun = RunCompactor(dir);
  const Pair last = PairIn(dir, listed);
  Check(rerun.status == notepack::kExitOk, "the run after a failure did not finish: " + rerun.output);
  Check(last.data == model.data && last.index == model.index, "the run after a failure did not finish the job");
  Check(!HasTemporaryFiles(dir), "a temporary file is left after the second run");
  return 0;
}
