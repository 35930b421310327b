// The progress bar of a compaction: one shade character per record read.
//
// The counter starts at 1 and grows after each character; the character
// printed while the counter is 9 is followed by ten backspaces, the shade
// changes (dark, then medium, alternately) and the counter restarts at 0. So
// the first run shows 9 shades and every later run 10, each over the last.
// Finish() steps back over the bar with counter + 1 backspaces.
//
// To a pipe or a file the shades are the single bytes 0xB2 (dark) and 0xB1
// (medium) of the DOS code page, and those bytes are written exactly, in
// pieces. Today's terminals show those bytes as nothing or garbage, so a
// terminal gets U+2593 and U+2592 when its locale is UTF-8 and '#' and '-'
// otherwise, one column each, so the backspaces still line up.
//
// A terminal is not sent every step: one write per record made a large
// compaction many times slower than on a pipe. The bar keeps the picture
// the steps would leave on the screen (ten cells and the cursor) and, at
// most every kRedrawMilliseconds and after the last record, writes only
// what turns the picture shown into the current one. So the screen always
// shows a picture that the full output shows at some step, and the last one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/console.h"

namespace notepack {

class ProgressBar {
 public:
  static constexpr std::int64_t kRedrawMilliseconds = 50;
  using Clock = std::function<std::int64_t()>;

  explicit ProgressBar(platform::Console& console, Clock clock = platform::MonotonicMilliseconds);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Before each record. Most steps to a pipe only add their shade byte:
  // those are done here, the rest by StepFully.
  void Step() {
    if (!terminal_ && counter_ != 9 && pending_.size() + 1 < kPipePiece) {
      pending_.push_back(dark_ ? darkShade_[0] : mediumShade_[0]);
      ++counter_;
      return;
    }
    StepFully();
  }
  // After the last record.
  void Finish();

 private:
  // What a terminal shows: the shade in each of the bar's cells (0 while
  // none was written there) and the cursor's column. Backspaces stop at the
  // bar's first column, as they stop at the start of the line.
  struct Picture {
    static constexpr int kCells = 10;
    int cells[kCells] = {};
    int cursor = 0;
  };

  // Output to a pipe is handed over in pieces of about this size.
  static constexpr std::size_t kPipePiece = 4096;

  void StepFully();
  void Flush();
  void Draw();
  const char* Shade(int cell) const;

  platform::Console& console_;
  Clock clock_;
  const char* darkShade_;
  const char* mediumShade_;
  bool dark_ = true;
  int counter_ = 1;
  // To a pipe or file the output is handed over in pieces rather than a byte
  // at a time.
  bool terminal_;
  std::string pending_;
  // On a terminal: the picture after the last step, the one on the screen,
  // and when the screen was last brought up to date.
  Picture now_;
  Picture shown_;
  bool drawn_ = false;
  std::int64_t lastDraw_ = 0;
};

}  // namespace notepack
