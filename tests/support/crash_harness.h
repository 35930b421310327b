// Crash before the k-th change to the disk, for every k.
//
// A program that replaces files must leave a state a reader can use however
// it is stopped. The harness first records the changes a run makes (file
// creations, writes, syncs, permission changes, renames, deletions), then
// runs it again in a child process that ends abruptly, without any clean-up,
// just before change k (on Windows, which cannot copy a process, in this
// process with every file operation failing from change k on); the test
// then inspects what is on the disk.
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

namespace testsupport {

// The operations after which the disk may hold something else.
bool ChangesTheDisk(platform::FileOp op);

// Runs `run` and returns its disk changes in order, each described as
// "crash before change k: <operation> <path>".
std::vector<std::string> DiskChanges(const std::function<void()>& run);

// Runs `run` in a child process that dies just before its k-th disk change
// (1-based), or on Windows stops every change from the k-th on. Fails when
// the run ended otherwise (it made fewer changes, or crashed on its own).
::testing::AssertionResult CrashBeforeDiskChange(std::size_t k, const std::function<void()>& run);

// Runs `run` in a child process, with the signal clean-up installed, that
// receives SIGTERM just before its k-th disk change, so that the clean-up
// runs at that point. Fails when the run ended otherwise. POSIX systems only:
// elsewhere it fails with "no signals here".
::testing::AssertionResult SignalBeforeDiskChange(std::size_t k, const std::function<void()>& run);

// Runs `run` in this process with every file operation failing from its
// k-th disk change on, so that nothing after that point reaches the disk:
// the disk then holds what a crash just before change k leaves (what the
// run does after it does not matter). Fails when the run made fewer changes.
::testing::AssertionResult StopBeforeDiskChange(std::size_t k, const std::function<void()>& run);

}  // namespace testsupport
