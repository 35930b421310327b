#!/usr/bin/env bash
# The Windows installer as a user gets it: cross-builds the programs,
# makes the installer (CPack's NSIS generator with Debian's makensis) and
# the .zip, installs silently under wine (/S, with /ADDTOPATH=user over a
# PATH longer than an installer's 1024-character strings), runs every
# program's --version from the installed folder, checks that PATH gained
# the programs' folder and kept the rest whole, uninstalls, and checks that
# the folder, the uninstaller's registration and the PATH entry are gone.
#
#   tools/package-windows-check.sh          (build directory: build-windows/package)
#   tools/package-windows-check.sh BUILD    (packages the Windows build in BUILD)
#
# BUILD is a MinGW build of the same flags already made, e.g. the
# build-windows/project of tools/test-windows.sh: its programs are the ones
# the suite ran under wine, and they are not compiled a second time.
#
# Installs what a fresh machine lacks (MinGW-w64, wine, nsis) with apt.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/ensure-deps.sh nsis
missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64)
command -v wine >/dev/null || command -v wine64 >/dev/null || missing+=(wine64)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
build=$(pwd)/build-windows/package
given_build=${1:-}
if [ -n "$given_build" ]; then
  if [ ! -f "$given_build/CMakeCache.txt" ] ||
     ! grep -q '^CMAKE_TOOLCHAIN_FILE:.*mingw-w64-x86_64.cmake$' "$given_build/CMakeCache.txt" ||
     ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$given_build/CMakeCache.txt"; then
    echo "package-windows-check: $given_build is not a configured Windows Release build" >&2
    exit 2
  fi
  build=$(cd "$given_build" && pwd)
fi
wine=$(command -v wine64 || command -v wine)
export WINEPREFIX=$(pwd)/build-windows/package-wine
export WINEDEBUG=-all
export DISPLAY=

echo "== The Windows programs and the installer"
if [ -z "$given_build" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVP_WERROR=ON -DVP_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" >/dev/null
rm -f "$build"/vellumprep-*-windows-x86_64.exe "$build"/vellumprep-*-windows-x86_64.zip
(cd "$build" && cpack >/dev/null)
installer=$(ls "$build"/vellumprep-*-windows-x86_64.exe)
ls -l "$installer" "$build"/vellumprep-*-windows-x86_64.zip

# A fresh prefix each time: nothing left from an earlier run.
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT

# The user's PATH as the test leaves it: well past 1024 characters.
long_path=""
for i in $(seq 1 120); do long_path+="D:\\Tools\\package number $i;"; done
long_path+="D:\\Tools\\last"
"$wine" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$long_path" /f >/dev/null 2>&1
stored_path() {
  "$wine" reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Path *REG_[A-Z_]* *//p'
}
[ "$(stored_path)" = "$long_path" ] || { echo "the test's PATH could not be set" >&2; exit 1; }

echo "== Silent install"
"$wine" "$installer" /S /ADDTOPATH=user
wineserver -w
folder="$WINEPREFIX/drive_c/Program Files/vellumprep"
status=0
for exe in "$folder"/bin/*.exe; do
  name=$(basename "$exe" .exe)
  version=$("$wine" "$exe" --version | tr -d '\r')
  echo "$version"
  [ "$version" = "$name 1.0" ] || { echo "$name --version printed '$version'" >&2; status=1; }
  # Stripped: no symbol table travels with the programs.
  if ! x86_64-w64-mingw32-nm "$exe" 2>&1 | grep -q 'no symbols'; then
    echo "$name.exe is not stripped" >&2
    status=1
  fi
done
[ -n "$(ls "$folder"/bin/*.exe 2>/dev/null)" ] || { echo "no programs in $folder/bin" >&2; exit 1; }
for doc in LICENSE.txt README.md QUICKSTART.txt Uninstall.exe; do
  [ -f "$folder/$doc" ] || { echo "$doc is not installed" >&2; status=1; }
done
"$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\vellumprep' /v UninstallString \
  >/dev/null 2>&1 || { echo "no uninstaller registered" >&2; status=1; }
expected="$long_path;C:\\Program Files\\vellumprep\\bin"
if [ "$(stored_path)" != "$expected" ]; then
  echo "PATH after the install is not the old one with the programs' folder added:" >&2
  stored_path | tail -c 200 >&2
  status=1
fi

echo "== Silent uninstall"
"$wine" "$folder/Uninstall.exe" /S
wineserver -w
[ ! -e "$folder/bin" ] || { echo "the programs are still there after the uninstall" >&2; status=1; }
if "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\vellumprep' >/dev/null 2>&1; then
  echo "the uninstaller is still registered" >&2
  status=1
fi
[ "$(stored_path)" = "$long_path" ] || { echo "PATH after the uninstall is not the old one" >&2; status=1; }
[ "$status" = 0 ] && echo "== Installed, run and removed; PATH kept whole (${#long_path} characters)"
exit $status
