#!/usr/bin/env bash
# Clips side by side: whole-process wall times of `loomcut-cli convert` on a batch of graded clips with one
# clip at a time (--jobs 1) and with the automatic choice, on every core the program may use and pinned to
# two cores. Twelve 4 s 1280x720 clips and six 4 s 1920x1080 clips, 30 fps, with a LUT, exposure, contrast,
# saturation and white balance, at the default codec and quality.
#
#   flock /work/bench.lock bench/parallel_jobs.sh [path/to/loomcut-cli] [runs] [pinned cores]
#
# Defaults: build/src/cli/loomcut-cli, 2 runs, cores 0,1. Prints one line per run and the medians.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/src/cli/loomcut-cli}"
runs="${2:-2}"
pinned="${3:-0,1}"
[[ -x "$cli" ]] || { echo "loomcut-cli not found at $cli (build it first)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/loomcut-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

make_clips() { # folder size count
    mkdir -p "$1"
    for i in $(seq -w 1 "$3"); do
        ffmpeg -nostdin -hide_banner -loglevel error -y \
            -f lavfi -i "testsrc2=size=$2:rate=30:duration=4" \
            -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=4" \
            -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$1/clip$i.mp4"
    done
}
make_clips "$work/720" 1280x720 12
make_clips "$work/1080" 1920x1080 6
cp "$root/tests/data/luts/arri_logc_to_rec709_davinci3d_33.cube" "$work/look.cube"
grade=(--lut "$work/look.cube" --exposure 0.3 --contrast 1.1 --saturation 1.2 --temperature 20)

# One timed run: label, clips folder, jobs ("auto" for the automatic choice), then the command's prefix.
declare -A times
timed() {
    local label="$1" clips="$2" jobs="$3"; shift 3
    local jobsOption=()
    [[ "$jobs" == auto ]] || jobsOption=(--jobs "$jobs")
    rm -rf "$work/out"
    local start end
    start=$(date +%s%N)
    "$@" "$cli" convert --output "$work/out" "${jobsOption[@]}" "${grade[@]}" "$clips"/*.mp4 >/dev/null 2>&1
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    printf '%-34s %6d ms\n' "$label" "$ms"
    times[$label]+="$ms "
}

echo "cores this program may use: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq 1 "$runs"); do
    timed "720p x12, --jobs 1" "$work/720" 1 env --
    timed "720p x12, automatic" "$work/720" auto env --
    timed "1080p x6, --jobs 1" "$work/1080" 1 env --
    timed "1080p x6, automatic" "$work/1080" auto env --
    timed "720p x12, --jobs 1, cores $pinned" "$work/720" 1 taskset -c "$pinned"
    timed "720p x12, automatic, cores $pinned" "$work/720" auto taskset -c "$pinned"
done 2>&1
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians:"
for label in "${!times[@]}"; do
    median=$(echo ${times[$label]} | tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}')
    printf '  %-34s %8.1f s\n' "$label" "$(echo "$median / 1000" | bc -l)"
done | sort
