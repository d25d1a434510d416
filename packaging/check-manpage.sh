#!/usr/bin/env bash
# Every option that `schoolday --help` lists is in the manual page.
# Usage: check-manpage.sh SCHOOLDAY MANPAGE
set -euo pipefail
program="$1"
page="$(sed 's/\\-/-/g' "$2")"
missing=0
for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  if ! grep -q -- "$option" <<<"$page"; then
    echo "the manual page $2 lacks $option" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] && echo "the manual page has every option of --help"
exit "$missing"
