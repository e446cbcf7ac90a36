#!/usr/bin/env bash
# Installs what is missing, builds Loomcut into build/ and starts it. Arguments go to loomcut
# (files to add, as if dropped on the window); --demo first makes sample clips, a LUT and a watermark.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

loomcut_install_deps
loomcut_configure_build "$loomcut_root/build" loomcut loomcut-cli

args=("$@")
if [[ "${1:-}" == "--demo" ]]; then
    demo_dir="$(mktemp -d -t loomcut-demo.XXXXXX)"
    "$loomcut_root/scripts/make-demo.sh" "$demo_dir"
    args=("$demo_dir"/*)
fi

exec "$loomcut_root/build/src/loomcut" "${args[@]}"
