#!/usr/bin/env bash
# Builds and runs the test suite twice: a normal optimised build, and one
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
# Many cases wait on fsync or on a child process: two more than the cores
# keep them busy.
tests=$((jobs + 2))
. tools/shared-data.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVP_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$tests" --output-on-failure
# The sanitized build is optimised for debugging (-Og, with -g and the
# frame pointers the sanitizers' stacks need): every check stays, and the
# suite runs in about half the time it takes at -O0, for a build that costs
# little more (-O1 runs a little faster still but compiles twice as long).
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -Og" -DVP_SANITIZE=ON \
  -DVP_WERROR=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize -j "$tests" --output-on-failure
