#!/usr/bin/env bash
# How much loomcut-cli adds to an export: the wall time of `loomcut-cli convert` of one 1920x1080, 10 s clip
# against the wall time of the very ffmpeg command it runs (taken from its own --dry-run), whole processes,
# several runs, interleaved so that both see the same machine.
#
#   bench/cli_overhead.sh [path/to/loomcut-cli] [runs] [codec]
#
# Defaults: build-cli/src/cli/loomcut-cli, 5 runs, h264. Prints one line per run and a summary.
# LOOMCUT_BENCH_CPUS=2,3 runs both sides on those cores only (taskset), as on a small CI machine.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build-cli/src/cli/loomcut-cli}"
runs="${2:-5}"
codec="${3:-h264}"
[[ -x "$cli" ]] || { echo "loomcut-cli not found at $cli (build it first)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/loomcut-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

pin=()
if [[ -n "${LOOMCUT_BENCH_CPUS:-}" ]]; then
    pin=(taskset -c "$LOOMCUT_BENCH_CPUS")
fi

clip="$work/source.mp4"
ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$clip"

options=(--codec "$codec" --quality high --exposure 0.3 --saturation 1.2)

# The command a real run starts, exactly as the program builds it; it writes to $work/direct.
command="$("$cli" convert --dry-run --output "$work/direct" "${options[@]}" "$clip" 2>/dev/null | grep -v -e "^#" -e "^set " -e "^mkdir " | head -n 1)"
# What the program itself costs before ffmpeg starts: start-up, probing, choosing the encoder.
start=$(date +%s%N)
"${pin[@]}" "$cli" convert --dry-run --output "$work/dry" "${options[@]}" "$clip" >/dev/null 2>&1
echo "fixed cost (a --dry-run of the same clip): $(( ($(date +%s%N) - start) / 1000000 )) ms"
mkdir -p "$work/direct"

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }

cli_times=()
direct_times=()
for ((i = 1; i <= runs; i++)); do
    rm -rf "$work/out"
    start=$(now)
    "${pin[@]}" "$cli" convert --output "$work/out" "${options[@]}" "$clip" >/dev/null 2>"$work/cli.log" \
        || { echo "loomcut-cli failed:" >&2; cat "$work/cli.log" >&2; exit 1; }
    end=$(now)
    cli_times+=("$(ms "$start" "$end")")

    rm -f "$work/direct/"*
    start=$(now)
    "${pin[@]}" sh -c "$command" >/dev/null 2>"$work/ffmpeg.log" \
        || { echo "ffmpeg failed: $command" >&2; cat "$work/ffmpeg.log" >&2; exit 1; }
    end=$(now)
    direct_times+=("$(ms "$start" "$end")")
    echo "run $i: loomcut-cli ${cli_times[-1]} ms, ffmpeg ${direct_times[-1]} ms"
done

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
cli_median=$(median "${cli_times[@]}")
direct_median=$(median "${direct_times[@]}")
awk -v c="$cli_median" -v d="$direct_median" -v n="$runs" -v codec="$codec" 'BEGIN {
    printf "%s, 1920x1080, 10 s, %d runs: loomcut-cli median %d ms, ffmpeg median %d ms, overhead %d ms = %.1f %%\n",
        codec, n, c, d, c - d, (c - d) * 100 / d }'
