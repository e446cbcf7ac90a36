#!/usr/bin/env bash
# Installs what scripts/packages.txt lists and this machine lacks; with "test", also what
# scripts/packages-test.txt lists and the de_DE.UTF-8 locale that the formatting tests run under.
# Sourced by run.sh, test.sh and bench.sh.
set -euo pipefail

loomcut_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The packages of the given lists (packages.txt, packages-test.txt) that are not installed.
loomcut_missing_packages() {
    local list pkg
    for list in "$@"; do
        while read -r pkg; do
            [[ -z "$pkg" || "$pkg" == \#* ]] && continue
            if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
                echo "$pkg"
            fi
        done <"$loomcut_root/scripts/$list"
    done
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

# loomcut_install_deps [test]: the program's packages, and with "test" the test and benchmark ones too.
loomcut_install_deps() {
    local lists=(packages.txt)
    local need_locale=0
    if [[ "${1:-}" == test ]]; then
        lists+=(packages-test.txt)
        if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
            need_locale=1
        fi
    fi
    local missing
    missing="$(loomcut_missing_packages "${lists[@]}" | tr '\n' ' ')"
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
# LOOMCUT_WITH_TESTS=1 configures the tests and benchmarks in; otherwise the folder keeps what it had
# (a new folder has them when their packages are installed).
loomcut_configure_build() {
    local build_dir="$1"
    shift
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    local options=()
    if [[ "${LOOMCUT_WITH_TESTS:-0}" == 1 ]]; then
        options+=(-DLOOMCUT_BUILD_TESTS=ON -DLOOMCUT_BUILD_BENCH=ON)
    fi
    cmake -S "$loomcut_root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${LOOMCUT_BUILD_TYPE:-RelWithDebInfo}" \
        "${options[@]}" >/dev/null
    cmake --build "$build_dir" --parallel "${LOOMCUT_JOBS:-$(nproc)}" "${targets[@]}"
}
