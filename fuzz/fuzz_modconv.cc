// The converter in this process on a module tree cut from the input (see
// module_input.h), and the pair it leaves judged by the format alone:
//   - a finished run (status 0) leaves exactly the data file and the index;
//   - a stopped run (status 1) leaves the pair with a complete index (a
//     DIET-compressed source stops the run and keeps what was written) or
//     nothing at all;
//   - the index is B = (N + 1) / 8 + 1 blocks of 32 bytes, its marker entry
//     N + 1 all ones;
//   - the data file is whole live records back to back, each at most 30000
//     text bytes ending in NUL, and every record has exactly one index entry
//     pointing at its start, every entry that is not all ones a record.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "converter/modconv.h"
#include "recordpair/record_pair.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/module_input.h"
#include "tests/support/bytes.h"
#include "tests/support/fake_console.h"

namespace {

using fuzzsupport::Check;

using testsupport::U16At;
using testsupport::U32At;

void CheckPair(const std::string& data, const std::string& index, int records, const std::string& output) {
  const std::size_t blocks = static_cast<std::size_t>(recordpair::ConverterBlocks(records));
  Check(index.size() == blocks * recordpair::kBlockSize,
        "index of " + std::to_string(index.size()) + " bytes; output: " + output);
  Check(U32At(index, static_cast<std::size_t>(recordpair::MarkerEntry(records)) * 4) == recordpair::kNoRecord,
        "modification marker set by the converter");

  std::set<std::uint32_t> starts;
  std::size_t at = 0;
  while (at < data.size()) {
    Check(data.size() - at >= recordpair::kHeaderSize, "record header cut short at " + std::to_string(at));
    const std::uint16_t key = U16At(data, at);
    const std::uint16_t length = U16At(data, at + 2);
    Check(key != recordpair::kDeadKey, "a converted record is marked dead");
    Check(length >= 1 && length <= recordpair::kMaxRecordText, "record length " + std::to_string(length));
    Check(data.size() - at - recordpair::kHeaderSize >= length, "record runs past the end at " + std::to_string(at));
    Check(data[at + recordpair::kHeaderSize + length - 1] == '\0', "record text without its NUL");
    starts.insert(static_cast<std::uint32_t>(at));
    at += recordpair::kHeaderSize + length;
  }

  std::set<std::uint32_t> referenced;
  for (std::size_t e = 0; e < index.size() / 4; ++e) {
    const std::uint32_t offset = U32At(index, 4 * e);
    if (offset == recordpair::kNoRecord) continue;
    Check(starts.count(offset) == 1, "entry " + std::to_string(e) + " is not at a record");
    Check(referenced.insert(offset).second, "two entries for the record at " + std::to_string(offset));
  }
  Check(referenced.size() == starts.size(), "a record without an index entry");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::ModuleInput input = fuzzsupport::ParseModuleInput(data, size);
  const std::string source = fuzzsupport::WriteModuleTree(input, "module");
  const std::string destination = fuzzsupport::FreshDirectory("pair");
  std::vector<std::string> args = {source, destination, std::to_string(input.fileType)};
  if (input.demo) args.push_back("Demo");

  testsupport::FakeConsole console;
  const int status = modconv::RunModconv(args, console);
  const fuzzsupport::PairNames names = fuzzsupport::PairOf(input.fileType);
  const std::vector<std::string> left = fuzzsupport::ListDirectory(destination);
  if (status == modconv::kExitFailed && left.empty()) return 0;
  Check(status == modconv::kExitFinished || status == modconv::kExitFailed,
        "status " + std::to_string(status) + ": " + console.output);
  const std::vector<std::string> pair = {names.index, names.data};
  std::vector<std::string> expected = pair;
  std::sort(expected.begin(), expected.end());
  Check(left == expected, "the destination holds other files than the pair: " + console.output);
  Check(status == modconv::kExitFinished || console.output.find("\n\a") != std::string::npos,
        "a stopped run without a message");
  CheckPair(fuzzsupport::ReadFile(destination + "/" + names.data), fuzzsupport::ReadFile(destination + "/" + names.index),
            names.records, console.output);
  return 0;
}
