#!/usr/bin/env bash
# Installs what is missing, builds the station and the kvex tool, and starts the
# station. Without a settings file of its own the demo directory points port 1 at the
# simulated sensor pair, so the station never touches a user's own settings.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kvex-zr-ms-scope kvex

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: set DISPLAY (or run under Xvfb) to see the station's window." >&2
  exit 1
fi

demo="$PWD/demo"
mkdir -p "$demo"
cp -f build/release/src/app/kvex-zr-ms-scope "$demo/"
cp -f resources/*.uir resources/*.bmp "$demo/" 2>/dev/null || true
if [ ! -f "$demo/ZR-MS-Scope.ini" ]; then
  printf '[PORTS]\r\nCOM1 = simulator\r\n\r\n' > "$demo/ZR-MS-Scope.ini"
fi
exec "$demo/kvex-zr-ms-scope"
