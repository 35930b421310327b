#!/usr/bin/env bash
# Times pairview as whole processes and prints the ratios against their
# goals:
#   - show H430 on the lexicon made from Strong's, against a process that
#     only opens a pair (info on an empty lexicon pair)   goal: at most 1.5
#   - check and export of the heavily edited full-size TSK pair (the KJV
#     verses edited over ROUNDS rounds, about 41 MB), against cat of its two
#     files                                                  goal: at most 1.5
#
#   bench/pairview_bench.sh [BUILD_DIR] [RUNS] [ROUNDS]
#
# The corpora are taken from $VP_SHARED_DATA or ../shared/data; the pairs are
# written under $BENCH_DIR (default: a new directory in $TMPDIR or /tmp).
# Every timing is the median of RUNS runs (default 9), each of a batch of
# processes for the short ones, with the files in the page cache.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
runs="${2:-9}"
rounds="${3:-12}"
data="${VP_SHARED_DATA:-$here/../../shared/data}"
if [ ! -f "$data/kjv.tsv" ] || [ ! -f "$data/strongs-hebrew.txt" ]; then
  echo "pairview_bench: the corpora are not in $data (set VP_SHARED_DATA)" >&2
  exit 1
fi
for tool in pairview modconv notepack_pairgen modconv_bench_generate; do
  if [ ! -x "$build/bin/$tool" ]; then
    echo "pairview_bench: $build/bin/$tool missing (cmake --build $build --target $tool)" >&2
    exit 1
  fi
done
work="$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/pairview-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
pv="$build/bin/pairview"

"$build/bin/modconv_bench_generate" "$data" "$work/modules" >/dev/null
mkdir "$work/lex" "$work/empty" "$work/tsk"
"$build/bin/modconv" "$work/modules/lex" "$work/lex" 1 >/dev/null
# An empty lexicon pair as modconv creates it: an all-ones index, no records.
head -c 59040 /dev/zero | tr '\0' '\377' >"$work/empty/LEX.NDX"
: >"$work/empty/LEX.DAT"
"$build/bin/notepack_pairgen" "$data/kjv.tsv" "$work/tsk" "$rounds" >/dev/null

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_batch COUNT COMMAND...: nanoseconds for COUNT runs of the command.
time_batch() {
  local count=$1
  shift
  local start
  start=$(now)
  for _ in $(seq 1 "$count"); do "$@" >/dev/null; done
  echo $(( $(now) - start ))
}

"$pv" "$work/lex/LEX" show H430 | grep -q . || { echo "pairview_bench: show H430 printed nothing" >&2; exit 1; }
"$pv" "$work/tsk/TSK" check >/dev/null || { echo "pairview_bench: the TSK pair does not check" >&2; exit 1; }
cat "$work/tsk/TSK.NDX" "$work/tsk/TSK.DAT" >/dev/null  # into the page cache

open_times=() show_times=() check_times=() export_times=() cat_times=()
for _ in $(seq 1 "$runs"); do
  open_times+=($(time_batch 50 "$pv" "$work/empty/LEX" info))
  show_times+=($(time_batch 50 "$pv" "$work/lex/LEX" show H430))
  check_times+=($(time_batch 1 "$pv" "$work/tsk/TSK" check))
  export_times+=($(time_batch 1 "$pv" "$work/tsk/TSK" export))
  cat_times+=($(time_batch 1 cat "$work/tsk/TSK.NDX" "$work/tsk/TSK.DAT"))
done
open=$(printf '%s\n' "${open_times[@]}" | median)
show=$(printf '%s\n' "${show_times[@]}" | median)
check=$(printf '%s\n' "${check_times[@]}" | median)
export_=$(printf '%s\n' "${export_times[@]}" | median)
cat_=$(printf '%s\n' "${cat_times[@]}" | median)
size=$(( $(stat -c %s "$work/tsk/TSK.DAT") + $(stat -c %s "$work/tsk/TSK.NDX") ))
awk -v o="$open" -v s="$show" -v k="$check" -v e="$export_" -v c="$cat_" -v z="$size" -v n="$runs" 'BEGIN {
  printf "median of %d runs; TSK pair %.1f MB\n", n, z / 1e6
  printf "info on an empty pair  %8.2f ms a process\n", o / 50e6
  printf "show H430              %8.2f ms a process   ratio %5.2f (goal: at most 1.5)\n", s / 50e6, s / o
  printf "cat of the TSK pair    %8.1f ms\n", c / 1e6
  printf "check of the TSK pair  %8.1f ms              ratio %5.2f (goal: at most 1.5)\n", k / 1e6, k / c
  printf "export of the TSK pair %8.1f ms              ratio %5.2f (goal: at most 1.5)\n", e / 1e6, e / c
}'
