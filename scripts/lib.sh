# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts: install what is missing, then configure and build.
# shellcheck shell=bash
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QUORVEL_BUILD:-$ROOT/build}

install_packages() {
    local wanted missing=()
    mapfile -t wanted < <(grep -v '^\s*#' "$ROOT/scripts/packages.txt" | sed '/^\s*$/d' | sort -u)
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get as root, quiet unless it fails; while another apt-get holds the package manager's
# lock (a fresh machine's unattended upgrades, say) it waits, up to 20 minutes, rather than
# failing at once.
apt_get() {
    local sudo="" out waited=0
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    while ! out=$($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@" 2>&1); do
        if ! grep -qiE "could not get lock|unable to lock|unable to acquire" <<<"$out" || [ "$waited" -ge 1200 ]; then
            printf '%s\n' "$out" >&2
            return 1
        fi
        [ "$waited" -eq 0 ] && echo "Waiting for another installation to finish (the package manager is locked)..." >&2
        sleep 10
        waited=$((waited + 10))
    done
}

# The npm packages of the web page's tests (their browsers' drivers), from their lock file; npm
# comes with Node.js, or from Debian where it did not.
install_npm_packages() {
    if ! command -v npm >/dev/null; then
        apt_get install -y -qq --no-install-recommends npm
    fi
    (cd "$ROOT/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}

# Configures the build and builds the targets named (all of them where none is).
build() {
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUORVEL_DEBUG_INFO="${QUORVEL_DEBUG_INFO:-ON}" >/dev/null
    cmake --build "$BUILD" ${1:+--target "$@"}
}
