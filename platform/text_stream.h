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
  // (or when size < 2). The runs between line ends are copied whole.
  std::size_t ReadLine(char* out, std::size_t size);

  // The next character after text-mode translation, or -1 at the end.
  int Get();
  // The first raw byte of the file, or -1 when it is empty (before any read).
  int PeekRawFirstByte();
  // True when a read failed (as opposed to reaching the end).
  bool Failed() const { return !status_.Ok(); }
  const Status& Failure() const { return status_; }

 private:
  // The next byte of the text (before CR LF translation), -1 at its end.
  int TextPeek();
  // Makes text available at start_; false at the end of the text.
  bool TextAvailable();
  bool Fill();
  File file_;
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;      // the raw bytes held end here
  std::size_t textEnd_ = 0;  // the text held ends here: at end_, or at a Ctrl-Z
  bool ctrlZ_ = false;       // a Ctrl-Z was seen: no text after textEnd_
  bool eof_ = false;
  Status status_;
};

}  // namespace platform
