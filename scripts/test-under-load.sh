#!/usr/bin/env bash
# Runs the built suite as a busy two-core machine would, several times in a row, to find the tests whose
# verdict depends on the machine's speed: ctest pinned to two CPUs while a busy loop holds every other CPU.
#
#   scripts/test-under-load.sh [runs] [ctest arguments...]
#
# LOOMCUT_LOAD_CPUS (default 0,1; a comma list) are the CPUs the suite gets; LOOMCUT_TEST_JOBS (default:
# their number) is ctest's -j; LOOMCUT_BUILD_DIR (default build/) the build, made first by scripts/test.sh.
# Each run's log and ctest's timings go to <build>/Testing/load-N.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${LOOMCUT_BUILD_DIR:-$root/build}"
runs="${1:-5}"
shift || true
cpus="${LOOMCUT_LOAD_CPUS:-0,1}"
jobs="${LOOMCUT_TEST_JOBS:-$(taskset -c "$cpus" nproc)}"

loops=()
stop_loops() {
    ((${#loops[@]} > 0)) && kill "${loops[@]}" 2>/dev/null || true
}
trap stop_loops EXIT
for cpu in $(seq 0 $(($(nproc --all) - 1))); do
    if [[ ",$cpus," == *",$cpu,"* ]]; then
        continue
    fi
    # At the lowest priority: they fill every idle moment without slowing real work on those CPUs.
    nice -n 19 taskset -c "$cpu" sh -c 'while :; do :; done' &
    loops+=($!)
done
echo "Suite on CPUs $cpus with -j $jobs; busy loops on ${#loops[@]} other CPUs"

failed_runs=0
for run in $(seq 1 "$runs"); do
    out="$build_dir/Testing/load-$run"
    mkdir -p "$out"
    start=$(date +%s)
    status=0
    taskset -c "$cpus" xvfb-run -a -s '-screen 0 1920x1080x24' \
        ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j "$jobs" "$@" >"$out/ctest.log" 2>&1 ||
        status=$?
    cp "$build_dir/Testing/Temporary/LastTest.log" "$out/" 2>/dev/null || true
    echo "run $run: status $status in $(($(date +%s) - start)) s; $(grep -E 'tests passed|tests failed' "$out/ctest.log" | tail -1)"
    sed -n '/^The following tests FAILED:/,$ p' "$out/ctest.log"
    ((status == 0)) || failed_runs=$((failed_runs + 1))
done
echo "$failed_runs of $runs runs failed"
((failed_runs == 0))
