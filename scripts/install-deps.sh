#!/usr/bin/env bash
# Brings a Debian 12 machine to a working build. Safe to run again: it installs
# only what is missing.
set -euo pipefail

packages=(
  cmake g++ make clang clang-format python3
  qt6-base-dev qt6-serialport-dev libqt6opengl6-dev libxkbcommon-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev
  libpaho-mqttpp-dev libpaho-mqtt-dev libssl-dev mosquitto mosquitto-clients openssl libpng-dev
  ser2net
  fonts-dejavu-core poppler-utils
  dpkg-dev file lintian desktop-file-utils
  g++-mingw-w64-x86-64-posix wine64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another installer may hold the package lock for a while: wait for it, a few times.
for try in 1 2 3 4 5 6; do
    if $SUDO apt-get update -qq && \
        $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
        exit 0
    fi
    [ "$try" -lt 6 ] && { echo "apt-get failed (a lock?), trying again in 20 s" >&2; sleep 20; }
done
exit 1
