#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite headless, then the fuzzer and the
# benchmarks' smoke run, whatever the suite gave. Ends with one line "N passed, N failed" (the failures named
# above it) and exits non-zero on any failure. Extra arguments go to ctest (for example -R Cube).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

loomcut_install_deps test
build_dir="$loomcut_root/build"
LOOMCUT_WITH_TESTS=1 loomcut_configure_build "$build_dir"

jobs="${LOOMCUT_TEST_JOBS:-$(nproc)}"
log="$build_dir/Testing/test-sh.log"
mkdir -p "$(dirname "$log")"
failures=()
steps_passed=0

# Widget and OpenGL tests need a display: one Xvfb for the whole run; the rest use the offscreen platform.
ctest_status=0
xvfb-run -a -s '-screen 0 1920x1080x24' \
    ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j "$jobs" "$@" 2>&1 | tee "$log" ||
    ctest_status=$?
# ctest's own summary: "97% tests passed, 2 tests failed out of 373", then the failed and skipped tests.
total="$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)"
failed="$(sed -n 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -1)"
mapfile -t failed_names < <(sed -n '/^The following tests FAILED:/,/^[^[:space:]]/ s/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log")
skipped="$(sed -n '/^The following tests did not run:/,/^[^[:space:]]/ p' "$log" | grep -c ' - ' || true)"
if [[ -z "$total" ]]; then
    # No summary: ctest itself failed (no tests found, or it was killed).
    failures+=("ctest (no summary; status $ctest_status)")
    total=0 failed=0
elif [[ "$ctest_status" != 0 && "$failed" == 0 ]]; then
    failures+=("ctest (status $ctest_status)")
fi
failures+=("${failed_names[@]}")

if [[ -x "$build_dir/tests/fuzz/fuzz_cube_lut" ]]; then
    echo "Fuzzing the .cube parser for a short while"
    if "$loomcut_root/scripts/fuzz.sh" "$build_dir" 30; then
        steps_passed=$((steps_passed + 1))
    else
        failures+=("fuzzing the .cube parser")
    fi
fi

# The benchmarks are not pass/fail, but they must still build and run: one short pass over the grading ones.
if [[ -x "$build_dir/bench/bench_grading" ]]; then
    echo "Running the grading benchmarks once (smoke run)"
    if "$build_dir/bench/bench_grading" --benchmark_min_time=0.01 \
        --benchmark_filter='BM_LoadCube65|BM_GradeFrame/1/' >/dev/null; then
        steps_passed=$((steps_passed + 1))
    else
        failures+=("benchmark smoke run")
    fi
fi

passed=$((total - failed - skipped + steps_passed))
failed_count=${#failures[@]}
if ((failed_count > 0)); then
    echo "Failed:"
    printf '  %s\n' "${failures[@]}"
fi
summary="$passed passed, $failed_count failed"
((skipped > 0)) && summary+=", $skipped skipped"
echo "Tests: $summary"
((failed_count == 0))
