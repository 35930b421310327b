#!/usr/bin/env bash
# Runs every benchmark once, briefly, so that none can drop out of the build
# or stop working unseen: each benchmark target must be built and each
# benchmark must exit 0. Their timings are printed but not judged (that is
# bench/ratios.sh's work, on a quiet machine).
#
#   bench/smoke.sh [BUILD_DIR]        (default: build)
#
# With the corpora ($VP_SHARED_DATA or ../shared/data beside the checkout)
# the benchmarks run on the KJV; without them the in-process ones run on the
# demo's sample verses and the scripts that need the corpora are skipped,
# with a message.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
. "$root/tools/shared-data.sh"
data=${VP_SHARED_DATA:-$root/../shared/data}
bin=$build/bin

# Every benchmark target of the README's Benchmarks section.
targets=(tallygen_bench olbroutines_bench olbquery_bench search_bench modconv_bench_generate notepack_pairgen)
missing=()
for target in "${targets[@]}" tallygen olbmake; do
  [ -x "$bin/$target" ] || missing+=("$target")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "smoke: not built in $build: ${missing[*]}" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-smoke.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=()
run() {
  local name=$1
  shift
  echo "== $name"
  if ! "$@" >"$work/$name.log" 2>&1; then
    cat "$work/$name.log"
    echo "smoke: $name failed" >&2
    failed+=("$name")
    return
  fi
  tail -n 4 "$work/$name.log"
}

if [ -f "$data/kjv.tsv" ]; then
  tsv=$data/kjv.tsv
  corpora=1
else
  tsv=$root/tools/sample/verses.tsv
  corpora=0
  echo "smoke: corpora not found at $data (set VP_SHARED_DATA): the scripts that need them are skipped"
fi

run tallygen_bench "$bin/tallygen_bench" "$tsv" --no-literal
run olbroutines_bench "$bin/olbroutines_bench" "$tsv" "$work"
run olbquery_bench "$bin/olbquery_bench" "$tsv" 1
mkdir "$work/SCHOLAR"
"$bin/olbmake" "$tsv" "$work/SCHOLAR" >/dev/null
"$bin/tallygen" "$work/SCHOLAR" </dev/null >/dev/null
run search_bench "$bin/search_bench" "$work/SCHOLAR" 1
if [ "$corpora" = 1 ]; then
  # The generators run inside the scripts.
  export VP_SHARED_DATA=$data
  run modconv_bench env RUNS=1 "$root/bench/modconv_bench.sh" "$build"
  run notepack_bench env BENCH_DIR="$work" "$root/bench/notepack_bench.sh" "$build" 1 1
  # The table's goals are not judged here: only that every row is measured.
  echo "== ratios"
  BENCH_DIR=$work "$root/bench/ratios.sh" "$build" 1 >"$work/ratios.log" 2>&1 || true
  cat "$work/ratios.log"
  if grep -q "failed\|missing\|not found" "$work/ratios.log"; then failed+=(ratios); fi
fi

if [ "${#failed[@]}" -gt 0 ]; then
  echo "smoke: failed: ${failed[*]}" >&2
  exit 1
fi
echo "smoke: every benchmark ran"
