#!/usr/bin/env bash
# The scaling scene on this engine (bench/ScalingBench) and on Godot 3's headless runtime
# (bench/peer/, run by godot3-server) side by side: 10, 100 and 1,000 patrolling NPCs with a talk
# volume and a door each, the same 120 warm-up and 600 timed 60 Hz frames, nothing drawn. Each
# count runs ours then Godot's, one after the other, PEER_REPEATS times (3 unless set); the
# figures are the medians of the mean frames, and the ratio is Godot's median over ours. Goal: at least 3x at 100 and at 1,000 NPCs. godot3-server comes with tools/setup.sh --bench
# (Debian's package: a debug build of the engine, see bench/README.md). Beside the times, each side's
# door passages begun and metres walked in the timed frames of its last run, so that the two can be
# seen to do the same work.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ours="$BUILD_DIR/bench/ScalingBench"
[ -x "$ours" ] || { echo "run_peer: $ours is not built" >&2; exit 1; }
if ! command -v godot3-server > /dev/null; then
  echo "run_peer: godot3-server is not installed (tools/setup.sh --bench)" >&2
  figure peer_ratio_100 pending ""; figure peer_ratio_1000 pending ""; exit 0
fi

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

repeats="${PEER_REPEATS:-3}"
lines=()
for n in 10 100 1000; do
  ours_runs=(); peer_runs=(); ours_out=""; peer_out=""
  for _ in $(seq "$repeats"); do
    ours_out=$("$ours" --benchmark_filter="BM_PatrollingNpcs/$n/" 2>/dev/null | grep '^FIGURE' || true)
    ours_runs+=( "$(sed -n -E "s/^FIGURE scaling_frame_ms_$n = ([0-9.e+-]+) ms.*/\1/p" <<< "$ours_out")" )
    peer_out=$(godot3-server --path "$BENCH_DIR/peer" --fixed-fps 60 -- "npcs=$n" 2>/dev/null | grep '^PEER' || true)
    peer_runs+=( "$(sed -n -E 's/^PEER frame_mean_ms=([0-9.]+).*/\1/p' <<< "$peer_out")" )
  done
  our_ms=$(printf '%s\n' "${ours_runs[@]}" | grep . | median || true)
  peer_ms=$(printf '%s\n' "${peer_runs[@]}" | grep . | median || true)
  # The work in the timed frames (last runs): door passages begun and metres the NPCs covered.
  our_passages=$(sed -n -E "s/^FIGURE scaling_door_passages_$n = ([0-9.e+-]+) .*/\1/p" <<< "$ours_out")
  our_metres=$(sed -n -E "s/^FIGURE scaling_metres_walked_$n = ([0-9.e+-]+) .*/\1/p" <<< "$ours_out")
  peer_passages=$(sed -n -E 's/^PEER door_passages=([0-9]+).*/\1/p' <<< "$peer_out")
  peer_metres=$(sed -n -E 's/^PEER metres_walked=([0-9.]+).*/\1/p' <<< "$peer_out")
  echo "$n NPCs: ours ${ours_runs[*]} ms a frame, ${our_passages:-?} door passages, ${our_metres:-?} m walked;" \
       "Godot ${peer_runs[*]} ms, ${peer_passages:-?} door passages, ${peer_metres:-?} m walked;" \
       "Godot's last run: $(grep -E 'doors_busy' <<< "$peer_out")"
  [ -n "$our_passages" ] && lines+=( "$(figure "peer_door_passages_ours_$n" "$our_passages" passages)" )
  [ -n "$peer_passages" ] && lines+=( "$(figure "peer_door_passages_godot_$n" "$peer_passages" passages)" )
  [ -n "$our_metres" ] && lines+=( "$(figure "peer_metres_walked_ours_$n" "$our_metres" m)" )
  [ -n "$peer_metres" ] && lines+=( "$(figure "peer_metres_walked_godot_$n" "$peer_metres" m)" )
  if [ -z "$our_ms" ] || [ -z "$peer_ms" ]; then
    lines+=( "$(figure "peer_ratio_$n" failed "")" ); continue
  fi
  ratio=$(awk -v g="$peer_ms" -v o="$our_ms" 'BEGIN { printf "%.2f", g / o }')
  lines+=( "$(figure "peer_frame_ms_godot_$n" "$peer_ms" ms)" )
  lines+=( "$(figure "peer_frame_ms_ours_$n" "$our_ms" ms)" )
  if [ "$n" -ge 100 ]; then
    lines+=( "$(figure "peer_ratio_$n" "$ratio" "x (Godot / ours)" ">= 3x" "$(met "$ratio" ">=" 3)")" )
  else
    lines+=( "$(figure "peer_ratio_$n" "$ratio" "x (Godot / ours)")" )
  fi
done
printf '%s\n' "${lines[@]}"
