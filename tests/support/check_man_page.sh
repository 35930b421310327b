#!/bin/sh
# Checks one program's manual page: groff renders it without a single
# warning, and every option the program's --help names is in the page.
#   check_man_page.sh PROGRAM PAGE [cross]
# "cross": the programs are Windows ones (run under wine), whose pages are
# checked in the native build. Exit status 77 is a skip.
program=$1
page=$2
if [ "${3:-}" = cross ]; then
  echo "skipped: manual pages are checked in the native build, not under wine"
  exit 77
fi
if [ ! -f "$page" ]; then
  echo "skipped: $(basename "$page") is not written yet"
  exit 77
fi
if ! command -v groff >/dev/null; then
  echo "skipped: groff is missing (tools/ensure-deps.sh installs it)"
  exit 77
fi
status=0
warnings=$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$page: groff warns:"
  echo "$warnings"
  status=1
fi
# Plain text, one long line per paragraph and no hyphenation, so that an
# option is never split across lines.
text=$(groff -man -Tascii -P-cbou -rLL=400n -rHY=0 "$page" 2>/dev/null)
help=$("$program" --help) || { echo "$program --help failed"; exit 1; }
options=$(printf '%s\n' "$help" | grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[^-]*//' | sort -u)
if [ -z "$options" ]; then
  echo "$program --help names no option"
  status=1
fi
for option in $options; do
  if ! printf '%s\n' "$text" | grep -qE -e "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)"; then
    echo "$page: the option $option of --help is not in the page"
    status=1
  fi
done
[ "$status" = 0 ] && echo "$page: renders without warnings and names every option of --help:" $options
exit $status
