#!/usr/bin/env bash
# Installs what is missing, builds the release tree and its Debian package, and prints
# the package's path.
#   scripts/package.sh
#   sudo apt install ./build/release/kvex-zr-ms-scope_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target package
ls -1 "$PWD"/build/release/kvex-zr-ms-scope_*.deb
