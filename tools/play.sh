#!/usr/bin/env bash
# Builds the game and plays it: in a window when there is a display, otherwise headless.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target schoolday
exec build/release/app/schoolday "$@"
