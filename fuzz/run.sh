#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# several at once; exits non-zero when any target reports a finding.
#
#   fuzz/run.sh [seconds] [target ...]   run each target that long (default 60)
#   fuzz/run.sh --write-seeds            write fuzz/corpus/ again with the generator
#
# Targets: fuzz_database fuzz_decoders fuzz_modconv fuzz_notepack fuzz_pairview
# fuzz_wordindex (default: all). Environment:
#   VP_FUZZ_JOBS   targets run at once (default: the cores, at most 4)
#   VP_FUZZ_WORK   work directory (default build-fuzz/work); the corpora the
#                  runs grow are kept there and used again by the next run
#   VP_FUZZ_FLAGS  further libFuzzer flags, e.g. "-max_len=200000"
# A finding leaves its input in $VP_FUZZ_WORK/<target>/ (crash-*, timeout-*,
# leak-*, oom-*); run the target on that file to see it again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
all_targets=(fuzz_database fuzz_decoders fuzz_modconv fuzz_notepack fuzz_pairview fuzz_wordindex)

cores=$(nproc 2>/dev/null || echo 2)
tools/ensure-deps.sh fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVP_FUZZ=ON -DVP_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$cores" --target fuzz_targets

if [ "${1:-}" = "--write-seeds" ]; then
  rm -rf fuzz/corpus
  build-fuzz/bin/fuzz_make_seeds fuzz/corpus
  echo "fuzz/corpus written"
  exit 0
fi

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
jobs=${VP_FUZZ_JOBS:-$cores}
[ "$jobs" -gt 4 ] && jobs=4
work=${VP_FUZZ_WORK:-$root/build-fuzz/work}

run_target() {
  local target=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/tmp"
  rm -f "$dir"/crash-* "$dir"/timeout-* "$dir"/leak-* "$dir"/oom-*
  # New inputs go to the first corpus directory; the checked-in seeds stay.
  # The targets make their scratch directories under TMPDIR, removed here
  # also when a finding stopped the target before it could clean up.
  # Leaks are looked for after every input that allocated more than it
  # freed (libFuzzer's default), in every target.
  local status=0
  TMPDIR="$dir/tmp" "$root/build-fuzz/bin/$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/" ${VP_FUZZ_FLAGS:-} "$dir/corpus" \
    "$root/fuzz/corpus/$target" \
    >"$dir/log" 2>&1 || status=$?
  rm -rf "$dir/tmp"
  echo "$status" >"$dir/status"
}

for target in "${targets[@]}"; do
  [ -x "build-fuzz/bin/$target" ] || { echo "no such target: $target" >&2; exit 2; }
done
echo "Fuzzing ${targets[*]}: ${seconds} s each, $jobs at once"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  dir=$work/$target
  status=$(cat "$dir/status" 2>/dev/null || echo missing)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  findings=$(find "$dir" -maxdepth 1 \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' -o -name 'oom-*' \) | sort)
  if [ "$status" != 0 ] || [ -n "$findings" ]; then
    failed=1
    echo "$target: FAILED (status $status) after ${runs:-?} executions"
    grep -E "FINDING|ERROR|SUMMARY|runtime error" "$dir/log" | head -20 || true
    for f in $findings; do echo "  input: $f"; done
    echo "  log: $dir/log"
  else
    echo "$target: ok, ${runs:-?} executions"
  fi
done
exit "$failed"
