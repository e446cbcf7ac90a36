#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite headless.
# Exits non-zero on any failure. Extra arguments go to ctest (for example -R Cube).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

loomcut_install_deps
build_dir="$loomcut_root/build"
loomcut_configure_build "$build_dir"

jobs="${LOOMCUT_TEST_JOBS:-$(nproc)}"
# Widget and OpenGL tests need a display: one Xvfb for the whole run; the rest use the offscreen platform.
xvfb-run -a -s '-screen 0 1920x1080x24' \
    ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j "$jobs" "$@"

if [[ -x "$build_dir/tests/fuzz/fuzz_cube_lut" ]]; then
    echo "Fuzzing the .cube parser for a short while"
    "$loomcut_root/scripts/fuzz.sh" "$build_dir" 30
fi
