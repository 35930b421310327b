#!/usr/bin/env bash
# Times modconv on full-size V6 modules generated from the real corpora
# against a baseline that only reads every source file once (cat of the tree
# to /dev/null), and prints the ratio. Goal: a ratio below 3 for each module.
#
#   bench/modconv_bench.sh [build dir]     (default: build)
#   RUNS=9 VP_SHARED_DATA=/path/to/data bench/modconv_bench.sh build
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
data=${VP_SHARED_DATA:-$root/../shared/data}
runs=${RUNS:-7}

if [ ! -d "$data" ]; then
  echo "modconv_bench: corpora not found at $data (set VP_SHARED_DATA)" >&2
  exit 1
fi
cmake --build "$build" --target modconv modconv_bench_generate >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bin/modconv_bench_generate" "$data" "$tmp/src"

now() { date +%s%N; }

# Median of the arguments (nanoseconds).
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

read_tree() { find "$1" -type f -print0 | xargs -0 cat >/dev/null; }

convert() {
  rm -rf "$tmp/out"
  mkdir "$tmp/out"
  "$build/bin/modconv" "$1" "$tmp/out" "$2" >/dev/null
}

printf '%-8s %5s %8s %12s %12s %7s\n' module type files "cat ms" "modconv ms" ratio
status=0
for spec in "lex 1" "kjv 4" "topics 6"; do
  set -- $spec
  name=$1 type=$2
  src="$tmp/src/$name"
  read_tree "$src"  # warm the cache
  convert "$src" "$type"
  base=() conv=()
  for _ in $(seq "$runs"); do
    t0=$(now); read_tree "$src"; t1=$(now)
    convert "$src" "$type"; t2=$(now)
    base+=($((t1 - t0))) conv+=($((t2 - t1)))
  done
  b=$(median "${base[@]}") c=$(median "${conv[@]}")
  files=$(find "$src" -type f | wc -l)
  ratio=$(awk -v c="$c" -v b="$b" 'BEGIN {printf "%.2f", c / b}')
  printf '%-8s %5s %8s %12.1f %12.1f %7s\n' "$name" "$type" "$files" \
    "$(awk -v x="$b" 'BEGIN {print x / 1e6}')" "$(awk -v x="$c" 'BEGIN {print x / 1e6}')" "$ratio"
  awk -v r="$ratio" 'BEGIN {exit !(r < 3)}' || status=1
done
echo "(median of $runs runs each; goal: ratio below 3)"
exit $status
