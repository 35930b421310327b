// A buffered reader of DOS text files.
//
// Reads as DOS text mode does on every platform: CR LF is one newline, a
// Ctrl-Z byte (0x1A) ends the file, a CR not followed by LF stays a CR. Other
// bytes pass through unchanged.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"

namespace platform {

class DosTextStream {
 public:
  // Takes over an open file; IsOpen() is false when it is not open.
  explicit DosTextStream(File file, std::size_t capacity = 1 << 16);
  static DosTextStream Open(const std::string& path);

  bool IsOpen() const { return file_.IsOpen(); }

  // Reads the next piece of a line as the C library's line reader does: at
  // most size - 1 characters, ending after a newline when one comes first,
  // always NUL-terminated. Returns the count stored, 0 at the end of the file
  // (or when size < 2).
  std::size_t ReadLine(char* out, std::size_t size);

  // The next character after text-mode translation, or -1 at the end.
  int Get();
  // The first raw byte of the file, or -1 when it is empty (before any read).
  int PeekRawFirstByte();
  // True when a read failed (as opposed to reaching the end).
  bool Failed() const { return !status_.Ok(); }
  const Status& Failure() const { return status_; }

 private:
  int RawGet();
  int RawPeek();
  bool Fill();
  File file_;
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  Status status_;
};

}  // namespace platform
