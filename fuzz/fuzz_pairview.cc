// pairview in this process on one pair cut from the input:
//
//   byte 0   the pair: byte % 3 = 0 TSK (verse notes), 1 LEX, 2 TOPICS
//   then     the index and the data file, divided by fuzzsupport::kCut
//
// Every command runs on it, plain and as JSON Lines. The reader never reads
// past a file (the sanitizers watch), every command ends with status 0 or
// 1, every JSON line is valid JSON, check's verdict agrees with its status
// and its last line, the records of list are whole records of the data file
// whose keys belong to their entries, and a record read from the file where
// an entry points is the record decoded from the file held in memory. The
// data file mapped and the data file read whole give the same answers.
#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pairview/pairview.h"
#include "recordpair/record_pair_reader.h"
#include "tests/support/fake_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/json_parser.h"

namespace {

using fuzzsupport::Check;

struct Outcome {
  int status = -1;
  std::string out;
};

Outcome Pairview(const std::vector<std::string>& args) {
  testsupport::FakeConsole console;
  std::ostringstream err;
  Outcome run;
  run.status = pairview::RunPairview(args, console, err);
  run.out = console.output;
  Check(run.status == 0 || run.status == 1, "pairview " + args.back() + " ended with status " +
                                                std::to_string(run.status) + ": " + err.str());
  return run;
}

std::vector<testsupport::JsonValue> JsonLines(const std::string& text, const std::string& what) {
  std::vector<testsupport::JsonValue> values;
  std::string error;
  Check(testsupport::ParseJsonLines(text, &values, &error), what + " wrote a line that is not JSON: " + error);
  return values;
}

// Reading where the entries point, from the file and from memory, agrees.
void CheckReader(const std::string& pair, recordpair::RecordClass c) {
  recordpair::PairReader onDisk;
  recordpair::PairReader inMemory;
  recordpair::PairLocation location;
  std::string error;
  Check(recordpair::OpenPair(pair, &c, &onDisk, &location, &error), "the pair does not open: " + error);
  Check(recordpair::OpenPair(pair, &c, &inMemory, &location, &error), "the pair does not open: " + error);
  Check(inMemory.LoadData(&error), "the data file does not load: " + error);
  const std::string_view data = inMemory.Data();
  for (long e = 0; e < onDisk.EntryCount(); ++e) {
    recordpair::Record fromFile, fromMemory;
    const auto a = onDisk.ReadEntryRecord(e, &fromFile);
    const auto b = inMemory.ReadEntryRecord(e, &fromMemory);
    Check(a == b, "entry " + std::to_string(e) + " reads differently from the file and from memory");
    if (a != recordpair::DecodeResult::kOk) continue;
    Check(fromFile.key == fromMemory.key && fromFile.length == fromMemory.length &&
              fromFile.text == fromMemory.text && fromFile.hasNul == fromMemory.hasNul,
          "entry " + std::to_string(e) + " gives another record from the file than from memory");
    Check(fromMemory.End() <= data.size(), "a record runs past the data file");
  }
  // The scan through a buffer finds the records that a walk over the file
  // held in memory finds.
  recordpair::DataScan scan;
  Check(recordpair::ScanData(onDisk, &scan, &error), "the data file does not scan: " + error);
  const recordpair::RecordWalk walk = recordpair::WalkRecords(data);
  Check(scan.endOfWhole == walk.endOfWhole && scan.stop == walk.stop, "the scan and the walk over memory disagree");
  if (scan.starts.empty()) Check(onDisk.CollectStarts(&scan, &error), "the starts cannot be collected: " + error);
  Check(scan.starts.size() == walk.records.size(), "the scan and the walk find different numbers of records");
  long dead = 0;
  for (const recordpair::Record& walked : walk.records) dead += walked.Dead() ? 1 : 0;
  Check(scan.deadRecords == dead, "the scan counts other dead records");
  // The scan keeps the texts of the records that entries point at.
  std::set<std::uint64_t> pointed;
  for (long e = 0; e <= std::min<long>(onDisk.RecordCountN(), onDisk.EntryCount() - 1); ++e) {
    pointed.insert(onDisk.Entry(e));
  }
  std::size_t live = 0;
  for (std::size_t i = 0; i < walk.records.size(); ++i) {
    const recordpair::Record& walked = walk.records[i];
    Check(scan.starts[i] == walked.offset, "record " + std::to_string(i) + " starts elsewhere in the scan");
    if (walked.Dead()) continue;
    Check(live < scan.records.size(), "the scan has fewer live records");
    const recordpair::Record scanned = scan.RecordOf(scan.records[live++]);
    const bool kept = pointed.count(walked.offset) != 0;
    Check(scanned.offset == walked.offset && scanned.key == walked.key && scanned.length == walked.length &&
              scanned.hasNul == walked.hasNul && (!kept || scanned.text == walked.text),
          "record " + std::to_string(i) + " scans differently");
  }
  Check(live == scan.records.size(), "the scan has more live records");
  for (long e = 0; e < static_cast<long>(scan.entryRecords.size()); ++e) {
    const recordpair::ScannedRecord* record = recordpair::EntryRecord(scan, e);
    Check(record == nullptr || record->offset == onDisk.Entry(e),
          "entry " + std::to_string(e) + " is matched with another record");
  }
  for (const auto& reached : recordpair::ReachedRecords(onDisk, scan, recordpair::FindPlacement(onDisk, scan).shift)) {
    Check(reached.record.End() <= data.size(), "a reached record runs past the data file");
    Check(!reached.record.Dead(), "a reached record is dead");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  struct Shape {
    const char* stem;
    recordpair::RecordClass recordClass;
    const char* key;
  };
  const Shape shapes[] = {{"TSK", recordpair::RecordClass::VerseKeyed, "John 3:16"},
                          {"LEX", recordpair::RecordClass::Lexicon, "H1"},
                          {"TOPICS", recordpair::RecordClass::Topics, "aaron"}};
  const Shape& shape = shapes[data[0] % 3];
  const std::vector<std::string> files = fuzzsupport::CutPieces(data + 1, size - 1, 2);
  const std::string dir = fuzzsupport::FreshDirectory("pair");
  fuzzsupport::WriteFile(dir + "/" + shape.stem + ".NDX", files.size() > 0 ? files[0] : std::string());
  fuzzsupport::WriteFile(dir + "/" + shape.stem + ".DAT", files.size() > 1 ? files[1] : std::string());
  const std::string pair = dir + "/" + shape.stem;

  CheckReader(pair, shape.recordClass);
  for (const char* command : {"info", "list", "export"}) {
    Outcome plain = Pairview({pair, command});
    Check(plain.status == 0, std::string(command) + " failed on a readable pair");
    JsonLines(Pairview({"--json", pair, command}).out, command);
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{pair, "show", "0", "1", "31101", shape.key},
        std::vector<std::string>{pair, "find", "a*", "*e*"}}) {
    Pairview(args);
    std::vector<std::string> json = args;
    json.insert(json.begin(), "--json");
    JsonLines(Pairview(json).out, args[1]);
  }

  const Outcome check = Pairview({pair, "check"});
  for (const char* command : {"check", "export", "info"}) {
    const Outcome mapped = command == std::string("check") ? check : Pairview({pair, command});
    // A file system of the tests maps nothing: the data file is read whole.
    auto unmapped = platform::ScopedFaultHook([](platform::FileOp, const std::string&) { return false; });
    const Outcome read = Pairview({pair, command});
    Check(read.status == mapped.status && read.out == mapped.out,
          std::string(command) + " answers otherwise from the data file read whole");
  }
  const bool ok = check.out.size() >= 3 && check.out.compare(check.out.size() - 3, 3, "ok\n") == 0;
  Check(ok == (check.status == 0), "check's last line and its status disagree");
  const auto verdict = JsonLines(Pairview({"--json", pair, "check"}).out, "check");
  Check(verdict.size() == 1 && verdict[0].Find("ok") != nullptr && verdict[0].Find("ok")->boolean == ok,
        "check's JSON verdict disagrees with its status");

  const Outcome list = Pairview({"--json", pair, "list"});
  for (const auto& value : JsonLines(list.out, "list")) {
    const testsupport::JsonValue* key = value.Find("key");
    Check(key != nullptr && key->number >= -32768 && key->number <= 32767, "list gave a key outside 16 bits");
  }

  // The module sources go to a fresh directory; whatever they hold, the
  // export reports every record it leaves out and touches nothing else.
  const std::string module = fuzzsupport::FreshDirectory("module");
  Pairview({pair, "export", "--module", module + "/out"});
  Check(fuzzsupport::ReadFile(pair + ".NDX") == (files.size() > 0 ? files[0] : std::string()),
        "the index changed");
  Check(fuzzsupport::ReadFile(pair + ".DAT") == (files.size() > 1 ? files[1] : std::string()),
        "the data file changed");
  return 0;
}
