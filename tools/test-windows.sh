#!/usr/bin/env bash
# Builds the programs and the test suite for 64-bit Windows with Debian's
# MinGW-w64 cross compilers, runs the whole suite under wine, then checks
# that the Windows programs write the same bytes as the Linux ones
# (tools/windows-check.sh, which needs the Linux build of ./test.sh or
# ./build.sh in build/; it is made when missing).
#
#   tools/test-windows.sh                  (build directory: build-windows)
#   tools/test-windows.sh --programs-only  (the programs and the byte check)
#
# Under wine every file opened costs about a hundred times what it costs on
# Linux: VP_SAMPLE_EVERY=N in the environment makes the long sweeps of the
# suite take every Nth case (CI sets 8).
#
# Installs what is missing with apt (as root, or through sudo): the
# cross compilers, wine and the GoogleTest sources, which are built here
# with the same toolchain. The wine prefix is build-windows/wine (made on
# the first run); a wine server is kept running for the suite and stopped
# at the end.
set -euo pipefail
# --programs-only: build just the Windows programs and compare their bytes
# with the Linux programs'.
programs_only=0
[ "${1:-}" = "--programs-only" ] && programs_only=1
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-windows
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

tools/ensure-deps.sh windows

wine=$(command -v wine64 || command -v wine)
export WINEPREFIX=$build/wine
export WINEDEBUG=-all
# No window system: wine must not try to show one.
export DISPLAY=
mkdir -p "$build"

# GoogleTest from Debian's sources, built once with the same toolchain.
# Like the test code (VP_TEST_CXX_FLAGS) it is compiled at -Og: at -O3 its
# one large source takes twice as long, before anything else can start.
toolchain=$root/cmake/mingw-w64-x86_64.cmake
gtest=$build/googletest
if [ "$programs_only" = 0 ] && [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "== GoogleTest for Windows"
  cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-Og -DNDEBUG" -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build "$build/googletest-build" -j "$jobs" >/dev/null
  cmake --install "$build/googletest-build" >/dev/null
fi

# One persistent server for the whole suite instead of one per program
# (a server already running for the prefix is kept).
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== The wine prefix"
  wineboot -i >/dev/null 2>&1
fi
# The first program started brings up wine's services; the build's test
# discovery then starts many at once, which must not be the first.
"$wine" cmd /c exit >/dev/null 2>&1 || true

echo "== The Windows build"
if [ "$programs_only" = 1 ]; then
  cmake -S . -B "$build/programs" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DVP_WERROR=ON -DVP_TESTS=OFF >/dev/null
  cmake --build "$build/programs" -j "$jobs"
  echo "== The same bytes as the Linux programs"
  if [ ! -x build/bin/notepack_pairgen ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVP_WERROR=ON >/dev/null
  fi
  cmake --build build -j "$jobs" >/dev/null
  WINE="$wine" tools/windows-check.sh build "$build/programs"
  exit 0
fi
cmake -S . -B "$build/project" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DVP_WERROR=ON -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
cmake --build "$build/project" -j "$jobs"

echo "== The test suite under wine"
. tools/shared-data.sh
# The tests under wine spend much of their time waiting for its server:
# twice as many at once as there are processors.
# A test that fails is run once more before it counts: under wine a test
# process now and then dies as it starts (in a hundredth of a second, with
# no output) on a loaded machine; a real failure fails both runs.
ctest --test-dir "$build/project" -j "$((jobs * 2 > 8 ? 8 : jobs * 2))" --output-on-failure --repeat until-pass:2

echo "== The same bytes as the Linux programs"
if [ ! -x build/bin/notepack_pairgen ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVP_WERROR=ON >/dev/null
fi
cmake --build build -j "$jobs" >/dev/null
WINE="$wine" tools/windows-check.sh build "$build/project"
