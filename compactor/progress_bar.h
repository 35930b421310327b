// The progress bar of a compaction: one shade character per record read.
//
// The counter starts at 1 and grows after each character; the character
// printed while the counter is 9 is followed by ten backspaces, the shade
// changes (dark, then medium, alternately) and the counter restarts at 0. So
// the first run shows 9 shades and every later run 10, each over the last.
// Finish() steps back over the bar with counter + 1 backspaces.
//
// To a pipe or a file the shades are the single bytes 0xB2 (dark) and 0xB1
// (medium) of the DOS code page. Today's terminals show those bytes as
// nothing or garbage, so a terminal gets U+2593 and U+2592 when its locale
// is UTF-8 and '#' and '-' otherwise, one column each, so the backspaces
// still line up.
#pragma once

#include <string>

#include "platform/console.h"

namespace notepack {

class ProgressBar {
 public:
  explicit ProgressBar(platform::Console& console);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Before each record.
  void Step();
  // After the last record.
  void Finish();

 private:
  void Flush();

  platform::Console& console_;
  const char* darkShade_;
  const char* mediumShade_;
  bool dark_ = true;
  int counter_ = 1;
  // To a pipe or file the output is handed over in pieces rather than a byte
  // at a time; a terminal gets every step at once.
  std::size_t pendingLimit_;
  std::string pending_;
};

}  // namespace notepack
