#!/usr/bin/env bash
# Fuzzes the .cube reader for a while: scripts/fuzz.sh [build_dir] [seconds]
# Uses <build_dir>/tests/fuzz/fuzz_cube_lut, building it with clang first when it is missing. The corpus grows
# in <build_dir>/tests/fuzz/corpus between runs; a crash leaves its input there as crash-* and fails the run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
seconds="${2:-30}"
fuzz_dir="$build_dir/tests/fuzz"
binary="$fuzz_dir/fuzz_cube_lut"

if [[ ! -x "$binary" ]]; then
    clangxx="$(command -v clang++ || command -v clang++-14 || true)"
    if [[ -z "$clangxx" ]]; then
        echo "clang++ is not installed: no fuzzing." >&2
        exit 0
    fi
    cmake -S "$root/tests/fuzz" -B "$fuzz_dir/clang" -G Ninja -DCMAKE_CXX_COMPILER="$clangxx" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$fuzz_dir/clang"
    cp "$fuzz_dir/clang/fuzz_cube_lut" "$binary"
fi

# Seeds: the small real LUT files and a few shapes they lack.
seeds="$fuzz_dir/seeds"
corpus="$fuzz_dir/corpus"
mkdir -p "$seeds" "$corpus"
find "$root/tests/data/luts" -type f -size -16k ! -name '*.md' -exec cp -f {} "$seeds/" \; 2>/dev/null || true
printf 'LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n' >"$seeds/two.cube"
printf '\xef\xbb\xbfLUT_1D_SIZE 2\r\nLUT_3D_SIZE 2\r\n0 0 0\r\n1 1 1\r\n0,0,0\r\n1 0 0\r\n0 1 0\r\n1 1 0\r\n0 0 1\r\n1 0 1\r\n0 1 1\r\n1 1 1 # x\r\n' >"$seeds/shaper-crlf.cube"
printf 'LUT_1D_SIZE 3\rDOMAIN_MAX 1 2 3\r0 0 0\r0.5 nan 0.5 0.5\r1e0 +1 1.\r' >"$seeds/one-d-cr.cube"

"$binary" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -dict="$root/tests/fuzz/cube.dict" -artifact_prefix="$corpus/" -print_final_stats=1 \
    "$corpus" "$seeds" 2>&1 | tail -n 12
exit "${PIPESTATUS[0]}"
