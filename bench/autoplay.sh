#!/usr/bin/env bash
# The automatic playthrough of all ten levels, headless, as one process under /usr/bin/time -v:
# simulated seconds per wall second (the game's "total:" line gives the simulated seconds; the
# wall time is the whole process's, start-up included) and peak memory.
# Goals: at least 300 simulated seconds per wall second; peak memory at most 200 MB.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
[ -x "$SCHOOLDAY" ] || { echo "autoplay: $SCHOOLDAY is not built" >&2; exit 1; }

if ! "$SCHOOLDAY" --help 2>&1 | grep -q -- '--autoplay'; then
  echo "autoplay: this build has no --autoplay"
  figure autoplay_sim_per_wall pending "" ; exit 0
fi
data="$(mktemp -d)"
report="$(mktemp)"
out="$(mktemp)"
trap 'rm -rf "$data" "$report" "$out"' EXIT
start=$(now_ns)
/usr/bin/time -v -o "$report" "$SCHOOLDAY" --headless --autoplay all --data-dir "$data" > "$out" 2>&1
status=$?
end=$(now_ns)
grep -E '^(level|total)' "$out" || true
if grep -q "not available in this build" "$out"; then
  echo "autoplay: the option exists but is not available in this build yet"
  figure autoplay_sim_per_wall pending ""; exit 0
fi
total=$(grep -E '^total:' "$out" | tail -1)
if [ -z "$total" ]; then
  echo "autoplay: no total line (exit status $status); the last lines said:"; tail -5 "$out"
  figure autoplay_sim_per_wall failed ""; exit 1
fi
sim=$(sed -E 's/.* sim ([0-9.]+) s .*/\1/' <<< "$total")
wall_s=$(awk -v ns="$((end - start))" 'BEGIN { printf "%.3f", ns / 1e9 }')
rate=$(awk -v s="$sim" -v w="$wall_s" 'BEGIN { printf "%.0f", s / w }')
peak=$(peak_mb "$report")
echo "autoplay: exit status $status, $sim simulated s in $wall_s wall s"
figure autoplay_sim_per_wall "$rate" "sim s / wall s" ">= 300" "$(met "$rate" ">=" 300)"
figure autoplay_peak_memory "$peak" MB "<= 200 MB" "$(met "$peak" "<=" 200)"
[ "$status" -eq 0 ] || echo "autoplay: note: the playthrough exited with status $status (a level not won)"
