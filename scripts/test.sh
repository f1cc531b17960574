#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/test.sh             debug build, then the Windows cross build and its Wine run
#   PRESET=asan-ubsan scripts/test.sh
#   KVEX_WINDOWS=0 scripts/test.sh    without the Windows build (1: always, even with
#                                     another preset)
set -euo pipefail
cd "$(dirname "$0")/.."

PRESET="${PRESET:-debug}"
# Where the machine has a compiler cache, any clone of the project finds what another
# clone compiled: paths count from the clone, and the build folder is not in the key
# (the debug information then names the folder that compiled first).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
scripts/install-deps.sh

scripts/check_layers.py
scripts/check_format.sh

cmake --preset "$PRESET" -DKVEX_WERROR=ON >/dev/null
cmake --build --preset "$PRESET" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_container_overflow=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}"
ctest --preset "$PRESET" -j "$(nproc)"

# kvex.exe: every layer without Qt cross-built with MinGW-w64 (warnings are errors), then
# run under Wine against kvex-sensor-sim on a pseudo-terminal mapped to COM5.
windows="${KVEX_WINDOWS:-auto}"
if [ "$windows" = auto ]; then
    windows=0
    if [ "$PRESET" = debug ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null &&
        { command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; }; then
        windows=1
    fi
fi
if [ "$windows" = 1 ]; then
    start=$(date +%s)
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j "$(nproc)"
    echo "== windows cross build: $(($(date +%s) - start)) s"
    scripts/wine-check.sh build/windows/src/cli/kvex.exe "build/$PRESET/sensor/kvex-sensor-sim"
fi
