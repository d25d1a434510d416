# Shared by the benchmark scripts: where the release build is and how figures are printed.
# Sourced, not run.
BENCH_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO_DIR="$(cd "$BENCH_DIR/.." && pwd)"
BUILD_DIR="${SCHOOLDAY_BENCH_BUILD:-/tmp/build-bench}"
SCHOOLDAY="$BUILD_DIR/app/schoolday"

now_ns() { date +%s%N; }

# figure NAME VALUE UNIT [GOAL MET]: one summary line in the programs' own form.
figure() {
  if [ $# -ge 5 ]; then
    printf 'FIGURE %s = %s %s (goal %s: %s)\n' "$1" "$2" "$3" "$4" "$5"
  else
    printf 'FIGURE %s = %s %s\n' "$1" "$2" "$3"
  fi
}

# met VALUE OP LIMIT -> "met" or "MISSED" (OP is <= or >=).
met() {
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN { ok = (op == "<=") ? (v <= l) : (v >= l); print ok ? "met" : "MISSED" }'
}

# The value of "Maximum resident set size (kbytes)" in a /usr/bin/time -v report, in MB.
peak_mb() { awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$1"; }
