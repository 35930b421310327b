#!/usr/bin/env bash
# Shows a record-file pair: the data file's bytes (each record is a 16-bit
# key, a 16-bit length and its NUL-terminated text, CR between lines) and the
# index entries that hold records (all ones means no record).
set -euo pipefail
data=$1
index=$2
echo "-- $data ($(wc -c <"$data") bytes)"
od -A d -c "$data"
echo "-- $index ($(wc -c <"$index") bytes); entries that hold an offset:"
od -A n -v -t u4 -w4 "$index" | awk '$1 != 4294967295 { printf "entry %d -> offset %d\n", NR - 1, $1 }'
