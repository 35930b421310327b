#!/usr/bin/env bash
# Installs the build tools, GoogleTest and groff (for the test of the
# manual pages) with apt when a fresh Debian machine lacks them; elsewhere
# says what to install.
#   tools/ensure-deps.sh [clang] [fuzz] [package] [nsis] [windows]
#     clang:   also the second compiler, clang++
#     fuzz:    clang++ and its libFuzzer runtime, for fuzz/
#     package: what the Debian packages are made and checked with
#              (dpkg-shlibdeps, lintian, man)
#     nsis:    makensis, for the Windows installer
#     windows: the MinGW cross-compiler, wine and GoogleTest's sources, for
#              the Windows build (tools/test-windows.sh)
set -euo pipefail
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
command -v groff >/dev/null || missing+=(groff)
for extra in "$@"; do
  case "$extra" in
    clang) command -v clang++ >/dev/null || missing+=(clang) ;;
    fuzz)
      command -v clang++ >/dev/null || missing+=(clang)
      compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null ||
        missing+=(libclang-rt-14-dev)
      ;;
    package)
      command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
      command -v lintian >/dev/null || missing+=(lintian)
      command -v man >/dev/null || missing+=(man-db)
      ;;
    nsis) command -v makensis >/dev/null || missing+=(nsis) ;;
    windows)
      command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64)
      command -v wine >/dev/null || command -v wine64 >/dev/null || missing+=(wine64)
      [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
      ;;
    *) echo "ensure-deps.sh: unknown extra '$extra'" >&2; exit 2 ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0
if command -v apt-get >/dev/null && [ "$(id -u)" = 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
elif command -v apt-get >/dev/null && command -v sudo >/dev/null; then
  echo "Installing: ${missing[*]}"
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Please install: ${missing[*]} (Debian package names)" >&2
  exit 1
fi
