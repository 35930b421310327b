#!/usr/bin/env bash
# Prints the table of the programs' speed goals: each program's whole
# process against the floor it is measured by, as the median of interleaved
# runs (floor, program, floor, program, ...), so that the load of a shared
# machine weighs on both alike.
#
#   bench/ratios.sh [BUILD_DIR] [RUNS]        (defaults: build, 11)
#
# The corpora come from $VP_SHARED_DATA or ../shared/data beside the
# checkout. The work directory is made under $BENCH_DIR (default: the build
# directory), which must not be a tmpfs: NOTEPACK's floor syncs its copy to
# the disk. Exit status 1 when a goal is missed or a program fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-11}
data=${VP_SHARED_DATA:-$root/../shared/data}
bin=$build/bin

if [ ! -f "$data/kjv.tsv" ]; then
  echo "ratios: corpora not found at $data (set VP_SHARED_DATA)" >&2
  exit 1
fi
for tool in tallygen olbquery olbmake modconv modconv_bench_generate notepack notepack_pairgen; do
  if [ ! -x "$bin/$tool" ]; then
    echo "ratios: $bin/$tool missing (cmake --build $build)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${BENCH_DIR:-$build}/ratios.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

status=0
printf '%-28s %10s %10s %7s %6s\n' measure "floor ms" "prog ms" ratio goal

# Times `prepare; floor` and `prepare; program` in turns (prepare untimed)
# and prints the row. The three commands are shell functions.
row() {
  local name=$1 goal=$2 prepare=$3 floor=$4 program=$5
  local f=() p=() t0
  $prepare
  $program >/dev/null 2>&1 || { echo "ratios: $name: the program failed" >&2; status=1; return; }
  for _ in $(seq "$runs"); do
    $prepare
    t0=$(now); $floor; f+=($(($(now) - t0)))
    $prepare
    t0=$(now); $program >/dev/null 2>&1; p+=($(($(now) - t0)))
  done
  local fm pm ratio
  fm=$(median "${f[@]}") pm=$(median "${p[@]}")
  ratio=$(awk -v p="$pm" -v f="$fm" 'BEGIN { printf "%.2f", p / f }')
  printf '%-28s %10.1f %10.1f %7s %6s\n' "$name" "$(awk -v x="$fm" 'BEGIN { print x / 1e6 }')" \
    "$(awk -v x="$pm" 'BEGIN { print x / 1e6 }')" "$ratio" "$goal"
  if [ "$goal" != "-" ] && ! awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }'; then status=1; fi
}

nothing() { :; }

# ---- TALLYGEN: the whole build against reading the database's files once.
for corpus in kjv web; do
  db=$work/${corpus^^}
  mkdir -p "$db"
  "$bin/olbmake" "$data/$corpus.tsv" "$db" >/dev/null
  files=$(find "$db" -maxdepth 1 -type f | sort)
  eval "tally_prepare_$corpus() { rm -f '$db/${corpus^^}.WDS' '$db/${corpus^^}.XRF'; }"
  eval "tally_floor_$corpus() { cat $(echo $files) >/dev/null; }"
  eval "tally_run_$corpus() { '$bin/tallygen' '$db' </dev/null; }"
  row "tallygen ${corpus^^} / cat" 4 "tally_prepare_$corpus" "tally_floor_$corpus" "tally_run_$corpus"
done

# ---- olbquery: many verses against a process that only opens the database.
kjv=$work/KJV
query_info() { "$bin/olbquery" "$kjv" info >/dev/null; }
query_export() { "$bin/olbquery" "$kjv" export; }
query_text() { "$bin/olbquery" "$kjv" text "John 3:16"; }
row "olbquery export / info" 10 nothing query_info query_export
# `read` of the whole Bible and of one verse, when the build has the command
# and it takes a range of two references.
query_read() { "$bin/olbquery" "$kjv" read Gen-Rev; }
query_read_one() { "$bin/olbquery" "$kjv" read "John 3:16"; }
# The help is taken whole first: `grep -q` stops reading at its match, and
# under pipefail the help's broken pipe would skip the rows now and then.
query_help=$("$bin/olbquery" --help 2>&1 || true)
if grep -q '^  read ' <<<"$query_help" && query_read >/dev/null 2>&1; then
  row "olbquery read (Bible) / info" 10 nothing query_info query_read
  row "olbquery read (verse) / info" - nothing query_info query_read_one
else
  echo "(olbquery read: not in this build, or its arguments differ; not measured)"
fi
row "olbquery text / info" - nothing query_info query_text

# ---- MODCONV: converting a module against copying its sources to a file.
"$bin/modconv_bench_generate" "$data" "$work/src" >/dev/null
for spec in "lex 1 1.5" "kjv 4 1.5" "topics 6 -"; do
  set -- $spec
  src=$work/src/$1
  eval "conv_prepare_$1() { rm -rf '$work/out' '$work/copy'; mkdir '$work/out'; }"
  eval "conv_floor_$1() { find '$src' -type f -print0 | sort -z | xargs -0 cat >'$work/copy'; }"
  eval "conv_run_$1() { '$bin/modconv' '$src' '$work/out' $2; }"
  row "modconv $1 (type $2) / cat" "$3" "conv_prepare_$1" "conv_floor_$1" "conv_run_$1"
done
rm -rf "$work/src" "$work/out" "$work/copy"

# ---- NOTEPACK: compacting the 41 MB pair against dd of its data file, with
# the copy synced to the disk as NOTEPACK syncs its output.
mkdir "$work/pair"
"$bin/notepack_pairgen" "$data/kjv.tsv" "$work/pair" >/dev/null
pack_prepare() {
  rm -rf "$work/run" "$work/copy"
  mkdir "$work/run"
  cp "$work/pair/TSK.DAT" "$work/pair/TSK.NDX" "$work/run/"
  sync
}
pack_floor() { dd if="$work/pair/TSK.DAT" of="$work/copy" bs=1M conv=fsync status=none; }
pack_run() { (cd "$work/run" && printf '\n' | "$bin/notepack"); }
row "notepack TSK / dd fsync" 1.0 pack_prepare pack_floor pack_run

echo "(median of $runs interleaved runs each; ratio = program / floor)"
exit $status
