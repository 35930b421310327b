// Crash before the k-th change to the disk, for every k.
//
// A program that replaces files must leave a state a reader can use however
// it is stopped. The harness first records the changes a run makes (file
// creations, writes, syncs, permission changes, renames, deletions), then
// runs it again in a child process that ends abruptly, without any clean-up,
// just before change k; the test then inspects what is on the disk.
//
//   std::vector<std::string> changes = testsupport::DiskChanges(run);
//   for (std::size_t k = 1; k <= changes.size(); ++k) {
//     SCOPED_TRACE(changes[k - 1]);
//     Prepare();
//     ASSERT_TRUE(testsupport::CrashBeforeDiskChange(k, run));
//     Check();
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/system_facilities.h"

namespace testsupport {

// The operations after which the disk may hold something else.
bool ChangesTheDisk(platform::FileOp op);

// Runs `run` and returns its disk changes in order, each described as
// "crash before change k: <operation> <path>".
std::vector<std::string> DiskChanges(const std::function<void()>& run);

// Runs `run` in a child process that dies just before its k-th disk change
// (1-based). Fails when the child ended otherwise (it made fewer changes,
// or crashed on its own). The child is a copy of the test process: a test
// requires Facility::kProcessCopy (system_facilities.h) first.
::testing::AssertionResult CrashBeforeDiskChange(std::size_t k, const std::function<void()>& run);

}  // namespace testsupport
