// RunInParallel: every part once, the caller back only when all are done,
// a part's exception thrown again in the caller, jobs in turn on the threads
// kept between them.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(RunInParallelTest, EveryPartRunsOnceBeforeTheCallReturns) {
  for (unsigned count : {0u, 1u, 2u, 7u, 40u}) {
    SCOPED_TRACE(std::to_string(count) + " parts");
    std::unique_ptr<std::atomic<int>[]> runs(new std::atomic<int>[count + 1]);
    for (unsigned k = 0; k <= count; ++k) runs[k] = 0;
    platform::RunInParallel(count, [&](unsigned part) {
      ASSERT_LT(part, count);
      // Long enough that a caller not waiting would see it unfinished.
      volatile unsigned spin = 0;
      for (unsigned i = 0; i < 100000; ++i) spin = spin + i;
      runs[part] += 1;
    });
    for (unsigned k = 0; k < count; ++k) EXPECT_EQ(runs[k].load(), 1) << "part " << k;
    EXPECT_EQ(runs[count].load(), 0);
  }
}

TEST(RunInParallelTest, TheLowestFailingPartsExceptionReachesTheCaller) {
  std::atomic<int> finished{0};
  try {
    platform::RunInParallel(6, [&](unsigned part) {
      if (part == 2 || part == 4) throw std::runtime_error("part " + std::to_string(part));
      finished += 1;
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "part 2");
  }
  EXPECT_EQ(finished.load(), 4) << "the other parts still ran to their end";
}

// Jobs one after another on the threads kept between them, each seeing
// what the one before wrote; and a job started from inside a part.
TEST(RunInParallelTest, JobsInTurnAndWithinAPart) {
  std::vector<unsigned> values(16, 0);
  for (unsigned round = 1; round <= 200; ++round) {
    platform::RunInParallel(16, [&](unsigned part) {
      ASSERT_EQ(values[part], round - 1) << "part " << part;
      values[part] = round;
    });
  }
  std::atomic<int> inner{0};
  platform::RunInParallel(4, [&](unsigned) { platform::RunInParallel(3, [&](unsigned) { inner += 1; }); });
  EXPECT_EQ(inner.load(), 12);
}

#if !defined(_WIN32)
// The child of a fork has none of the parent's threads: its jobs must still
// finish.
TEST(RunInParallelTest, AJobInTheChildOfAForkFinishes) {
  platform::RunInParallel(8, [](unsigned) {});
  EXPECT_EXIT(
      {
        std::atomic<int> parts{0};
        platform::RunInParallel(8, [&](unsigned) { parts += 1; });
        std::exit(parts.load() == 8 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

TEST(RunInParallelTest, AProcessHasAProcessor) { EXPECT_GE(platform::UsableProcessors(), 1u); }

}  // namespace
