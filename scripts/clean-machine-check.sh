#!/usr/bin/env bash
# Proves the README's set-up commands on a clean Debian 12, as a new user meets them:
#   1. a fresh minimal root (mmdebstrap, the machine's own apt sources) gets a clone of the
#      commit under test and runs `scripts/test.sh` in it (release preset, with the Windows
#      cross build and its Wine run), then `scripts/package.sh` and `scripts/run.sh --smoke`;
#   2. a second fresh root, which never built anything, installs that package with
#      `apt-get install --no-install-recommends ./kvex-zr-ms-scope_*.deb` and starts both
#      programs: the station offscreen against the simulated pair, and `kvex identify`.
#
#   scripts/clean-machine-check.sh              both stages, on HEAD
#   scripts/clean-machine-check.sh --deb FILE   stage 2 only, with a package built elsewhere
#
# Needs root (chroot and mounts). The base root is made once by mmdebstrap alone and kept
# as a tarball in $KVEX_CLEAN_ROOT_CACHE (default /var/cache/kvex-clean-root); it holds no
# package of the project's, so it cannot hide a missing install step. Downloaded .deb files
# are kept there too: a download saved is not a package installed.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
cache="${KVEX_CLEAN_ROOT_CACHE:-/var/cache/kvex-clean-root}"
base="$cache/bookworm-apt.tar"
max_age_days=30
smoke_seconds=5

deb_only=""
if [ "${1:-}" = "--deb" ]; then
    deb_only="$(realpath "${2:?--deb needs a file}")"
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--deb FILE]" >&2
    exit 2
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "clean-machine check: needs root for chroot and mounts (run it with sudo)" >&2
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kvex-clean-XXXXXX")"
mounted=()

unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[$i]}" 2>/dev/null || true
    done
    mounted=()
}
cleanup() {
    local code=$?
    unmount_all
    # Only remove the scratch tree once nothing of the host is mounted inside it.
    if ! grep -q " $work/" /proc/mounts; then
        rm -rf "$work"
    else
        echo "clean-machine check: $work still has mounts, left in place" >&2
    fi
    exit "$code"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step_started=0
step() {
    local now
    now=$(date +%s)
    if [ "$step_started" -ne 0 ]; then
        echo "== took $((now - step_started)) s"
    fi
    step_started=$now
    echo "== $*"
}

# ---- the base root ---------------------------------------------------------------------------
ensure_mmdebstrap() {
    command -v mmdebstrap >/dev/null && return
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
}

make_base() {
    if [ -f "$base" ] && [ -z "$(find "$base" -mtime +"$max_age_days")" ]; then
        return
    fi
    ensure_mmdebstrap
    mkdir -p "$cache"
    # The machine's own sources, and its Acquire settings (proxies, validity of snapshots).
    local sources=() opts=() f
    [ -s /etc/apt/sources.list ] && sources+=(/etc/apt/sources.list)
    for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sources+=("$f")
    done
    for f in /etc/apt/apt.conf.d/*; do
        [ -f "$f" ] && grep -q '^[[:space:]]*Acquire' "$f" && opts+=("--aptopt=$f")
    done
    if [ ${#sources[@]} -eq 0 ]; then
        echo "clean-machine check: this machine has no apt sources to build a root from" >&2
        exit 1
    fi
    mmdebstrap --quiet --variant=apt "${opts[@]}" bookworm "$base.part" "${sources[@]}"
    mv "$base.part" "$base"
}

# A root unpacked from the base, with the kernel's file systems a machine has.
new_root() {
    local root="$1"
    mkdir -p "$root"
    tar -xf "$base" -C "$root" --numeric-owner
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
    # A throw-away root need not survive a power cut: dpkg skips its fsyncs.
    echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/clean-check-unsafe-io"
    mount -t proc proc "$root/proc"
    mounted+=("$root/proc")
    mount --bind /dev "$root/dev"
    mounted+=("$root/dev")
    mount --bind /dev/pts "$root/dev/pts"
    mounted+=("$root/dev/pts")
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mounted+=("$root/dev/shm")
    mount --bind -o ro /sys "$root/sys" 2>/dev/null && mounted+=("$root/sys")
    mkdir -p "$cache/archives/partial" "$root/var/cache/apt/archives"
    mount --bind "$cache/archives" "$root/var/cache/apt/archives"
    mounted+=("$root/var/cache/apt/archives")
}

# Runs a command in a root as a new login would: a plain environment, nothing of ours.
in_root() {
    local root="$1"
    shift
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/bash -c "$*"
}

step "base root"
make_base

# ---- stage 1: the README's commands on a fresh clone -----------------------------------------
if [ -z "$deb_only" ]; then
    commit="$(git -C "$repo" rev-parse HEAD)"
    if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
        echo "clean-machine check: uncommitted changes are not part of the check" >&2
    fi
    step "stage 1: fresh root, clone of $commit"
    root1="$work/build-root"
    new_root "$root1"
    git clone --quiet --no-hardlinks "$repo" "$root1/root/kvex"
    git -C "$root1/root/kvex" checkout --quiet --detach "$commit"

    # The release preset, so that the package and the smoke run that follow reuse this
    # build instead of compiling the programs a second time; the Windows part as well.
    step "stage 1: PRESET=release KVEX_WINDOWS=1 scripts/test.sh"
    in_root "$root1" "cd /root/kvex && PRESET=release KVEX_WINDOWS=1 scripts/test.sh"

    step "stage 1: scripts/package.sh"
    in_root "$root1" "cd /root/kvex && scripts/package.sh"
    debs=("$root1"/root/kvex/build/release/kvex-zr-ms-scope_*.deb)
    [ -f "${debs[0]}" ] || {
        echo "clean-machine check: scripts/package.sh made no package" >&2
        exit 1
    }
    cp "${debs[0]}" "$work/"
    deb="$work/$(basename "${debs[0]}")"

    step "stage 1: scripts/run.sh --smoke $smoke_seconds"
    in_root "$root1" "cd /root/kvex && scripts/run.sh --smoke $smoke_seconds"
    unmount_all
    rm -rf "$root1"
else
    deb="$deb_only"
fi

# ---- stage 2: the package on a machine that never built anything -------------------------------
step "stage 2: fresh root, apt-get install ./$(basename "$deb")"
root2="$work/install-root"
new_root "$root2"
cp "$deb" "$root2/root/"
in_root "$root2" "cd /root && export DEBIAN_FRONTEND=noninteractive && apt-get update -qq &&
    apt-get install -y -qq --no-install-recommends ./$(basename "$deb") >/dev/null"

step "stage 2: the installed station, offscreen against the simulated pair"
# The installed station keeps its settings under the user's configuration folder.
in_root "$root2" "mkdir -p /root/.config/kvex-zr-ms-scope &&
    printf '[PORTS]\r\nCOM1 = simulator\r\n\r\n' >/root/.config/kvex-zr-ms-scope/ZR-MS-Scope.ini"
# A login session has its own runtime folder; the offscreen platform cannot raise a
# window and says so, which is not the station's fault.
in_root "$root2" "cd /root && mkdir -m 700 -p /run/user/0 && export XDG_RUNTIME_DIR=/run/user/0 &&
    { QT_QPA_PLATFORM=offscreen kvex-zr-ms-scope 2>/root/station.err & }
    pid=\$!
    sleep $smoke_seconds
    kill -0 \$pid || { echo 'the station ended by itself' >&2; cat /root/station.err >&2; exit 1; }
    kill -TERM \$pid
    code=0; wait \$pid || code=\$?
    if [ \$code -ne 0 ]; then echo \"the station exited \$code when closed\" >&2; cat /root/station.err >&2; exit 1; fi
    if grep -v -x 'This plugin does not support raise()' /root/station.err | grep -q .; then echo 'the station wrote to standard error:' >&2; cat /root/station.err >&2; exit 1; fi
    echo 'station: ran and closed cleanly'"

step "stage 2: kvex --port simulator identify"
in_root "$root2" "out=\$(kvex --port simulator identify) || { echo \"kvex identify exited \$?\" >&2; exit 1; }
    echo \"\$out\"
    grep -q '^MASTER: ' <<<\"\$out\" && grep -q '^SLAVE: ' <<<\"\$out\" ||
        { echo 'kvex identify did not name both sensors' >&2; exit 1; }"

step "done"
echo "clean-machine check passed"
