#include "platform/text_stream.h"

#include <utility>

namespace platform {

DosTextStream::DosTextStream(File file, std::size_t capacity) : file_(std::move(file)), buffer_(capacity, '\0') {}

DosTextStream DosTextStream::Open(const std::string& path) {
  return DosTextStream(File::Open(path, OpenMode::ReadOnly));
}

bool DosTextStream::Fill() {
  if (eof_ || !file_.IsOpen()) return false;
  std::size_t got = 0;
  Status status = file_.Read(&buffer_[0], buffer_.size(), got);
  // Bytes read before a failure are still delivered; the failure ends the
  // text after them.
  if (!status) {
    status_ = status;
    eof_ = true;
  }
  if (got == 0) {
    eof_ = true;
    return false;
  }
  start_ = 0;
  end_ = got;
  return true;
}

int DosTextStream::RawGet() {
  if (start_ == end_ && !Fill()) return -1;
  return static_cast<unsigned char>(buffer_[start_++]);
}

int DosTextStream::RawPeek() {
  if (start_ == end_ && !Fill()) return -1;
  return static_cast<unsigned char>(buffer_[start_]);
}

int DosTextStream::PeekRawFirstByte() { return RawPeek(); }

int DosTextStream::Get() {
  int c = RawGet();
  if (c == 0x1A) {
    // Ctrl-Z ends the text; nothing after it is read.
    eof_ = true;
    start_ = end_;
    return -1;
  }
  if (c == '\r' && RawPeek() == '\n') return RawGet();
  return c;
}

std::size_t DosTextStream::ReadLine(char* out, std::size_t size) {
  if (size < 2) {
    if (size == 1) out[0] = '\0';
    return 0;
  }
  std::size_t n = 0;
  while (n + 1 < size) {
    int c = Get();
    if (c < 0) break;
    out[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  out[n] = '\0';
  return n;
}

}  // namespace platform
