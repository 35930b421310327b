#include "compactor/progress_bar.h"

#include <utility>

namespace notepack {

namespace {

constexpr int kDark = 1;
constexpr int kMedium = 2;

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

ProgressBar::ProgressBar(platform::Console& console, Clock clock)
    : console_(console),
      clock_(std::move(clock)),
      darkShade_(DarkShade(console)),
      mediumShade_(MediumShade(console)),
      terminal_(console.IsTerminal()) {
  if (!terminal_) pending_.reserve(kPipePiece + 16);
}

ProgressBar::~ProgressBar() { Flush(); }

void ProgressBar::Flush() {
  if (pending_.empty()) return;
  console_.Write(pending_);
  pending_.clear();
}

const char* ProgressBar::Shade(int cell) const {
  if (cell == kDark) return darkShade_;
  if (cell == kMedium) return mediumShade_;
  return " ";
}

void ProgressBar::StepFully() {
  const bool wraps = counter_ == 9;
  if (terminal_) {
    now_.cells[now_.cursor] = dark_ ? kDark : kMedium;
    now_.cursor = wraps ? 0 : now_.cursor + 1;
  } else {
    // To a pipe each shade is one byte.
    pending_.push_back(dark_ ? darkShade_[0] : mediumShade_[0]);
    if (wraps) pending_.append(10, '\b');
  }
  if (wraps) {
    dark_ = !dark_;
    counter_ = 0;
  } else {
    ++counter_;
  }
  if (!terminal_) {
    if (pending_.size() >= kPipePiece) Flush();
    return;
  }
  std::int64_t now = clock_();
  if (!drawn_ || now - lastDraw_ >= kRedrawMilliseconds) {
    Draw();
    lastDraw_ = now;
  }
}

// Writes what turns the picture on the screen into the current one: to the
// first cell that changed, the cells up to the last one that changed, then
// to the cursor's column. The cursor moves left by backspaces and right by
// writing again what the cells hold (they are never blank there: cells are
// filled from the first one on).
void ProgressBar::Draw() {
  drawn_ = true;
  int first = -1;
  int last = -1;
  for (int i = 0; i < Picture::kCells; ++i) {
    if (now_.cells[i] == shown_.cells[i]) continue;
    if (first < 0) first = i;
    last = i;
  }
  std::string out;
  int cursor = shown_.cursor;
  auto moveTo = [&](int column) {
    for (; cursor > column; --cursor) out += '\b';
    for (; cursor < column; ++cursor) out += Shade(now_.cells[cursor]);
  };
  if (first >= 0) {
    moveTo(first);
    moveTo(last + 1);
  }
  moveTo(now_.cursor);
  shown_ = now_;
  if (!out.empty()) console_.Write(out);
}

void ProgressBar::Finish() {
  if (!terminal_) {
    pending_.append(static_cast<std::size_t>(counter_ + 1), '\b');
    Flush();
    return;
  }
  Draw();
  // The full output steps back counter + 1 columns; that always reaches the
  // bar's first column, where "OK!" is written over the bar.
  if (shown_.cursor > 0) console_.Write(std::string(static_cast<std::size_t>(shown_.cursor), '\b'));
}

}  // namespace notepack
