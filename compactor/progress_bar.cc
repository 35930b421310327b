#include "compactor/progress_bar.h"

namespace notepack {

namespace {
constexpr std::size_t kPendingLimit = 4096;
}  // namespace

ProgressBar::ProgressBar(platform::Console& console)
    : console_(console),
      darkShade_(console.IsUtf8Terminal() ? "\xE2\x96\x93" : "\xB2"),
      mediumShade_(console.IsUtf8Terminal() ? "\xE2\x96\x92" : "\xB1") {}

ProgressBar::~ProgressBar() { Flush(); }

void ProgressBar::Put(const char* bytes) {
  pending_ += bytes;
  if (pending_.size() >= kPendingLimit) Flush();
}

void ProgressBar::Flush() {
  if (pending_.empty()) return;
  console_.Write(pending_);
  pending_.clear();
}

void ProgressBar::Step() {
  Put(dark_ ? darkShade_ : mediumShade_);
  if (counter_ == 9) {
    Put("\b\b\b\b\b\b\b\b\b\b");
    dark_ = !dark_;
    counter_ = 0;
  } else {
    ++counter_;
  }
}

void ProgressBar::Finish() {
  pending_.append(static_cast<std::size_t>(counter_ + 1), '\b');
  Flush();
}

}  // namespace notepack
