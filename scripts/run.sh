#!/usr/bin/env bash
# Installs what is missing, builds the station and the kvex tool, and starts the
# station. Without a settings file of its own the demo directory points port 1 at the
# simulated sensor pair, so the station never touches a user's own settings.
#   scripts/run.sh                    the station in a window
#   scripts/run.sh --smoke SECONDS    offscreen for SECONDS, then closed; fails unless it
#                                     ran that long, closed with exit 0 and printed no error
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=""
if [ "${1:-}" = "--smoke" ]; then
    smoke="${2:-}"
    if ! [[ "$smoke" =~ ^[1-9][0-9]*$ ]]; then
        echo "usage: $0 [--smoke SECONDS]   (SECONDS a whole number from 1)" >&2
        exit 2
    fi
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--smoke SECONDS]" >&2
    exit 2
fi

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target programs

if [ -z "$smoke" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
    [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: set DISPLAY (or run under Xvfb) to see the station's window." >&2
    exit 1
fi

demo="$PWD/demo"
mkdir -p "$demo"
cp -f build/release/src/app/kvex-zr-ms-scope "$demo/"
cp -f resources/*.uir resources/*.bmp "$demo/" 2>/dev/null || true
if [ ! -f "$demo/ZR-MS-Scope.ini" ]; then
    printf '[PORTS]\r\nCOM1 = simulator\r\n\r\n' >"$demo/ZR-MS-Scope.ini"
fi
if [ -z "$smoke" ]; then
    exec "$demo/kvex-zr-ms-scope"
fi

# Smoke run: what a user would see go wrong at start, without a screen.
err="$(mktemp)"
runtime="$(mktemp -d)"
trap 'rm -rf "$err" "$runtime"' EXIT
# A login session has its own runtime folder; a bare shell (a container, CI) may not.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$runtime}"
QT_QPA_PLATFORM=offscreen "$demo/kvex-zr-ms-scope" 2>"$err" &
pid=$!
for ((i = 0; i < smoke * 10; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
        code=0
        wait "$pid" || code=$?
        echo "smoke: the station ended by itself after $((i / 10)) s with exit $code" >&2
        cat "$err" >&2
        exit 1
    fi
    sleep 0.1
done
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
if [ "$code" -ne 0 ]; then
    echo "smoke: the station exited $code when closed" >&2
    cat "$err" >&2
    exit 1
fi
# The offscreen platform cannot raise a window and says so; that is not the station's.
if grep -v -x "This plugin does not support raise()" "$err" | grep -q .; then
    echo "smoke: the station wrote to standard error:" >&2
    cat "$err" >&2
    exit 1
fi
echo "smoke: the station ran ${smoke} s against the simulated pair and closed cleanly"
