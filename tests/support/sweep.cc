/*
 * Thins out long sweeps by a step read from the environment once per process; with a step of 5,
 * cases 0, 5 and 10 are taken.
 */
#include "tests/support/sweep.h"

#include <cstdlib>
#include <string>

namespace testsupport {

std::size_t SampleEvery() {
  static const std::size_t every = [] {
    const char* text = std::getenv("VP_SAMPLE_EVERY");
    if (text == nullptr) return std::size_t{1};
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    // Text after the digits, as in "5x", also gives 1.
    if (end == text || *end != '\0' || n < 1 || n > 1000) return std::size_t{1};
    return static_cast<std::size_t>(n);
  }();
  return every;
}

bool InSample(std::size_t n) { return n % SampleEvery() == 0; }

}  // namespace testsupport
