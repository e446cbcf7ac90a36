#!/usr/bin/env bash
# Installs what scripts/packages.txt lists and this machine lacks, and generates the de_DE.UTF-8 locale
# that the formatting tests run under. Sourced by run.sh and test.sh.
set -euo pipefail

loomcut_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

loomcut_missing_packages() {
    local pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$pkg"
        fi
    done <"$loomcut_root/scripts/packages.txt"
}

loomcut_as_root() {
    if [[ "$(id -u)" == 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        return 127
    fi
}

loomcut_install_deps() {
    local missing
    missing="$(loomcut_missing_packages | tr '\n' ' ')"
    local need_locale=0
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        need_locale=1
    fi
    if [[ -z "${missing// /}" && "$need_locale" == 0 ]]; then
        return 0
    fi
    if [[ "$(id -u)" != 0 ]] && ! command -v sudo >/dev/null 2>&1; then
        echo "Loomcut needs these Debian packages: $missing" >&2
        [[ "$need_locale" == 1 ]] && echo "and the de_DE.UTF-8 locale." >&2
        echo "This is not root and sudo is not available: install them as root and run again." >&2
        exit 1
    fi
    if [[ -n "${missing// /}" ]]; then
        echo "Installing Debian packages: $missing"
        loomcut_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
        # shellcheck disable=SC2086
        loomcut_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
    fi
    if [[ "$need_locale" == 1 ]]; then
        echo "Generating the de_DE.UTF-8 locale (used by the formatting tests)"
        loomcut_as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | loomcut_as_root tee -a /etc/locale.gen >/dev/null
        loomcut_as_root locale-gen
    fi
}

# Configures and builds into the given folder; further arguments name the targets (default: all).
loomcut_configure_build() {
    local build_dir="$1"
    shift
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    cmake -S "$loomcut_root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${LOOMCUT_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
    cmake --build "$build_dir" --parallel "${LOOMCUT_JOBS:-$(nproc)}" "${targets[@]}"
}
