#!/usr/bin/env bash
# Runs the Windows programs (under wine) and the Linux programs on the same
# inputs and compares what they write, byte for byte: the files they make
# and their standard output. The inputs: the demo's sample (a small lexicon
# module, the sample verses as a database, a generated pair to compact) and,
# when the corpora are there, the KJV as a database, the lexicon, notes and
# topics modules made from the corpora, and a KJV pair to compact; olbquery
# reads the databases made, pairview the pairs.
#
#   tools/windows-check.sh LINUX_BUILD WINDOWS_BUILD
#
# Both builds must be complete (the Linux one also provides the input
# generators). WINE names the wine program (default: wine). The corpora are
# looked for in $VP_SHARED_DATA, then in ../shared/data beside the project.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ]; then
  echo "usage: tools/windows-check.sh LINUX_BUILD WINDOWS_BUILD" >&2
  exit 2
fi
linux=$(cd "$1" && pwd)/bin
windows=$(cd "$2" && pwd)/bin
wine=${WINE:-wine}
export WINEDEBUG=${WINEDEBUG:--all}
# wine decodes the command line with the Unix locale: a UTF-8 one passes
# the name Библия intact.
export LC_ALL=C.UTF-8
data=${VP_SHARED_DATA:-$root/../shared/data}

for program in tallygen modconv notepack olbmake olbquery pairview; do
  [ -x "$linux/$program" ] || { echo "windows-check: $linux/$program is missing" >&2; exit 1; }
  [ -f "$windows/$program.exe" ] || { echo "windows-check: $windows/$program.exe is missing" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/inputs"

# The inputs, made once and copied into each side's directory.
inputs=$tmp/inputs
mkdir -p "$inputs/bible/HEBREW.000" "$inputs/bible/GREEK.000" "$inputs/vk" "$inputs/SAMPLE" "$inputs/Библия" \
  "$inputs/pairs"
printf '00001\r\nfather, ancestor\r\n  (of a family or a people)\r\n00002\r\nbrother\r\n' \
  > "$inputs/bible/HEBREW.000/H00000"
printf '00001\r\nAlpha, the first letter\r\n00002\r\nAaron, the brother of Moses\r\n' \
  > "$inputs/bible/GREEK.000/G00000"
cp "$root/tools/sample/verses.tsv" "$inputs/verses.tsv"
"$linux/notepack_pairgen" "$inputs/verses.tsv" "$inputs/pairs" 3 >/dev/null
corpora=no
if [ -f "$data/kjv.tsv" ] && [ -f "$data/strongs-hebrew.txt" ]; then
  corpora=yes
  mkdir -p "$inputs/KJV" "$inputs/kjvpairs"
  cp "$data/kjv.tsv" "$inputs/kjv.tsv"
  "$linux/modconv_bench_generate" "$data" "$inputs/modules"
  "$linux/notepack_pairgen" "$inputs/kjv.tsv" "$inputs/kjvpairs" 6 >/dev/null
else
  echo "windows-check: no corpora at $data; checking the sample only"
fi
cp -R "$inputs/." "$tmp/linux/"
cp -R "$inputs/." "$tmp/windows/"

# run SIDE STEP DIR INPUT -- PROGRAM ARGS...: runs the program of that side
# in DIR of its directory with INPUT (a printf format) on standard input;
# standard output goes into SIDE.STEP.out, the exit status into
# SIDE.STEP.status.
run() {
  local side=$1 step=$2 dir=$3 input=$4
  shift 5
  local program=$1
  shift
  local status=0
  if [ "$side" = linux ]; then
    (cd "$tmp/linux/$dir" && printf "$input" | "$linux/$program" "$@") > "$tmp/$side.$step.out" 2>/dev/null || status=$?
  else
    (cd "$tmp/windows/$dir" && printf "$input" | "$wine" "$windows/$program.exe" "$@") \
      > "$tmp/$side.$step.out" 2>/dev/null || status=$?
  fi
  echo "$status" > "$tmp/$side.$step.status"
}

steps=()
both() {
  steps+=("$1")
  run linux "$@"
  run windows "$@"
}

both modconv-sample . '' -- modconv bible vk 1
both olbmake-sample . '' -- olbmake verses.tsv SAMPLE
both tallygen-sample . '' -- tallygen SAMPLE
both notepack-sample pairs '\n' -- notepack
both pairview-sample-list . '' -- pairview vk/lex list
both pairview-sample-show . '' -- pairview --json vk/LEX.NDX show H1 G2
both pairview-sample-check . '' -- pairview pairs/TSK check
both pairview-sample-export . '' -- pairview pairs/TSK.DAT export
# A name beyond ASCII, as argument and on the disk.
both olbmake-utf8 . '' -- olbmake verses.tsv Библия
both tallygen-utf8 . '' -- tallygen Библия
both olbquery-sample-info . '' -- olbquery SAMPLE info
both olbquery-sample-find . '' -- olbquery SAMPLE find --text "the*"
both olbquery-sample-export . '' -- olbquery SAMPLE export
if [ "$corpora" = yes ]; then
  for spec in "lex 1 lexicon" "kjv 4 notes" "topics 6 topics"; do
    set -- $spec
    mkdir -p "$tmp/linux/out/$1" "$tmp/windows/out/$1"
    both "modconv-$3" . '' -- modconv "modules/$1" "out/$1" "$2"
  done
  both olbmake-kjv . '' -- olbmake kjv.tsv KJV
  both tallygen-kjv . '' -- tallygen KJV
  both olbquery-kjv-text . '' -- olbquery KJV text "John 3:16"
  both olbquery-kjv-word . '' -- olbquery KJV word LORD 2
  both olbquery-kjv-search . '' -- olbquery KJV search ETH 1 1
  both olbquery-kjv-find . '' -- olbquery KJV find --part 1 --text "*eth" God
  both olbquery-kjv-export . '' -- olbquery KJV export
  both notepack-kjv kjvpairs '\n' -- notepack
  both pairview-lex-show . '' -- pairview out/lex/LEX show H430 G26
  both pairview-notes-find . '' -- pairview --json out/kjv/COMMENT find --text "begotten" son
  both pairview-topics-export . '' -- pairview out/topics/TOPICS export
  both pairview-topics-module . '' -- pairview out/topics/TOPICS export --module module-topics
  both pairview-kjv-check . '' -- pairview kjvpairs/TSK check
fi

failed=0
for step in "${steps[@]}"; do
  echo "windows-check: $step: exit status $(cat "$tmp/linux.$step.status") (Linux)," \
    "$(cat "$tmp/windows.$step.status") (Windows); $(wc -c < "$tmp/linux.$step.out") bytes of output"
  for what in status out; do
    if ! cmp -s "$tmp/linux.$step.$what" "$tmp/windows.$step.$what"; then
      echo "windows-check: $step: the $what differs"
      diff <(od -c "$tmp/linux.$step.$what") <(od -c "$tmp/windows.$step.$what") | head -10
      failed=1
    fi
  done
done
if ! diff -r "$tmp/linux" "$tmp/windows" > "$tmp/files.diff"; then
  echo "windows-check: the files written differ:"
  head -20 "$tmp/files.diff"
  failed=1
fi
files=$(find "$tmp/linux" -type f | wc -l)
if [ "$failed" -ne 0 ]; then
  echo "windows-check: FAILED"
  exit 1
fi
echo "windows-check: ${#steps[@]} runs, $files files: the Windows and Linux programs wrote the same bytes"
