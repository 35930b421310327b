// Sweeps over many cases: every word of a Bible, every verse's references,
// every damaged form of a file. They take every case, or every Nth when the
// environment sets VP_SAMPLE_EVERY=N. CI sets it for the Windows build
// under wine, where each file opened costs a hundred times what it costs on
// Linux; the Linux builds (optimised, sanitized, clang) run the sweeps
// whole.
#pragma once

#include <cstddef>

namespace testsupport {

// N from VP_SAMPLE_EVERY (1 when unset or not a number from 1 to 1000).
std::size_t SampleEvery();

// Whether the sweep takes its case number `n` (0-based): every case when
// SampleEvery() is 1, else those whose number is a multiple of it.
bool InSample(std::size_t n);

}  // namespace testsupport
