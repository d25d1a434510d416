#!/usr/bin/env bash
# Every benchmark in one go: installs what they need (tools/setup.sh --bench), configures and
# builds the release build with the benchmarks (SCHOOLDAY_BENCH_BUILD, /tmp/build-bench unless
# set), runs each Google Benchmark program, then the whole-process measurements (start-up, the
# automatic playthrough) and the Godot peer, and prints every FIGURE line together at the end,
# with the machine's core count. Logs go to $BUILD_DIR/bench-logs/.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$REPO_DIR"
tools/setup.sh --bench
cmake -S "$REPO_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCHOOLDAY_BENCH=ON > /dev/null || exit 1
cmake --build "$BUILD_DIR" -j"${BENCH_JOBS:-4}" || exit 1

logs="$BUILD_DIR/bench-logs"
mkdir -p "$logs"
rm -f "$logs"/*.log
run() {  # run NAME COMMAND...: output shown and kept
  echo "==== $1"
  "${@:2}" 2>&1 | tee "$logs/$1.log"
}
for program in CoreBench SettingsStoreBench PhysicsBench NavigationBench AnimatorBench MainSceneFrameBench \
               ScalingBench LoadBench RenderBench; do
  [ -x "$BUILD_DIR/bench/$program" ] && run "$program" "$BUILD_DIR/bench/$program" --benchmark_color=false
done
run startup "$BENCH_DIR/startup.sh"
run autoplay "$BENCH_DIR/autoplay.sh"
run peer "$BENCH_DIR/run_peer.sh"

echo "==== figures ($(nproc) cores, $(date -u +%Y-%m-%dT%H:%MZ))"
# The engine-service programs report through Google Benchmark's table alone: their rows first.
for program in PhysicsBench NavigationBench AnimatorBench RenderBench; do
  [ -f "$logs/$program.log" ] && grep -E '^BM_' "$logs/$program.log" | sed "s/^/$program: /"
done
cat "$logs"/*.log | sed 's/\x1b\[[0-9;]*m//g' | grep -E '^FIGURE' || echo "(no figures)"
