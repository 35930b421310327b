#!/usr/bin/env bash
# Builds everything into build/ and runs the demonstration on a sample that
# the project generates itself (see README.md).
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
if [ -x tools/demo.sh ]; then tools/demo.sh build; fi
