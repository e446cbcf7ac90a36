#!/usr/bin/env bash
# How much loomcut-cli adds to an export: the wall time of `loomcut-cli convert` of one 1920x1080 clip
# against the wall time of the very commands it runs (its own --dry-run script, bake included, run by sh),
# whole processes, several runs, interleaved so that both see the same machine.
#
#   bench/cli_overhead.sh [path/to/loomcut-cli] [runs] [codec] [seconds]
#
# Defaults: build-cli/src/cli/loomcut-cli, 5 runs, h264, a 10 s clip. Prints one line per run and a summary.
# LOOMCUT_BENCH_CPUS=2,3 runs both sides on those cores only (taskset), as on a small CI machine.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build-cli/src/cli/loomcut-cli}"
runs="${2:-5}"
codec="${3:-h264}"
seconds="${4:-10}"
[[ -x "$cli" ]] || { echo "loomcut-cli not found at $cli (build it first)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/loomcut-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

pin=()
if [[ -n "${LOOMCUT_BENCH_CPUS:-}" ]]; then
    pin=(taskset -c "$LOOMCUT_BENCH_CPUS")
fi

clip="$work/source.mp4"
ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$clip"

options=(--codec "$codec" --quality high --exposure 0.3 --saturation 1.2)

# The commands a real run starts, exactly as the program builds them (the bake of the grade, then the
# conversion); they write to $work/direct and bake into a working folder the dry run keeps.
script="$work/direct.sh"
"$cli" convert --dry-run --output "$work/direct" "${options[@]}" "$clip" >"$script" 2>"$work/dry.log"
kept="$(sed -n 's/^Working files for these commands are kept in //p' "$work/dry.log")"
[[ -z "$kept" ]] || trap 'rm -rf "$work" "$kept"' EXIT
# What the program itself costs before ffmpeg starts: start-up, probing, choosing the encoder.
start=$(date +%s%N)
"${pin[@]}" "$cli" convert --dry-run --output "$work/dry" "${options[@]}" "$clip" >/dev/null 2>"$work/dry2.log"
echo "fixed cost (a --dry-run of the same clip): $(( ($(date +%s%N) - start) / 1000000 )) ms"
rm -rf "$(sed -n 's/^Working files for these commands are kept in //p' "$work/dry2.log")"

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

    # The script never replaces a file: what the last run made and baked goes first.
    rm -rf "$work/direct"
    [[ -z "$kept" ]] || find "$kept" -type f -name 'baked-*' -delete
    start=$(now)
    "${pin[@]}" sh "$script" >/dev/null 2>"$work/ffmpeg.log" \
        || { echo "the dry run's script failed: $script" >&2; cat "$work/ffmpeg.log" >&2; exit 1; }
    end=$(now)
    direct_times+=("$(ms "$start" "$end")")
    echo "run $i: loomcut-cli ${cli_times[-1]} ms, its script ${direct_times[-1]} ms"
done

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
cli_median=$(median "${cli_times[@]}")
direct_median=$(median "${direct_times[@]}")
awk -v c="$cli_median" -v d="$direct_median" -v n="$runs" -v codec="$codec" -v seconds="$seconds" 'BEGIN {
    printf "%s, 1920x1080, %s s, %d runs: loomcut-cli median %d ms, its script median %d ms, overhead %d ms = %.1f %%\n",
        codec, seconds, n, c, d, c - d, (c - d) * 100 / d }'
