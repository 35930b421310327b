#include "platform/text_stream.h"

#include <algorithm>
#include <cstring>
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
  // Ctrl-Z ends the text: one scan of each fill finds it, and nothing after
  // it is read.
  const void* ctrlZ = std::memchr(buffer_.data(), 0x1A, got);
  textEnd_ = ctrlZ != nullptr ? static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - buffer_.data()) : got;
  if (ctrlZ != nullptr) {
    ctrlZ_ = true;
    eof_ = true;
  }
  return true;
}

bool DosTextStream::TextAvailable() {
  if (start_ < textEnd_) return true;
  if (ctrlZ_) return false;
  return Fill() && start_ < textEnd_;
}

int DosTextStream::TextPeek() {
  if (!TextAvailable()) return -1;
  return static_cast<unsigned char>(buffer_[start_]);
}

int DosTextStream::PeekRawFirstByte() {
  if (start_ == end_ && !Fill()) return -1;
  return static_cast<unsigned char>(buffer_[start_]);
}

int DosTextStream::Get() {
  if (!TextAvailable()) return -1;
  int c = static_cast<unsigned char>(buffer_[start_++]);
  if (c == '\r' && TextPeek() == '\n') {
    ++start_;
    return '\n';
  }
  return c;
}

std::size_t DosTextStream::ReadLine(char* out, std::size_t size) {
  if (size < 2) {
    if (size == 1) out[0] = '\0';
    return 0;
  }
  std::size_t n = 0;
  while (n + 1 < size && TextAvailable()) {
    // The bytes up to the first line end, or as many as the piece takes.
    const char* at = buffer_.data() + start_;
    const std::size_t span = std::min(textEnd_ - start_, size - 1 - n);
    const void* newline = std::memchr(at, '\n', span);
    const std::size_t upTo = newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - at) + 1 : span;
    const void* cr = std::memchr(at, '\r', upTo);
    const std::size_t plain = cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - at) : upTo;
    std::memcpy(out + n, at, plain);
    n += plain;
    start_ += plain;
    if (cr != nullptr) {
      // A CR is a newline with the LF after it, which may lie in the next fill.
      const int c = Get();
      out[n++] = static_cast<char>(c);
      if (c == '\n') break;
    } else if (newline != nullptr) {
      break;
    }
  }
  out[n] = '\0';
  return n;
}

}  // namespace platform
