#!/usr/bin/env bash
# Builds the game and plays it: in a window when there is a display, otherwise headless (the automatic
# playthrough of all ten levels).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target schoolday
# With no display and nothing else asked for, the automatic playthrough plays every level and prints its table.
if [[ $# -eq 0 && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec build/release/app/schoolday --headless --autoplay all
fi
exec build/release/app/schoolday "$@"
