#!/usr/bin/env bash
# The demonstration of ./build.sh: writes a small V6 lexicon module,
# converts it with modconv and reads the pair with pairview, then builds a
# small database with olbmake and indexes it with tallygen. Everything goes
# into sample/ (recreated).
set -euo pipefail
build=${1:-build}
bin="$build/bin"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf sample
mkdir -p sample/bible/HEBREW.000 sample/bible/GREEK.000 sample/vk

# A V6 lexicon module: one source file per half, DOS text, records headed by
# their numbers.
printf '00001\r\nfather, ancestor\r\n  (of a family or a people)\r\n00002\r\nbrother\r\n' \
  > sample/bible/HEBREW.000/H00000
printf '00001\r\nAlpha, the first letter\r\n00002\r\nAaron, the brother of Moses\r\n' \
  > sample/bible/GREEK.000/G00000

echo "== modconv sample/bible sample/vk 1"
"$bin/modconv" sample/bible sample/vk 1
echo
echo "== pairview sample/vk/LEX list, show H1 G2, check"
"$bin/pairview" sample/vk/LEX list
"$bin/pairview" sample/vk/LEX show H1 G2
"$bin/pairview" sample/vk/LEX check

echo
echo "== olbmake tools/sample/verses.tsv sample/SAMPLE"
mkdir -p sample/SAMPLE
"$bin/olbmake" "$here/sample/verses.tsv" sample/SAMPLE
echo "== tallygen sample/SAMPLE"
# Standard input is empty: if the output files existed already, the prompt
# would count that as Esc and leave them alone.
"$bin/tallygen" sample/SAMPLE </dev/null
echo
ls -l sample/SAMPLE/SAMPLE.WDS sample/SAMPLE/SAMPLE.XRF
echo "-- SAMPLE.WDS: the first word's token (16 bits), then per word the 32-bit .XRF offset of its map"
od -A d -t u2 -N 2 sample/SAMPLE/SAMPLE.WDS
od -A d -t u4 -j 2 sample/SAMPLE/SAMPLE.WDS | head -4
echo "-- SAMPLE.XRF: per word and verse one nibble of verse parts"
od -A d -t x1 sample/SAMPLE/SAMPLE.XRF
