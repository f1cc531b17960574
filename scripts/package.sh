#!/usr/bin/env bash
# Installs what is missing, builds the release programs and their Debian package, and
# prints the package's path.
#   scripts/package.sh
#   sudo apt install ./build/release/kvex-zr-ms-scope_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
# Only what the package holds; `--target package` would build every test as well.
cmake --build --preset release -j "$(nproc)" --target programs
rm -f build/release/kvex-zr-ms-scope_*.deb
(cd build/release && cpack -G DEB >/dev/null)
ls -1 "$PWD"/build/release/kvex-zr-ms-scope_*.deb
