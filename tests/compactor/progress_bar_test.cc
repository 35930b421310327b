// The progress bar on a pipe (exact bytes) and on a terminal (the pictures
// of the full output, drawn at a bounded rate).
#include "compactor/progress_bar.h"

#include <gtest/gtest.h>

#include "tests/compactor/compaction_model.h"
#include "tests/support/fake_console.h"

namespace compactortest {
namespace {

class TerminalConsole : public testsupport::FakeConsole {
 public:
  bool IsTerminal() const override { return true; }
  bool Write(const std::string& text) override {
    ++writes;
    return FakeConsole::Write(text);
  }
  long writes = 0;
};

TEST(ProgressBarTest, PipeGetsEveryStepsBytes) {
  for (long records : {0L, 1L, 9L, 10L, 19L, 20L, 4321L}) {
    SCOPED_TRACE(records);
    testsupport::FakeConsole pipe;
    {
      notepack::ProgressBar bar(pipe);
      for (long i = 0; i < records; ++i) bar.Step();
      bar.Finish();
    }
    EXPECT_EQ(pipe.output, ModelProgress(records));
  }
}

// After every write the screen shows what the full output shows after the
// steps made so far; at the end, what it shows after Finish.
TEST(ProgressBarTest, TerminalAlwaysShowsThePictureOfTheFullOutput) {
  struct Clock {
    const char* what;
    std::vector<std::int64_t> increments;  // per step, repeated
  } clocks[] = {
      {"never moving", {0}},
      {"1 ms per step", {1}},
      {"every step past the period", {notepack::ProgressBar::kRedrawMilliseconds}},
      {"irregular", {0, 7, 0, 0, 49, 1, 120, 3, 0, 50}},
  };
  for (const Clock& clock : clocks) {
    for (long records : {0L, 1L, 2L, 9L, 10L, 11L, 19L, 20L, 21L, 137L, 1000L}) {
      SCOPED_TRACE(std::string(clock.what) + ", " + std::to_string(records) + " records");
      TerminalConsole terminal;
      std::int64_t now = 1000;
      std::size_t tick = 0;
      notepack::ProgressBar bar(terminal, [&] { return now; });
      std::size_t seen = 0;
      for (long i = 1; i <= records; ++i) {
        now += clock.increments[tick++ % clock.increments.size()];
        bar.Step();
        if (terminal.output.size() != seen) {
          seen = terminal.output.size();
          ASSERT_EQ(RenderBar(terminal.output, "#", "-"), ModelPictureAfter(i)) << "after step " << i;
        }
        if (i == 1) {
          ASSERT_NE(seen, 0u) << "the first step is drawn at once";
        }
      }
      bar.Finish();
      EXPECT_EQ(RenderBar(terminal.output, "#", "-"), RenderBar(ModelProgress(records)));
    }
  }
}

TEST(ProgressBarTest, TerminalIsDrawnAtABoundedRate) {
  const long records = 200000;
  TerminalConsole terminal;
  std::int64_t now = 0;
  {
    notepack::ProgressBar bar(terminal, [&] { return now; });
    for (long i = 0; i < records; ++i) {
      ++now;  // a millisecond per record
      bar.Step();
    }
    bar.Finish();
  }
  const long period = notepack::ProgressBar::kRedrawMilliseconds;
  EXPECT_LE(terminal.writes, records / period + 2);
  // At most a bar's worth of bytes per draw.
  EXPECT_LE(terminal.output.size(), static_cast<std::size_t>(terminal.writes) * 30);
  EXPECT_EQ(RenderBar(terminal.output, "#", "-"), RenderBar(ModelProgress(records)));
}

}  // namespace
}  // namespace compactortest
