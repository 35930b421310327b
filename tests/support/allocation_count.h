// Counts the blocks the program holds from operator new, so that a test can
// see whether a piece of code gives back all it took. Linked only into the
// test programs that use it: it replaces the global operator new and delete.
#pragma once

namespace testsupport {

// Blocks taken by operator new (any form but the aligned ones) and not yet
// given back.
long LiveAllocations();

}  // namespace testsupport
