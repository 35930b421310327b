#include "compactor/progress_bar.h"

namespace notepack {

ProgressBar::ProgressBar(platform::Console& console)
    : console_(console),
      darkShade_(console.IsUtf8Terminal() ? "\xE2\x96\x93" : "\xB2"),
      mediumShade_(console.IsUtf8Terminal() ? "\xE2\x96\x92" : "\xB1"),
      pendingLimit_(console.IsTerminal() ? 1 : 4096) {}

ProgressBar::~ProgressBar() { Flush(); }

void ProgressBar::Flush() {
  if (pending_.empty()) return;
  console_.Write(pending_);
  pending_.clear();
}

void ProgressBar::Step() {
  pending_ += dark_ ? darkShade_ : mediumShade_;
  if (counter_ == 9) {
    pending_ += "\b\b\b\b\b\b\b\b\b\b";
    dark_ = !dark_;
    counter_ = 0;
  } else {
    ++counter_;
  }
  if (pending_.size() >= pendingLimit_) Flush();
}

void ProgressBar::Finish() {
  pending_.append(static_cast<std::size_t>(counter_ + 1), '\b');
  Flush();
}

}  // namespace notepack
