// A std::streambuf over a Console, so that code written for std::ostream
// (and tested with string streams) writes through the platform's console:
// on Windows the console's own output for a console, and the standard
// output's failure check and message (FinishStandardOutput) everywhere.
#pragma once

#include <streambuf>
#include <string>

#include "platform/console.h"

namespace platform {

class ConsoleStreamBuffer : public std::streambuf {
 public:
  explicit ConsoleStreamBuffer(Console& console);
  ~ConsoleStreamBuffer() override;
  ConsoleStreamBuffer(const ConsoleStreamBuffer&) = delete;
  ConsoleStreamBuffer& operator=(const ConsoleStreamBuffer&) = delete;

 protected:
  // A failed write makes the stream fail (its badbit), so that a writer
  // can stop early; the reason is the console's to report.
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize n) override;
  int sync() override;

 private:
  bool WritePending();

  Console& console_;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace platform
