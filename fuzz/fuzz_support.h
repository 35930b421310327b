// Shared pieces of the fuzz targets: cutting an input into files, a scratch
// directory per process, and the checks that end a run with a finding.
//
// An input that stands for several files is the files' bytes one after the
// other, divided by kCut. Fewer pieces than files leave the rest empty; the
// seed generator (make_seeds.cc) writes inputs in the same form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

// Divides the files of one input. Short, so that mutations rarely make or
// break one by chance; the comparison tracing of the fuzzer learns it.
constexpr char kCut[] = "#VP#";
constexpr std::size_t kCutSize = sizeof kCut - 1;

// The pieces of `size` bytes at `data`, divided at each kCut (at most
// `maxPieces`; the last piece keeps any further cuts as bytes).
std::vector<std::string> CutPieces(const std::uint8_t* data, std::size_t size, std::size_t maxPieces);

// The pieces joined again with kCut: the form of a seed. A piece that holds
// kCut itself stops the process (it would not come back whole).
std::string JoinPieces(const std::vector<std::string>& pieces);

// A directory of this process, made on first use under $TMPDIR (or /tmp)
// and removed with everything in it when the process ends, also when a
// sanitizer or the fuzzer stops it after a finding.
const std::string& ScratchDirectory();

// An empty directory `name` inside the scratch directory (removed and made
// again); returns its path.
std::string FreshDirectory(const std::string& name);

// Whole-file helpers; ReadFile gives "" for a missing file.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void MakeDirectories(const std::string& path);
// The names in a directory, sorted; "." and ".." left out.
std::vector<std::string> ListDirectory(const std::string& path);

// The number of file descriptors this process holds open.
int OpenDescriptors();

// Stops the process with a message when `ok` is false: a finding.
void Check(bool ok, const std::string& what);

}  // namespace fuzzsupport
