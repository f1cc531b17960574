#!/usr/bin/env bash
# Builds the Debian package from a build tree, checks it with lintian and its desktop
# entry with desktop-file-validate (errors fail), unpacks it into a scratch root, checks
# what it holds, and starts the unpacked station offscreen against the simulated pair.
#   package_test.sh <build dir> <program>...
set -euo pipefail

src="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
shift
programs=("$@")
work="$(mktemp -d "${TMPDIR:-/tmp}/kvex-package-XXXXXX")"
station_pid=""
cleanup() {
    if [ -n "$station_pid" ]; then kill "$station_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# ---- build and unpack ------------------------------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
deb="${debs[0]}"
root="$work/root"
dpkg-deb -x "$deb" "$root"

# ---- what it holds ---------------------------------------------------------------------------
expected=(
    usr/share/applications/kvex-zr-ms-scope.desktop
    usr/share/doc/kvex-zr-ms-scope/copyright
    usr/share/doc/kvex-zr-ms-scope/changelog.Debian.gz
    usr/share/doc/kvex-zr-ms-scope/README.md
    usr/share/icons/hicolor/128x128/apps/kvex-zr-ms-scope.png
    usr/share/icons/hicolor/48x48/apps/kvex-zr-ms-scope.png
    usr/share/kvex-zr-ms-scope/K-VEX-ZR-MS-ScopeV314-TSD.uir
    usr/share/kvex-zr-ms-scope/logo_kel.bmp
    usr/share/kvex-zr-ms-scope/logo_ora.bmp
    usr/share/kvex-zr-ms-scope/logo_vantra.bmp
)
# the documents the README links to
for f in "$src"/docs/*.md "$src"/docs/*.png; do
    expected+=("usr/share/doc/kvex-zr-ms-scope/docs/$(basename "$f")")
done
# every program comes with its man page, the command-line tool with its bash completion
for p in "${programs[@]}"; do expected+=("usr/bin/$p" "usr/share/man/man1/$p.1.gz"); done
if [[ " ${programs[*]} " == *" kvex "* ]]; then
    expected+=(usr/share/bash-completion/completions/kvex)
fi
want="$(printf '%s\n' "${expected[@]}" | sort)"
have="$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)"
if [ "$want" != "$have" ]; then
    diff <(echo "$want") <(echo "$have") >&2 || true
    fail "file list differs (< expected, > packaged)"
fi
for p in "${programs[@]}"; do
    [ -x "$root/usr/bin/$p" ] || fail "usr/bin/$p is not executable"
done

depends="$(dpkg-deb -f "$deb" Depends)"
# Without a platform plugin (an install without recommended packages) the station cannot
# start at all.
for lib in libqt6serialport6 libqt6widgets6 libc6 qt6-qpa-plugins; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
suggests="$(dpkg-deb -f "$deb" Suggests)"
[ "$suggests" = "onboard, mosquitto-clients" ] || fail "Suggests is '$suggests'"
[ "$(dpkg-deb -f "$deb" Package)" = "kvex-zr-ms-scope" ] || fail "package name"
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
grep -Eq '^[^<>]+ <[^@<>]+@[^@<>]+\.[a-z]+>$' <<<"$maintainer" || fail "Maintainer '$maintainer'"
grep -q localhost <<<"$maintainer" && fail "Maintainer at localhost: $maintainer"
# The changelog's newest entry is this package's version.
version="$(dpkg-deb -f "$deb" Version)"
zcat "$root/usr/share/doc/kvex-zr-ms-scope/changelog.Debian.gz" | head -1 |
    grep -q "^kvex-zr-ms-scope ($version) " || fail "changelog does not start with $version"

# ---- what Debian's tools say -------------------------------------------------------------------
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log" >&2
    fail "lintian reports errors"
fi
cat "$work/lintian.log"
dpkg-deb -e "$deb" "$work/control"
[ -x "$work/control/postinst" ] || fail "no executable postinst"
grep -q "adduser <user> dialout" "$work/control/postinst" || fail "postinst lacks the dialout note"
# The post-install note is shown on configure and nothing else happens.
note="$(sh "$work/control/postinst" configure)"
grep -q dialout <<<"$note" || fail "postinst configure says nothing about dialout"

desktop="$root/usr/share/applications/kvex-zr-ms-scope.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate reports errors"
grep -qx "Exec=kvex-zr-ms-scope" "$desktop" || fail "desktop entry does not start the station"
grep -qx "Icon=kvex-zr-ms-scope" "$desktop" || fail "desktop entry names another icon"
for p in "${programs[@]}"; do
    gzip -t "$root/usr/share/man/man1/$p.1.gz" || fail "man page of $p is not gzip"
done
if [[ " ${programs[*]} " == *" kvex "* ]]; then
    bash -c "source '$root/usr/share/bash-completion/completions/kvex' && complete -p kvex" \
        >/dev/null || fail "the bash completion of kvex does not load"
fi

# ---- the unpacked station ----------------------------------------------------------------------
# It must find its layout in its own share/ folder: run it from an empty folder, with the
# settings beside it pointing port 1 at the simulated pair.
home="$work/home"
mkdir -p "$home" "$work/cwd"
printf '[PORTS]\r\nCOM1 = simulator\r\n\r\n' >"$root/usr/bin/ZR-MS-Scope.ini"

# Starts the unpacked station; echoes its exit code, or "running" after `secs` seconds.
run_station() {
    local secs="$1"
    # A sanitizer build must not turn the exit code into a leak report: leaks are the
    # business of the other tests.
    (cd "$work/cwd" && HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
        exec "$root/usr/bin/kvex-zr-ms-scope") >"$work/station.log" 2>&1 &
    station_pid=$!
    local i
    for ((i = 0; i < secs * 10; i++)); do
        if ! kill -0 "$station_pid" 2>/dev/null; then
            local code=0
            wait "$station_pid" || code=$?
            station_pid=""
            echo "$code"
            return
        fi
        sleep 0.1
    done
    kill "$station_pid"
    wait "$station_pid" 2>/dev/null || true
    station_pid=""
    echo running
}

result="$(run_station 4)"
if [ "$result" != running ]; then
    cat "$work/station.log" >&2
    fail "the unpacked station ended with $result instead of running"
fi
# And it was that folder: without the layout there the station cannot start (exit -1).
mv "$root/usr/share/kvex-zr-ms-scope/K-VEX-ZR-MS-ScopeV314-TSD.uir" "$work/"
result="$(run_station 20)"
[ "$result" = 255 ] || fail "without its layout the unpacked station gave '$result', not 255"

echo "package ok: $(basename "$deb")"
