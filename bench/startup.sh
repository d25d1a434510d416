#!/usr/bin/env bash
# Start-up to the main menu, as a process: the headless console starts the game exactly as the
# window does (settings store, engine, types, build index 0 = "MainMenu" loaded) and the "quit"
# on its input ends it at once. Five runs under /usr/bin/time -v; the median wall time is the
# figure. Goal: at most 0.5 s.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
[ -x "$SCHOOLDAY" ] || { echo "startup: $SCHOOLDAY is not built" >&2; exit 1; }

data="$(mktemp -d)"
report="$(mktemp)"
trap 'rm -rf "$data" "$report"' EXIT
times=()
for _ in 1 2 3 4 5; do
  start=$(now_ns)
  echo quit | /usr/bin/time -v -o "$report" "$SCHOOLDAY" --headless --console --data-dir "$data" > /dev/null 2>&1
  end=$(now_ns)
  times+=( "$(( (end - start) / 1000 ))" )
done
median_us=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
median_s=$(awk -v us="$median_us" 'BEGIN { printf "%.3f", us / 1e6 }')
echo "startup: runs (us): ${times[*]}; peak memory of the last $(peak_mb "$report") MB"
figure startup_to_main_menu_s "$median_s" s "<= 0.5 s" "$(met "$median_s" "<=" 0.5)"
