#include "converter/v6_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "converter/source_paths.h"
#include "platform/paths.h"
#include "platform/files.h"

namespace modconv {

namespace {

constexpr int kDietMarker = 0x7F;  // first byte of a DIET-compressed file
constexpr char kCtrlZ = 0x1A;      // ends the text of a DOS text file
constexpr long kNumberCap = 999999999;
// The most characters a piece holds, and the most bytes of the file it
// takes: those characters with a newline read as CR LF.
constexpr std::size_t kPieceCharacters = kLineBuffer - 1;
constexpr std::size_t kPieceBytes = kLineBuffer;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One piece of a line, as the text-mode line reader hands it over, seen
// where it lies in the read buffer: `length` characters, of which a newline
// at the end (endsLine) stands there as LF or as CR LF, so that its last
// byte is LF or CR. Every other character is the byte itself (a CR that no
// LF follows stays a CR).
struct Piece {
  const char* at;
  std::size_t length;
  bool endsLine;
};

// Reads a source file as DOS text mode does (CR LF one newline, the text
// ended by the first Ctrl-Z), in pieces of at most 199 characters that end
// after a newline. Each fill is searched once for a Ctrl-Z; lines are split
// in the buffer, where the pieces are left for the caller to copy once.
class SourceReader {
 public:
  SourceReader(platform::File file, std::vector<char>& buffer) : file_(std::move(file)), buffer_(buffer) {}

  bool IsOpen() const { return file_.IsOpen(); }

  // The first byte of the file as it is stored, or -1 when it is empty.
  int FirstByte() {
    if (end_ == 0 && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[0]);
  }

  // The next piece, valid until the next call; false at the end of the text.
  bool Next(Piece& piece) {
    if (textEnd_ - start_ < kPieceBytes && !eof_) Fill();
    if (start_ == textEnd_) return false;
    const char* at = buffer_.data() + start_;
    // The whole file has been read when fewer bytes than a piece can take
    // are left: what is held is then all there is.
    const std::size_t window = std::min(textEnd_ - start_, kPieceBytes);
    const void* found = std::memchr(at, '\n', window);
    std::size_t bytes = std::min(window, kPieceCharacters);
    piece.at = at;
    piece.length = bytes;
    piece.endsLine = false;
    if (found != nullptr) {
      const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - at);
      if (lf > 0 && at[lf - 1] == '\r') {
        // CR LF is one character: the piece always has room for it.
        bytes = lf + 1;
        piece.length = lf;
        piece.endsLine = true;
      } else if (lf < kPieceCharacters) {
        bytes = lf + 1;
        piece.length = bytes;
        piece.endsLine = true;
      }
    }
    start_ += bytes;
    return true;
  }

  bool Failed() const { return !status_.Ok(); }

 private:
  // Moves what is left of the text to the front and reads more after it.
  // Bytes read before a failure are kept; the failure ends the text.
  bool Fill() {
    if (eof_ || !file_.IsOpen()) return false;
    const std::size_t left = textEnd_ - start_;
    if (start_ > 0) std::memmove(buffer_.data(), buffer_.data() + start_, left);
    start_ = 0;
    std::size_t got = 0;
    const std::size_t room = buffer_.size() - left;
    status_ = file_.Read(buffer_.data() + left, room, got);
    // A read stops short only at the end of the file, or on a failure.
    if (!status_ || got < room) eof_ = true;
    end_ = left + got;
    const void* ctrlZ = std::memchr(buffer_.data() + left, kCtrlZ, got);
    if (ctrlZ != nullptr) {
      eof_ = true;
      textEnd_ = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - buffer_.data());
    } else {
      textEnd_ = end_;
    }
    return got > 0;
  }

  platform::File file_;
  std::vector<char>& buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;      // the bytes held end here
  std::size_t textEnd_ = 0;  // the text held ends here: at end_, or at a Ctrl-Z
  bool eof_ = false;         // nothing more is read: end of file, Ctrl-Z or failure
  platform::Status status_;
};

// True when the bytes hold what cleaning changes inside a piece: a NUL
// (which ends the text), two spaces or two backslashes side by side. No
// branch on the way, so that the loop runs over many bytes at a time.
bool NeedsCleaning(const char* at, std::size_t length) {
  // Byte-wide flags, so that a vector compares as many bytes as it holds.
  unsigned char found = at[length - 1] == '\0';
  for (std::size_t i = 0; i + 1 < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(at[i]);
    const unsigned char next = static_cast<unsigned char>(at[i + 1]);
    const unsigned char pair = static_cast<unsigned char>((c == next) & ((c == ' ') | (c == '\\')));
    found = static_cast<unsigned char>(found | (c == 0) | pair);
  }
  return found != 0;
}

// The state of one group while its file is read.
struct GroupReader {
  ConverterRun& run;
  const GroupParams& params;
  bool recordOpen = false;
  long n = 0;  // the open record's number, renumbered

  // Hands the open record to the writer when it qualifies; false when the
  // write failed (the pair has been deleted).
  bool FlushRecord() {
    if (!recordOpen || run.textLength == 0 || !(n > params.floor)) return true;
    const long key = params.keyOffset + params.base + n;
    // Only Word Pictures bounds its keys: the files at the edges of its two
    // loops may also hold verses of the books it leaves out (John, Hebrews
    // to Revelation).
    if (params.module == kModuleWordPictures && !(params.low <= key && key < params.limit)) return true;
    const long entry = params.base + n - Module(params.module).entryAdjustment;
    return recordpair::AppendRecord(run.pair, run.text.data(), run.textLength, key, entry,
                                    static_cast<int>(params.limit)) != 0;
  }

  // Takes the `length` bytes already placed after the open record's text
  // into it when the text stays within the limit.
  bool TakeText(std::size_t length) {
    if (run.textLength + length <= kMaxText) {
      run.textLength += length;
      return true;
    }
    run.console.Write(platform::Format("\n\aText for record %ld is over 30,000 characters. Will truncate.\n",
                                       params.base + n - 1));
    return false;
  }
};

// Cleans a piece into `out` as CleanLine does, and returns its length and
// whether it still ends in its newline. Most pieces need nothing but the
// copy; the others are first laid out as the line reader hands them over.
std::size_t CleanPiece(const Piece& piece, bool continuesLine, char* out, bool& endsLine) {
  std::memcpy(out, piece.at, piece.length);
  if (!NeedsCleaning(piece.at, piece.length) && (continuesLine || piece.at[0] != ' ')) {
    endsLine = piece.endsLine;
    return piece.length;
  }
  if (piece.endsLine) out[piece.length - 1] = '\n';
  const std::size_t length = CleanLine(out, strnlen(out, piece.length), continuesLine);
  endsLine = length > 0 && out[length - 1] == '\n';
  return length;
}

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
  SourceReader in(platform::File::Open(path, platform::OpenMode::ReadOnly), run.source);
  if (!in.IsOpen()) return GroupOutcome::kDone;  // a missing group is skipped
  if (in.FirstByte() == kDietMarker) {
    run.console.Write(platform::Format(
        "\n\aError! %s is probably a DIET compressed file.\nEither load \"DIET -Z\" or de-compresss the files "
        "manually.\nSee the %s file.",
        path.c_str(), platform::JoinPath(run.basePath, "DIET.DOC").c_str()));
    return GroupOutcome::kPairKept;
  }

  GroupReader group{run, params};
  const bool renumbered = Module(params.module).verseRenumbered;
  run.textLength = 0;
  bool midLine = false;      // the last piece did not end its physical line
  bool headerLine = false;   // the physical line being read is a header line
  bool lineHasText = false;  // pieces of this physical line went into the record
  Piece piece;
  while (in.Next(piece)) {
    // A piece continues the physical line when the piece before it filled
    // the buffer without reaching a newline. It is never a header line,
    // whatever its first character.
    const bool continues = midLine;
    midLine = !piece.endsLine;
    if (!continues) {
      headerLine = false;
      lineHasText = false;
    } else if (headerLine) {
      continue;  // the rest of a header line is ignored, like the words after its number
    }

    if (!continues && IsDigit(piece.at[0])) {
      if (!group.FlushRecord()) return GroupOutcome::kPairDeleted;
      group.recordOpen = true;
      run.textLength = 0;
      // The digits end before a NUL or the line's end, as they would in the
      // text that the line reader hands over.
      group.n = ParseRecordNumber(piece.at, piece.length);
      if (renumbered) group.n = RenumberVerse(group.n);
      headerLine = true;
      continue;
    }

    // The piece is cleaned straight into the room after the record's text.
    char* out = run.text.data() + run.textLength;
    bool endsLine = false;
    const std::size_t length = CleanPiece(piece, continues, out, endsLine);
    if (length == 1 && endsLine) {
      // A newline of its own (or after spaces that cleaning removed): a blank
      // line, or the end of a physical line whose earlier pieces went into
      // the record, which keeps its line break.
      if (continues && lineHasText && group.recordOpen) {
        out[0] = '\r';
        group.TakeText(1);
      }
      continue;
    }
    if (length == 0) continue;
    if (endsLine) out[length - 1] = '\r';
    if (!group.recordOpen) continue;
    if (group.TakeText(length)) lineHasText = true;
  }
  if (in.Failed()) {
    run.console.Write(platform::Format("\n\aError! Unable to read %s\nProgram Terminated", path.c_str()));
    return GroupOutcome::kPairKept;
  }
  return group.FlushRecord() ? GroupOutcome::kDone : GroupOutcome::kPairDeleted;
}

}  // namespace modconv
