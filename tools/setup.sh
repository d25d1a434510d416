#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
# --bench also installs what the benchmarks compare against (Godot 3's headless runtime for
# bench/run_peer.sh); --fuzz the compiler and libFuzzer runtime of tools/fuzz.sh.
set -euo pipefail

bench=0
fuzz=0
for arg in "$@"; do
  case "$arg" in
    --bench) bench=1 ;;
    --fuzz) fuzz=1 ;;
    *) echo "setup: unknown option $arg (known: --bench, --fuzz)" >&2; exit 2 ;;
  esac
done

packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libbullet-dev librecast-dev libsqlite3-dev nlohmann-json3-dev libglm-dev
  libstb-dev fonts-dejavu-core libfmt-dev
  libegl-dev libgl-dev libegl1-mesa-dev mesa-common-dev libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev
  libdw-dev python3
  dpkg-dev appstream desktop-file-utils
)
[ "$bench" -eq 1 ] && packages+=(godot3-server)
[ "$fuzz" -eq 1 ] && packages+=(clang libclang-rt-14-dev python3)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
