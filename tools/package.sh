#!/usr/bin/env bash
# Builds the game for release and makes its Debian package: build/package/schoolday_<version>_<arch>.deb
# (install it with `sudo apt install ./build/package/schoolday_*.deb`).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --workflow --preset package
ls build/package/schoolday_*.deb
