#!/usr/bin/env bash
# Installs a build into a scratch folder and plays the installed game with the source and build trees out
# of reach: the content check and the automatic playthrough of every level, which then can only find what
# the install holds. It reuses a build already made (default build/debug).
# Usage: tools/install-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source_tree="$(pwd -P)"
build="$(cd "${1:-build/debug}" && pwd -P)"
[ -x "$build/app/schoolday" ] || { echo "install-check: no built game in $build" >&2; exit 1; }

stage="$(mktemp -d "${TMPDIR:-/tmp}/schoolday-install-XXXXXX")"
trap 'rm -rf "$stage"' EXIT
case "$stage/" in "$source_tree"/* | "$build"/*) echo "install-check: $stage is inside a tree it hides" >&2; exit 1 ;; esac
DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >"$stage/install.log"
game="$stage/root/usr/bin/schoolday"
for file in share/schoolday/build.json share/schoolday/sounds/click.wav share/icons/hicolor/256x256/apps/schoolday.png \
  share/applications/org.schoolday.SchoolDay.desktop share/metainfo/org.schoolday.SchoolDay.metainfo.xml \
  share/man/man6/schoolday.6 share/doc/schoolday/LICENSE; do
  [ -f "$stage/root/usr/$file" ] || { echo "install-check: the install lacks usr/$file" >&2; exit 1; }
done

# Stripped, with a link to its debug information.
if readelf -S --wide "$game" | grep -q '\.debug_info'; then
  echo "install-check: the installed game still carries its debug information" >&2
  exit 1
fi
readelf -S --wide "$game" | grep -q '\.gnu_debuglink' || { echo "install-check: no debug link" >&2; exit 1; }

# An empty, read-only folder over each tree in a mount namespace of this run's own (root here; elsewhere
# through a user namespace), so nothing of either can be read, whatever path the game tries.
hide=("$source_tree")
case "$build/" in "$source_tree"/*) ;; *) hide+=("$build") ;; esac
unshare_args=(--mount)
[ "$(id -u)" -eq 0 ] || unshare_args+=(--map-root-user)
mkdir -p "$stage/home"
env -u SCHOOLDAY_DATA -u XDG_DATA_HOME -u XDG_STATE_HOME HOME="$stage/home" SDL_AUDIODRIVER=dummy \
  unshare "${unshare_args[@]}" bash -s "$game" "${hide[@]}" <<'INSIDE'
set -euo pipefail
game="$1"
shift
for tree in "$@"; do mount -t tmpfs -o ro,size=4k hidden "$tree"; done
for tree in "$@"; do
  [ -z "$(ls -A "$tree")" ] || { echo "install-check: $tree is still visible" >&2; exit 1; }
done
echo "install-check: playing $game with $* hidden"
"$game" --version
"$game" --check-content
"$game" --headless --autoplay all
INSIDE
echo "install-check: the installed game plays on its own"
