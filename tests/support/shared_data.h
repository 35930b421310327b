// Where the real corpora are: the directory named by VP_SHARED_DATA, else
// ../shared/data beside the source tree. Tests that need them skip when
// neither exists.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// The directory, or "" when the corpora are not available.
std::string SharedDataDir();

}  // namespace testsupport

// Skips the current test with a message when the corpora are missing; sets
// `dir` to their directory otherwise.
#define VP_REQUIRE_SHARED_DATA(dir)                                                              \
  std::string dir = testsupport::SharedDataDir();                                                \
  if (dir.empty()) {                                                                             \
    GTEST_SKIP() << "real corpora not found (set VP_SHARED_DATA or place shared/data beside the " \
                    "project); skipping";                                                        \
  }
