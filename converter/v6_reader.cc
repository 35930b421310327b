#include "converter/v6_reader.h"

#include <cstring>
#include <string_view>

#include "converter/source_paths.h"
#include "platform/paths.h"
#include "platform/text_stream.h"

namespace modconv {

namespace {

constexpr int kDietMarker = 0x7F;  // first byte of a DIET-compressed file
constexpr long kNumberCap = 999999999;
constexpr std::size_t kReadBuffer = 1 << 14;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The state of one group while its file is read.
struct GroupReader {
  ConverterRun& run;
  const GroupParams& params;
  bool recordOpen = false;
  long n = 0;  // the open record's number, renumbered

  // Hands the open record to the writer when it qualifies; false when the
  // write failed (the pair has been deleted).
  bool FlushRecord() {
    if (!recordOpen || run.text.empty() || !(n > params.floor)) return true;
    const long key = params.keyOffset + params.base + n;
    // Only Word Pictures bounds its keys: the files at the edges of its two
    // loops may also hold verses of the books it leaves out (John, Hebrews
    // to Revelation).
    if (params.module == kModuleWordPictures && !(params.low <= key && key < params.limit)) return true;
    const long entry = params.base + n - Module(params.module).entryAdjustment;
    return recordpair::AppendRecord(run.pair, run.text.data(), run.text.size(), key, entry,
                                    static_cast<int>(params.limit)) != 0;
  }

  // Appends to the open record when the text stays within the limit.
  bool AppendText(const char* piece, std::size_t length) {
    if (run.text.size() + length <= kMaxText) {
      run.text.append(piece, length);
      return true;
    }
    run.console.Write(platform::Format("\n\aText for record %ld is over 30,000 characters. Will truncate.\n",
                                       params.base + n - 1));
    return false;
  }
};

}  // namespace

std::size_t CleanLine(char* line, std::size_t length, bool continuesLine) {
  // Most lines hold neither a pair of backslashes nor a pair of spaces: each
  // pass starts where its first pair is, if there is one.
  std::string_view view(line, length);
  std::size_t out = view.find("\\\\");
  if (out != std::string_view::npos) {
    // Pairs taken from the left: a run of k backslashes becomes k / 2
    // asterisks and, when k is odd, one backslash.
    for (std::size_t i = out; i < length; ++i) {
      if (line[i] == '\\' && i + 1 < length && line[i + 1] == '\\') {
        line[out++] = '*';
        ++i;
      } else {
        line[out++] = line[i];
      }
    }
    length = out;
  }
  out = std::string_view(line, length).find("  ");
  if (out != std::string_view::npos) {
    for (std::size_t i = out; i < length; ++i) {
      if (line[i] == ' ' && i + 1 < length && line[i + 1] == ' ') continue;
      line[out++] = line[i];
    }
    length = out;
  }
  // A piece that continues a physical line keeps its leading space: that
  // space stands between two words of the line.
  if (!continuesLine && length > 0 && line[0] == ' ') {
    std::memmove(line, line + 1, length - 1);
    --length;
  }
  line[length] = '\0';
  return length;
}

long ParseRecordNumber(const char* line, std::size_t length) {
  long value = 0;
  for (std::size_t i = 0; i < length && IsDigit(line[i]); ++i) {
    value = value * 10 + (line[i] - '0');
    if (value > kNumberCap) return kNumberCap;
  }
  return value;
}

GroupOutcome ConvertGroup(ConverterRun& run, const GroupParams& params, long offset) {
  run.console.Write(platform::Format("\b\b\b\b\b\b\b\b%ld...", params.base + offset));
  const std::string path = run.sources.Locate(BuildSourcePath(run.basePath, params.module, run.style, offset));
  if (path.empty()) return GroupOutcome::kDone;  // a missing group is skipped
  // Source files are a few kilobytes: a small buffer is enough.
  platform::DosTextStream in(platform::File::Open(path, platform::OpenMode::ReadOnly), kReadBuffer);
  if (!in.IsOpen()) return GroupOutcome::kDone;  // a missing group is skipped
  if (in.PeekRawFirstByte() == kDietMarker) {
    run.console.Write(platform::Format(
        "\n\aError! %s is probably a DIET compressed file.\nEither load \"DIET -Z\" or de-compresss the files "
        "manually.\nSee the %s file.",
        path.c_str(), platform::JoinPath(run.basePath, "DIET.DOC").c_str()));
    return GroupOutcome::kPairKept;
  }

  GroupReader group{run, params};
  const bool renumbered = Module(params.module).verseRenumbered;
  run.text.clear();
  char line[kLineBuffer];
  bool midLine = false;      // the last piece did not end its physical line
  bool headerLine = false;   // the physical line being read is a header line
  bool lineHasText = false;  // pieces of this physical line went into the record
  for (;;) {
    const std::size_t got = in.ReadLine(line, sizeof line);
    if (got == 0) break;
    // A piece continues the physical line when the piece before it filled
    // the buffer without reaching a newline. It is never a header line,
    // whatever its first character.
    const bool continues = midLine;
    midLine = line[got - 1] != '\n';
    if (!continues) {
      headerLine = false;
      lineHasText = false;
    } else if (headerLine) {
      continue;  // the rest of a header line is ignored, like the words after its number
    }
    // The text ends at a NUL byte, as a C string would.
    std::size_t length = strnlen(line, got);

    if (!continues && length > 0 && IsDigit(line[0])) {
      if (!group.FlushRecord()) return GroupOutcome::kPairDeleted;
      group.recordOpen = true;
      run.text.clear();
      group.n = ParseRecordNumber(line, length);
      if (renumbered) group.n = RenumberVerse(group.n);
      headerLine = true;
      continue;
    }

    length = CleanLine(line, length, continues);
    if (length == 1 && line[0] == '\n') {
      // A newline of its own (or after spaces that cleaning removed): a blank
      // line, or the end of a physical line whose earlier pieces went into
      // the record, which keeps its line break.
      if (continues && lineHasText && group.recordOpen) group.AppendText("\r", 1);
      continue;
    }
    if (length == 0) continue;
    if (line[length - 1] == '\n') line[length - 1] = '\r';
    if (!group.recordOpen) continue;
    if (group.AppendText(line, length)) lineHasText = true;
  }
  if (in.Failed()) {
    run.console.Write(platform::Format("\n\aError! Unable to read %s\nProgram Terminated", path.c_str()));
    return GroupOutcome::kPairKept;
  }
  return group.FlushRecord() ? GroupOutcome::kDone : GroupOutcome::kPairDeleted;
}

}  // namespace modconv
