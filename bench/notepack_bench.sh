#!/usr/bin/env bash
# Times NOTEPACK on a heavily edited full-size verse-keyed pair (the KJV
# verses, edited over many rounds) against copying the data file once and
# flushing the copy to disk, and prints the ratio.
#
#   bench/notepack_bench.sh [BUILD_DIR] [RUNS] [ROUNDS]
#
# The corpora are taken from $VP_SHARED_DATA or ../shared/data; the pairs are
# written under $BENCH_DIR (default: a new directory in $TMPDIR or /tmp).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
runs="${2:-5}"
rounds="${3:-12}"
data="${VP_SHARED_DATA:-$here/../../shared/data}"
if [ ! -f "$data/kjv.tsv" ]; then
  echo "notepack_bench: $data/kjv.tsv not found (set VP_SHARED_DATA)" >&2
  exit 1
fi
for tool in notepack notepack_pairgen; do
  if [ ! -x "$build/bin/$tool" ]; then
    echo "notepack_bench: $build/bin/$tool missing (cmake --build $build --target $tool)" >&2
    exit 1
  fi
done
work="$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/notepack-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir "$work/source"
"$build/bin/notepack_pairgen" "$data/kjv.tsv" "$work/source" "$rounds"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

pack_times=()
copy_times=()
for run in $(seq 1 "$runs"); do
  rm -rf "$work/run"
  cp -r "$work/source" "$work/run"
  sync
  start=$(now)
  (cd "$work/run" && printf '\n' | "$build/bin/notepack" >/dev/null)
  pack_times+=($(( $(now) - start )))
  if [ "$run" -eq 1 ]; then
    cp "$work/run/TSK.DAT" "$work/first.dat"
    cp "$work/run/TSK.NDX" "$work/first.ndx"
  elif ! cmp -s "$work/run/TSK.DAT" "$work/first.dat" || ! cmp -s "$work/run/TSK.NDX" "$work/first.ndx"; then
    echo "notepack_bench: run $run gave different files" >&2
    exit 1
  fi

  rm -f "$work/copy"
  sync
  start=$(now)
  dd if="$work/source/TSK.DAT" of="$work/copy" bs=1M conv=fsync status=none
  copy_times+=($(( $(now) - start )))
done

pack=$(printf '%s\n' "${pack_times[@]}" | median)
copy=$(printf '%s\n' "${copy_times[@]}" | median)
size=$(stat -c %s "$work/source/TSK.DAT")
live=$(stat -c %s "$work/first.dat")
awk -v p="$pack" -v c="$copy" -v s="$size" -v l="$live" -v n="$runs" 'BEGIN {
  printf "data file %.1f MB, %.1f MB live; median of %d runs\n", s / 1e6, l / 1e6, n
  printf "notepack      %8.1f ms\n", p / 1e6
  printf "dd + fsync    %8.1f ms\n", c / 1e6
  printf "ratio         %8.2f (goal: at most 2)\n", p / c
}'
