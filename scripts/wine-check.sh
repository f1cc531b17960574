#!/usr/bin/env bash
# kvex.exe under Wine against the simulated sensor program: kvex-sensor-sim serves a
# pseudo-terminal that a throw-away Wine prefix maps to COM5 (dosdevices/com5).
#   scripts/wine-check.sh KVEX_EXE KVEX_SENSOR_SIM
# Runs ports (the registry's list), identify, get (to a file: the atomic replace), send --dry-run, record --samples 50
# --format csv, the refused --mqtt and the exit for a missing port; prints one line per
# check and "N passed, N failed" at the end.
set -euo pipefail

exe="$(realpath "${1:?kvex.exe}")"
sim="$(realpath "${2:?kvex-sensor-sim}")"
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"

work="$(mktemp -d "${TMPDIR:-/tmp}/kvex-wine-XXXXXX")"
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    WINEPREFIX="$work/prefix" "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko: a console program needs neither, and nothing may be downloaded.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# One server for the whole run: the registry's hardware keys live as long as it does.
mkdir -p "$WINEPREFIX"
"$wineserver" -p >/dev/null 2>&1
"$wine" wineboot --init >"$work/wineboot.log" 2>&1 || {
    cat "$work/wineboot.log" >&2
    exit 1
}

"$sim" --link "$work/ttyKVEX" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do [ -e "$work/ttyKVEX" ] && break; sleep 0.05; done
[ -e "$work/ttyKVEX" ] || { echo "kvex-sensor-sim made no terminal" >&2; exit 1; }
ln -sfn "$(readlink "$work/ttyKVEX")" "$WINEPREFIX/dosdevices/com5"

# The program in a folder of its own: its settings go beside it, as a portable install has.
mkdir -p "$work/bin"
cp "$exe" "$work/bin/kvex.exe"
cd "$work"

passed=0
failed=0
check() {  # check NAME CONDITION-COMMAND...
    local name="$1"
    shift
    if "$@"; then
        echo "wine: $name: ok"
        passed=$((passed + 1))
    else
        echo "wine: $name: FAILED" >&2
        sed 's/^/    /' "$work/out" "$work/err" >&2 || true
        failed=$((failed + 1))
    fi
}
kvex() {  # the exit status in $code, standard output and error in files
    code=0
    "$wine" "$work/bin/kvex.exe" "$@" >"$work/out" 2>"$work/err" || code=$?
    tr -d '\r' <"$work/out" >"$work/out.txt"
}

# The registry's port list, as a driver would fill it for the port.
"$wine" reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\KvexSim' /t REG_SZ /d COM5 /f \
    >/dev/null 2>&1
kvex ports
check "ports lists COM5 from the registry" \
    bash -c '[ '"$code"' -eq 0 ] && grep -q "^COM5	-	-	\\\\Device\\\\KvexSim	-$" "$0"' "$work/out.txt"

kvex --port COM5 identify
check "identify names both sensors" \
    bash -c '[ '"$code"' -eq 0 ] && grep -q "^MASTER: " "$0" && grep -q "^SLAVE: " "$0"' "$work/out.txt"

kvex --port COM5 get -o params.ini
check "get writes the parameter file" \
    bash -c '[ '"$code"' -eq 0 ] && grep -q "^\[" params.ini && [ -z "$(ls kvx*.tmp 2>/dev/null)" ]'

kvex --port COM5 send params.ini --to ram --dry-run
check "send --dry-run of what get read" bash -c '[ '"$code"' -eq 0 ]'

kvex --port COM5 record --samples 50 --format csv
cp "$work/out.txt" "$work/record.csv"
check "record --samples 50 --format csv" \
    bash -c '[ '"$code"' -eq 0 ] && [ "$(grep -c "^[0-9]" "$0")" -eq 50 ]' "$work/out.txt"

kvex --port COM5 record --samples 1 --mqtt
check "record --mqtt says this build has none, exit 2" \
    bash -c '[ '"$code"' -eq 2 ] && grep -q "built without MQTT" "$0"' "$work/err"

kvex --port COM7 identify
check "a missing port exits 5 and names it" \
    bash -c '[ '"$code"' -eq 5 ] && grep -q "COM7: no such port" "$0"' "$work/err"

[ -n "${KVEX_WINE_SHOW:-}" ] && head -4 "$work/params.ini" "$work/record.csv"
echo "wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
