#include "compactor/progress_bar.h"

namespace notepack {

namespace {

// A pipe or a file gets the code-page bytes; a terminal gets characters it
// can show.
const char* DarkShade(const platform::Console& console) {
  if (!console.IsTerminal()) return "\xB2";
  return console.IsUtf8Terminal() ? "\xE2\x96\x93" : "#";
}

const char* MediumShade(const platform::Console& console) {
  if (!console.IsTerminal()) return "\xB1";
  return console.IsUtf8Terminal() ? "\xE2\x96\x92" : "-";
}

}  // namespace

ProgressBar::ProgressBar(platform::Console& console)
    : console_(console),
      darkShade_(DarkShade(console)),
      mediumShade_(MediumShade(console)),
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
