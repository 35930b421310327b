// Comparing file contents: a failure names the sizes and the first byte that
// differs rather than printing the bytes.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// "" when equal, otherwise the two sizes, the offset of the first difference
// and, when both have a byte there, the two bytes.
inline std::string FirstDifference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  std::string out = "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
                    ", first difference at byte " + std::to_string(at);
  if (at < actual.size() && at < expected.size()) {
    out += ": " + std::to_string(static_cast<unsigned char>(actual[at])) + " instead of " +
           std::to_string(static_cast<unsigned char>(expected[at]));
  }
  return out;
}

// For EXPECT_TRUE(SameBytes(actual, expected)).
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  std::string difference = FirstDifference(actual, expected);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference;
}

}  // namespace testsupport
