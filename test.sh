#!/usr/bin/env bash
# Builds and runs the test suite twice: a normal optimised build, and one
# under AddressSanitizer and UndefinedBehaviorSanitizer. Both suites are run
# and reported even when one fails; the exit status is 0 only when both
# builds and both suites pass.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
# Many cases wait on fsync or on a child process: two more than the cores
# keep them busy.
tests=$((jobs + 2))
. tools/shared-data.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVP_WERROR=ON >/dev/null
# The sanitized build is optimised for debugging (-Og, with -g and the
# frame pointers the sanitizers' stacks need): every check stays, and the
# suite runs in about half the time it takes at -O0, for a build that costs
# little more (-O1 runs a little faster still but compiles twice as long).
# Its test code keeps -Og (at -O0 it compiles a tenth faster but its suite
# takes a quarter longer) with line tables only: with -g1 the sanitizers'
# stacks still name every function, file and line, inlined ones too, and
# the test code compiles in two thirds of the time that -g takes. No test
# runs a benchmark, so this build leaves them out.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -Og" -DVP_SANITIZE=ON \
  -DVP_TEST_CXX_FLAGS="-Og -g1" -DVP_BENCHMARKS=OFF -DVP_WERROR=ON >/dev/null

# The sanitized build runs beside the optimised build and its suite, at a
# lower priority: it takes up the processors they leave idle (links, cases
# waiting on fsync or on a child process) and has them to itself once the
# optimised suite is done. Its output is kept in a log, shown if it fails.
sanitize_log=build-sanitize/build.log
nice -n 10 ninja -C build-sanitize -j "$jobs" >"$sanitize_log" 2>&1 &
sanitize_build=$!
# A background job ignores the interrupt key: it is stopped with the script.
trap 'kill "$sanitize_build" 2>/dev/null || true' EXIT

optimised=passed
echo "== The optimised build (build)"
if cmake --build build -j "$jobs"; then
  echo "== The optimised suite"
  ctest --test-dir build -j "$tests" --output-on-failure || optimised=FAILED
else
  optimised="FAILED (build)"
fi

sanitized=passed
echo "== The sanitized build (build-sanitize, log in $sanitize_log)"
sanitize_status=0
wait "$sanitize_build" || sanitize_status=$?
trap - EXIT
if [ "$sanitize_status" = 0 ]; then
  echo "== The sanitized suite"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize -j "$tests" --output-on-failure || sanitized=FAILED
else
  cat "$sanitize_log"
  sanitized="FAILED (build)"
fi

echo "== Optimised suite: $optimised; sanitized suite: $sanitized"
[ "$optimised" = passed ] && [ "$sanitized" = passed ]
