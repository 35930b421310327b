// The clean-up's registry of temporary files and of files being replaced:
// whatever it is told to forget it gives back, for paths of any length.
#include "platform/cleanup.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/allocation_count.h"

namespace {

using testsupport::LiveAllocations;

// Distinct paths, each `length` bytes long.
std::vector<std::string> LongPaths(std::size_t length, std::size_t count) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i) {
    std::string path = "/tmp/" + std::to_string(i) + "-";
    if (path.size() < length) path.append(length - path.size(), 'p');
    paths.push_back(path);
  }
  return paths;
}

struct LengthCase {
  const char* name;
  std::size_t length;
};

const LengthCase kLengths[] = {
    {"short path", 12},
    {"longer than a file name may be", 300},
    {"longer than PATH_MAX", 5000},
    {"a hundred thousand bytes", 100000},
};

// More registrations than the registry has slots, so that a slot that is
// not made free again is found.
constexpr std::size_t kAtOnce = 16;
constexpr int kRounds = 100;

TEST(CleanupRegistryTest, ForgottenTemporaryFilesGiveBackWhatTheyTook) {
  for (const LengthCase& length : kLengths) {
    SCOPED_TRACE(length.name);
    const std::vector<std::string> paths = LongPaths(length.length, kAtOnce);
    const long before = LiveAllocations();
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
      for (const std::string& path : paths) refused += platform::RegisterTemporaryFile(path) ? 0 : 1;
      // Forgotten in the order they came and in the other.
      if (round % 2 == 0) {
        for (const std::string& path : paths) platform::ForgetTemporaryFile(path);
      } else {
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) platform::ForgetTemporaryFile(*it);
      }
    }
    const long after = LiveAllocations();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(after, before) << "blocks left allocated";
  }
}

// A path registered twice is two entries: each forgetting drops one.
TEST(CleanupRegistryTest, PathRegisteredTwiceIsForgottenTwice) {
  const std::string path = LongPaths(5000, 1).front();
  const long before = LiveAllocations();
  const bool first = platform::RegisterTemporaryFile(path);
  const bool second = platform::RegisterTemporaryFile(path);
  platform::ForgetTemporaryFile(path);
  const long between = LiveAllocations();
  platform::ForgetTemporaryFile(path);
  platform::ForgetTemporaryFile(path);  // no longer there: nothing happens
  const long after = LiveAllocations();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(between, before + 1) << "one copy is still registered";
  EXPECT_EQ(after, before);
}

TEST(CleanupRegistryTest, ForgottenReplacementsGiveBackWhatTheyTook) {
  for (const LengthCase& length : kLengths) {
    SCOPED_TRACE(length.name);
    const std::vector<std::string> targets = LongPaths(length.length, kAtOnce);
    const std::vector<std::string> backups = LongPaths(length.length + 4, kAtOnce);
    const std::string none;
    const long before = LiveAllocations();
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
      // Every other target did not exist before, and so has no backup.
      for (std::size_t i = 0; i < kAtOnce; ++i)
        refused += platform::RegisterReplacedFile(targets[i], i % 2 == 0 ? backups[i] : none) ? 0 : 1;
      if (round % 2 == 0) platform::KeepReplacedFiles();
      platform::ForgetReplacedFiles();
    }
    const long after = LiveAllocations();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(after, before) << "blocks left allocated";
  }
}

// Filled to the last slot, the registry refuses a path and gives back the
// copy it made; forgetting one makes room for the next.
TEST(CleanupRegistryTest, FullRegistryRefusesWithoutKeepingAndTakesAgainAfterForgetting) {
  const std::vector<std::string> paths = LongPaths(300, 1000);
  const long before = LiveAllocations();
  std::size_t taken = 0;
  while (taken < paths.size() && platform::RegisterTemporaryFile(paths[taken])) ++taken;
  const long whenFull = LiveAllocations();
  bool refusedAgain = false;
  bool roomAgain = true;
  if (taken < paths.size()) {
    refusedAgain = !platform::RegisterTemporaryFile(paths[taken]);
    platform::ForgetTemporaryFile(paths[0]);
    roomAgain = platform::RegisterTemporaryFile(paths[taken]);
    platform::ForgetTemporaryFile(paths[taken]);
  }
  for (std::size_t i = 1; i < taken; ++i) platform::ForgetTemporaryFile(paths[i]);
  const long after = LiveAllocations();
  ASSERT_LT(taken, paths.size()) << "the registry has no limit: nothing to refuse";
  EXPECT_GT(taken, 8u);
  EXPECT_EQ(whenFull, before + static_cast<long>(taken));
  EXPECT_TRUE(refusedAgain);
  EXPECT_TRUE(roomAgain);
  EXPECT_EQ(after, before) << "blocks left allocated";
}

TEST(CleanupRegistryTest, FullReplacementRefusesWithoutKeepingAndTakesAgainAfterForgetting) {
  const std::vector<std::string> targets = LongPaths(300, 1000);
  const std::string backup = LongPaths(400, 1).front();
  const long before = LiveAllocations();
  std::size_t taken = 0;
  while (taken < targets.size() && platform::RegisterReplacedFile(targets[taken], backup)) ++taken;
  const bool refusedAgain = !platform::RegisterReplacedFile(targets[0], backup);
  platform::ForgetReplacedFiles();
  const bool roomAgain = platform::RegisterReplacedFile(targets[0], backup);
  platform::ForgetReplacedFiles();
  const long after = LiveAllocations();
  ASSERT_LT(taken, targets.size()) << "the registry has no limit: nothing to refuse";
  EXPECT_TRUE(refusedAgain);
  EXPECT_TRUE(roomAgain);
  EXPECT_EQ(after, before) << "blocks left allocated";
}

}  // namespace
