#!/usr/bin/env bash
# The live preview on both of its paths, as docs/PERFORMANCE.md quotes it: the main window playing
# 1080p30 and 720p60 graded with every stage and a 64-point LUT, with and without the split and the
# histogram, on the CPU grade's path and on the GL shader's, under Xvfb (Mesa's llvmpipe), pinned to two
# cores.
#
#   bench/preview_paths.sh BUILD_DIR [runs] [paths] [seconds]
#       paths: "cpu gpu" (the default), or one of them; LOOMCUT_BENCH_CPUS=2,3 picks the cores
set -euo pipefail
build="${1:?usage: preview_paths.sh BUILD_DIR [runs] [paths] [seconds]}"
runs="${2:-3}"
paths="${3:-cpu gpu}"
seconds="${4:-20}"
cpus="${LOOMCUT_BENCH_CPUS:-2,3}"
bench="$build/bench/bench_preview"
work="$(mktemp -d -t loomcut-preview.XXXXXX)"
trap 'rm -rf "$work"' EXIT

ffq() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# A clip longer than the run: one that ends under the run is stopped and its counters start again.
ffq -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=$((seconds + 12)) -c:v libx264 -preset veryfast \
    -pix_fmt yuv420p "$work/p1080.mp4"
ffq -f lavfi -i testsrc2=size=1280x720:rate=60:duration=$((seconds + 12)) -c:v libx264 -preset veryfast \
    -pix_fmt yuv420p "$work/p720.mp4"
# The warm 64-point look of bench/export_speed.sh.
awk 'BEGIN {
    n = 64; print "LUT_3D_SIZE " n
    for (b = 0; b < n; b++) for (g = 0; g < n; g++) for (r = 0; r < n; r++) {
        x = r / (n - 1); y = g / (n - 1); z = b / (n - 1)
        v = 1.03 * (x > 0 ? exp(0.9 * log(x)) : 0); if (v > 1) v = 1
        printf "%.6f %.6f %.6f\n", v, (y > 0 ? exp(1.05 * log(y)) : 0), 0.92 * (z > 0 ? exp(1.1 * log(z)) : 0)
    } }' >"$work/warm64.cube"

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores; cores $cpus"
for path in $paths; do
    for clip in p1080 p720; do
        for extras in "" "split histogram"; do
            for ((i = 1; i <= runs; i++)); do
                load="$(cut -d' ' -f1 /proc/loadavg)"
                # shellcheck disable=SC2086
                out="$(LOOMCUT_PREVIEW_PATH=$path taskset -c "$cpus" xvfb-run -a -s '-screen 0 1920x1080x24' \
                    env QT_QPA_PLATFORM=xcb LP_NUM_THREADS=2 "$bench" window "$work/$clip.mp4" "$seconds" \
                    "$work/warm64.cube" $extras 2>&1)" || { echo "$out" >&2; exit 1; }
                # Each run's whole report, for the lines this summary leaves out.
                if [[ -n "${LOOMCUT_BENCH_LOG:-}" ]]; then
                    echo "$out" >"$LOOMCUT_BENCH_LOG/$path-$clip-${extras// /-}-$i.txt"
                fi
                drawn="$(grep -o 'view drew [0-9]* frames = -\?[0-9.]* per second' <<<"$out" | grep -o -- '-\?[0-9.]* per' | cut -d' ' -f1 || true)"
                stale="$(grep -o 'dropped [0-9]* stale' <<<"$out" | grep -o '[0-9]*' || true)"
                drops="$(grep -o '^mpv frame-drop-count +[0-9]*' <<<"$out" | grep -o '[0-9]*$' || true)"
                cpu="$(grep -o '= [0-9.]* ms per frame drawn' <<<"$out" | grep -o '[0-9.]*' || true)"
                latency="$(grep -o 'shows after [0-9.]* ms (median of [0-9]*), 95th percentile [0-9.]* ms' <<<"$out" \
                    | sed -E 's/shows after ([0-9.]*) ms.*percentile ([0-9.]*) ms/\1, p95 \2/' || true)"
                printf '%s %s %-16s run %d load %5s: %5s fps, mpv drops %3s, stale %3s, CPU %5s ms/frame, grade change %s ms\n' \
                    "$path" "$clip" "${extras:-plain}" "$i" "$load" "$drawn" "$drops" "$stale" "$cpu" "$latency"
            done
        done
    done
done
