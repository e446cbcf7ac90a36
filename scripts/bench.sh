#!/usr/bin/env bash
# Builds the benchmarks in Release (into build-bench/) and prints the LUT loading and grading figures with
# their targets. Extra arguments go to the benchmark binary (for example --benchmark_filter=Load).
#
#   ./scripts/bench.sh export [runs] [codecs]   the export speed figures instead (bench/export_speed.sh):
#                                                loomcut-cli with the baked cube and the reference chain
#                                                against a plain encode; LOOMCUT_BENCH_CPUS=0,1 pins them
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

loomcut_install_deps test
build_dir="$loomcut_root/build-bench"
if [[ "${1:-}" == export ]]; then
    LOOMCUT_BUILD_TYPE=Release LOOMCUT_WITH_TESTS=1 loomcut_configure_build "$build_dir" loomcut-cli
    exec "$loomcut_root/bench/export_speed.sh" "$build_dir/src/cli/loomcut-cli" "${@:2}"
fi
LOOMCUT_BUILD_TYPE=Release LOOMCUT_WITH_TESTS=1 loomcut_configure_build "$build_dir" bench_grading

repetitions="${LOOMCUT_BENCH_REPETITIONS:-7}"
csv="$(mktemp -t loomcut-bench.XXXXXX)"
trap 'rm -f "$csv"' EXIT

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
"$build_dir/bench/bench_grading" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv "$@" 2>/dev/null >"$csv"

# One row per benchmark: median over the repetitions, its spread, and the target it is held to.
awk -F, '
    function target(name) {
        if (name ~ /^BM_LoadCube65/) return "< 20 ms"
        if (name ~ /^BM_GradeFrame\/1\//) return "< 10 ms"
        if (name ~ /^BM_GradeFrame\/8\//) return "< 3 ms"
        if (name ~ /^BM_RenderStill/) return "< 16.7 ms (60 fps)"
        if (name ~ /^BM_Reference/) return "(yardstick)"
        return ""
    }
    NR == 1 { next }
    $9 ~ /true/ {
        name = $1; gsub(/"/, "", name); msg = $10; gsub(/"/, "", msg)
        if (!(name in skipped)) { skipped[name] = msg; skippedOrder[++m] = name }
        next
    }
    {
        name = $1; gsub(/"/, "", name); label = $8; gsub(/"/, "", label)
        base = name; sub(/_(mean|median|stddev|cv)$/, "", base)
        if (name ~ /_mean$/) { mean[base] = $3 }
        if (name ~ /_stddev$/) { stddev[base] = $3 }
        if (name ~ /_median$/) { median[base] = $3; unit[base] = $5; what[base] = label; order[++n] = base }
    }
    END {
        printf "%-36s %11s %7s  %-11s %s\n", "benchmark", "median", "cv", "", "target"
        for (i = 1; i <= n; ++i) {
            b = order[i]
            cv = mean[b] > 0 ? 100 * stddev[b] / mean[b] : 0
            printf "%-36s %8.2f %-2s %6.1f%%  %-11s %s\n", b, median[b], unit[b], cv, what[b], target(b)
        }
        for (i = 1; i <= m; ++i) {
            printf "%-36s %s\n", skippedOrder[i], "not measured: " skipped[skippedOrder[i]]
        }
    }' "$csv"
