#!/usr/bin/env bash
# A door swinging, as pictures: level one opens with the girl in her room facing its door; the console
# pushes the joystick so that she walks into the door's volume, holds the camera in the hall looking
# back at the door, and takes a picture every tenth of a second while the leaf swings open, she is
# walked through and it swings shut. Five of them go to docs/screenshots/door-swing-1..5.png
# (shut, half open, open with her in the doorway, half shut, shut).
# Usage: tools/door-swing-shots.sh [path/to/schoolday]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${1:-$root/build/debug/app/schoolday}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "step 10"
  echo "set PopUps Canvas enabled 0"  # the level's pop-ups would cover the door
  echo "joystick 0 1"
  for i in $(seq -w 0 55); do
    echo "step 6"
    # the camera's own script follows the girl during the steps: put it back before each picture
    echo "set /LevelManager/PlayerCamera Transform position -3.3 6.0 2.6"
    echo "set /LevelManager/PlayerCamera Transform rotation 16.4 -31.6 0"
    echo "get /World/House/Doors/GirlRoomDoor/Leaf Transform rotation"
    echo "screenshot $work/s$i.png 960x540"
  done
  echo quit
} | SDL_AUDIODRIVER=dummy "$game" --headless --console --level 1 --size 960x540 --data-dir "$work/data" 2>/dev/null |
  grep -E '^[-0-9.]+ [-0-9.]+ [-0-9.]+$' | nl -v0 -w2 -s': leaf at ' | sed 's/$/ degrees/' > "$work/leaf.txt"
mkdir -p "$root/docs/screenshots"
n=1
for i in 03 08 14 47 53; do
  cp "$work/s$i.png" "$root/docs/screenshots/door-swing-$n.png"
  echo "door-swing-$n.png: picture $i, $(sed -n "$((10#$i + 1))p" "$work/leaf.txt" | cut -d: -f2-)"
  n=$((n + 1))
done
