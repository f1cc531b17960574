#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/test.sh             debug build
#   PRESET=asan-ubsan scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

PRESET="${PRESET:-debug}"
scripts/install-deps.sh

scripts/check_layers.py
scripts/check_format.sh

cmake --preset "$PRESET" -DKVEX_WERROR=ON >/dev/null
cmake --build --preset "$PRESET" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_container_overflow=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}"
ctest --preset "$PRESET" -j "$(nproc)"
