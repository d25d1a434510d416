#!/usr/bin/env bash
# Records the automatic playthrough of each level and replays the recording twice: every replay must print the
# recorded state hashes exactly, every level must be won, and neither the playthrough nor a replay may log an
# error or the same line every frame for a second (bar the expected lines of app/LogWatch.cpp).
# Usage: tools/replay-check.sh [SCHOOLDAY_BINARY] [LEVEL...]      (default: build/debug/app/schoolday, levels 1-10)
set -euo pipefail
cd "$(dirname "$0")/.."
game="${1:-build/debug/app/schoolday}"
shift || true
levels=("$@")
[ ${#levels[@]} -eq 0 ] && levels=(1 2 3 4 5 6 7 8 9 10)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=0
for level in "${levels[@]}"; do
  rec="$work/level$level.rec"
  # Every run starts from a fresh data folder of its own: none touches the player's settings and gallery.
  if ! "$game" --headless --autoplay "$level" --record "$rec" --data-dir "$work/data$level-rec" >"$work/rec.out" \
      2>"$work/rec.err"; then
    # Not won, or won with lines in the log that play must not write: the table says which.
    echo "level $level: the recorded playthrough failed"
    grep -vE '^(hash|final) ' "$work/rec.out" | sed 's/^/  /' || true
    failed=1
  fi
  # A failed playthrough still left a recording, and it must still replay to the same hashes.
  [ -s "$rec" ] || continue
  grep -E '^(hash|final) ' "$work/rec.out" >"$work/recorded"
  same=1
  for run in 1 2; do
    if ! "$game" --headless --replay "$rec" --data-dir "$work/data$level-$run" >"$work/rep.out" 2>"$work/rep.err"; then
      # The second replay's lines only when they are not the first one's again.
      if [ "$run" -eq 1 ] || ! cmp -s "$work/rep.err" "$work/rep1.err"; then
        echo "level $level: replay $run failed"
        sed 's/^/  /' "$work/rep.err"
      fi
      failed=1
    fi
    [ "$run" -eq 1 ] && cp "$work/rep.err" "$work/rep1.err"
    grep -E '^(hash|final) ' "$work/rep.out" >"$work/replayed" || true
    cmp -s "$work/recorded" "$work/replayed" || same=0
  done
  if [ "$same" -eq 1 ]; then
    echo "level $level: replayed twice to the same $(wc -l <"$work/recorded") hashes"
  else
    echo "level $level: a replay differs from the recording"
    diff "$work/recorded" "$work/replayed" | head -5 || true
    failed=1
  fi
done
exit "$failed"
