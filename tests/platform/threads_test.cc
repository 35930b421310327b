// RunInParallel: every part once, the caller back only when all are done,
// and a part's exception thrown again in the caller.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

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

TEST(RunInParallelTest, AProcessHasAProcessor) { EXPECT_GE(platform::UsableProcessors(), 1u); }

}  // namespace
