#!/usr/bin/env bash
# Builds the game and its tests and runs the whole suite.
# Usage: tools/test.sh [debug|release|asan] [extra ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-debug}"
shift || true
tools/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" "$@"
