#!/usr/bin/env bash
# Builds everything with clang++ and -Werror in build-clang and runs the
# tests there. A second compiler warns where g++ is silent (always-false
# comparisons, for one), so the tree is kept at zero warnings under both.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/ensure-deps.sh clang
jobs=$(nproc 2>/dev/null || echo 2)
. tools/shared-data.sh
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DVP_WERROR=ON >/dev/null
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang -j "$((jobs + 2))" --output-on-failure
