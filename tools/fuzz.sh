#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS each (default 20) on its seeds; fails when a
# target finds a crash, a hang (10 s on one input) or a sanitizer report. The inputs libFuzzer finds are kept
# in <build>/corpus/<target>/ and grow from run to run; a failing input is saved in <build>/artifacts/.
# Usage: tools/fuzz.sh [SECONDS] [TARGET...]
#        (targets: scene prefab animator timeline settings settings_schema console shapes content font)
# The build folder is build/fuzz, or $SCHOOLDAY_FUZZ_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scene prefab animator timeline settings settings_schema console shapes content font)
build="${SCHOOLDAY_FUZZ_BUILD_DIR:-build/fuzz}"

tools/setup.sh --fuzz
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz: needs clang and libFuzzer (Debian: clang libclang-rt-14-dev)" >&2
  exit 1
fi
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target schoolday_fuzzers
fuzz/gather-corpus.py "$build/seeds" >/dev/null
mkdir -p "$build/artifacts" "$build/logs"
# A timed libFuzzer run ends without the targets' exit handlers, which would remove their scratch folders:
# they are made inside the build folder instead, and removed here.
scratch="$build/scratch"
rm -rf "$scratch"
mkdir -p "$scratch"
export TMPDIR="$(cd "$scratch" && pwd)"
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  log="$build/logs/$t.log"
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "$build/seeds/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    echo "fuzz $t: ok, ${runs:-?} inputs in ${time:-?} s"
  else
    echo "fuzz $t: FAILED (log: $log)"
    grep -E "ERROR|fuzz check failed|runtime error|SUMMARY|Test unit written" "$log" | head -20 || true
    failed+=("$t")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: failed: ${failed[*]}" >&2; exit 1; }
