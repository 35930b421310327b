/*
 * Gathers stream output in one string and hands it to the console at 64 KiB, on a flush or at
 * destruction. The first failed write sets a flag that is never cleared. From then on text is
 * dropped and the stream sees errors.
 */
#include "platform/console_stream.h"

namespace platform {

namespace {

// Text is handed to the console in pieces of about this size.
constexpr std::size_t kPiece = 1 << 16;

}  // namespace

ConsoleStreamBuffer::ConsoleStreamBuffer(Console& console) : console_(console) { pending_.reserve(kPiece); }

ConsoleStreamBuffer::~ConsoleStreamBuffer() { WritePending(); }

bool ConsoleStreamBuffer::WritePending() {
  // With nothing pending, an earlier failure is still reported.
  if (pending_.empty()) return !failed_;
  if (!failed_ && !console_.Write(pending_)) failed_ = true;
  pending_.clear();
  return !failed_;
}

ConsoleStreamBuffer::int_type ConsoleStreamBuffer::overflow(int_type c) {
  // An eof argument carries no character: it only writes out what is pending.
  if (traits_type::eq_int_type(c, traits_type::eof())) return WritePending() ? traits_type::not_eof(c) : c;
  pending_ += traits_type::to_char_type(c);
  if (pending_.size() >= kPiece && !WritePending()) return traits_type::eof();
  return failed_ ? traits_type::eof() : c;
}

std::streamsize ConsoleStreamBuffer::xsputn(const char* text, std::streamsize n) {
  if (failed_) return 0;
  pending_.append(text, static_cast<std::size_t>(n));
  if (pending_.size() >= kPiece && !WritePending()) return 0;
  return n;
}

int ConsoleStreamBuffer::sync() {
  bool written = WritePending();
  console_.Flush();
  return written ? 0 : -1;
}

}  // namespace platform
