#!/usr/bin/env bash
# The Debian packages as a user gets them: builds the packaged build (the
# hardening flags Debian builds with), makes vellumprep and vellumprep-dev
# with cpack, requires lintian --pedantic to report no error and no
# warning, installs both with apt beside libnss-db (whose makedb must not
# clash with ours), runs every installed program's --version and finds its
# manual page with man -w, then removes the packages again.
#
#   tools/package-deb-check.sh   (build directory: build-package)
#
# Needs root or sudo for apt; installs what a fresh machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/ensure-deps.sh package
sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo)
jobs=$(nproc 2>/dev/null || echo 2)
build=build-package

echo "== The packaged build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVP_WERROR=ON -DVP_HARDEN=ON -DVP_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/vellumprep_*.deb "$build"/vellumprep-dev_*.deb)
ls -l "${debs[@]}"

echo "== lintian --pedantic"
# Information and pedantic tags may stay; errors and warnings may not.
report=$(lintian --pedantic --display-info --tag-display-limit 0 "${debs[@]}" 2>&1 |
  grep -v 'running with root privileges' || true)
printf '%s\n' "$report"
if printf '%s\n' "$report" | grep -qE '^[EW]: '; then
  echo "package-deb-check: lintian reports errors or warnings" >&2
  exit 1
fi

echo "== apt install beside libnss-db"
had_nss_db=0
dpkg -s libnss-db >/dev/null 2>&1 && had_nss_db=1
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libnss-db >/dev/null
remove() {
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq vellumprep vellumprep-dev >/dev/null 2>&1 || true
  if [ "$had_nss_db" = 0 ]; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq libnss-db >/dev/null 2>&1 || true
  fi
}
trap remove EXIT
absolute=()
for deb in "${debs[@]}"; do absolute+=("$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"); done
if ! installed=$("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${absolute[@]}" 2>&1); then
  echo "package-deb-check: apt-get install failed:" >&2
  printf '%s\n' "$installed" | tail -n 8 >&2
  exit 1
fi

echo "== Every program and its manual page"
status=0
for program in $(dpkg -L vellumprep | grep '^/usr/bin/' | sort); do
  name=$(basename "$program")
  if ! version=$("$program" --version); then
    echo "$name --version failed" >&2
    status=1
  fi
  if ! page=$(man -w "$name"); then
    echo "$name has no manual page" >&2
    status=1
  fi
  echo "$version  $page"
done
echo "== Removed"
exit $status
