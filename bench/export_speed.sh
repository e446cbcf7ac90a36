#!/usr/bin/env bash
# What grading costs an export: the wall time of `loomcut-cli convert` of a 10 s 1080p30 clip with every
# stage on (a 64-point LUT, exposure, white balance, contrast, saturation), with the baked cube and with the
# stage-by-stage reference chain, against a plain encode of the same clip by the same ffmpeg command
# without the grade (same encoder, preset and bitrate). Whole processes, run in turn (plain, baked,
# reference, plain, ...), the ratios taken pair by pair; then the PSNR of the baked output against the
# reference output, for that clip and for a smooth gradient through a real 33-point LUT, both on the
# encoded files and on the graded pictures before encoding.
#
#   bench/export_speed.sh [path/to/loomcut-cli] [runs] [codecs]
#
# Defaults: build-bench/src/cli/loomcut-cli, 5 runs, "h264 hevc". LOOMCUT_BENCH_CPUS=0,1 runs everything
# on those cores only (taskset). Take figures under the machine's bench lock.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build-bench/src/cli/loomcut-cli}"
runs="${2:-5}"
codecs="${3:-h264 hevc}"
[[ -x "$cli" ]] || { echo "loomcut-cli not found at $cli (build it first)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/loomcut-export-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

pin=()
if [[ -n "${LOOMCUT_BENCH_CPUS:-}" ]]; then
    pin=(taskset -c "$LOOMCUT_BENCH_CPUS")
fi

ffq() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
gradient_colours="n=3:c0=0x201810:c1=0x6088c0:c2=0xf0d0a0:seed=1"
ffq -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    "$work/pattern.mp4"
# Colours given: gradients picks random ones on every run whatever its seed, and the figures with them
# before encoding ranged from 43 to 69 dB.
ffq -f lavfi -i "gradients=size=1920x1080:rate=30:duration=10:speed=0.02:$gradient_colours" -c:v libx264 \
    -preset ultrafast -pix_fmt yuv420p "$work/gradient.mp4"
# A warm 64-point look with curves in every channel.
awk 'BEGIN {
    n = 64; print "LUT_3D_SIZE " n
    for (b = 0; b < n; b++) for (g = 0; g < n; g++) for (r = 0; r < n; r++) {
        x = r / (n - 1); y = g / (n - 1); z = b / (n - 1)
        v = 1.03 * (x > 0 ? exp(0.9 * log(x)) : 0); if (v > 1) v = 1
        printf "%.6f %.6f %.6f\n", v, (y > 0 ? exp(1.05 * log(y)) : 0), 0.92 * (z > 0 ? exp(1.1 * log(z)) : 0)
    } }' >"$work/warm64.cube"
real_lut="$root/tests/data/luts/red_ipp2_log3g10_to_rec709_33.cube"

grade=(--exposure 0.3 --temperature 25 --contrast 1.2 --saturation 1.2)

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
psnr() { ffmpeg -nostdin -hide_banner -i "$1" -i "$2" -lavfi psnr -f null - 2>&1 | grep -o 'average:[0-9.inf]*' | cut -d: -f2; }
raw_psnr() {
    local raw=(-f rawvideo -s 1920x1080 -pix_fmt yuv420p)
    ffmpeg -nostdin -hide_banner "${raw[@]}" -i "$1" "${raw[@]}" -i "$2" -lavfi psnr -f null - 2>&1 \
        | grep -o 'average:[0-9.inf]*' | cut -d: -f2
}
# The ffmpeg conversion line of a dry run's script: the one that reads the clip.
conversion_line() { grep -v -e '^#' -e '^set ' -e '^mkdir ' | grep -e ' -i [^ ]*\.mp4' | head -n 1; }

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), cores: ${LOOMCUT_BENCH_CPUS:-all $(nproc)}"
echo "$(ffmpeg -version | head -n 1)"

for codec in $codecs; do
    options=(--codec "$codec" --quality high --remove-audio)
    # The plain encode: the reference conversion's own command without its filter chain.
    command="$(LOOMCUT_GRADE_GRAPH=reference "$cli" convert --dry-run --output "$work/plain" "${options[@]}" \
        --lut "$work/warm64.cube" "${grade[@]}" "$work/pattern.mp4" 2>/dev/null | conversion_line)"
    plain="$(sed -E "s/ -vf ('[^']*'|[^ ]*)//" <<<"$command")"
    mkdir -p "$work/plain"

    plain_times=(); baked_times=(); reference_times=(); baked_ratios=(); reference_ratios=()
    for ((i = 1; i <= runs; i++)); do
        rm -rf "$work/plain/"* "$work/baked" "$work/reference"
        start=$(now); "${pin[@]}" sh -c "$plain" >/dev/null; end=$(now)
        plain_times+=("$(ms "$start" "$end")")
        for graph in baked reference; do
            start=$(now)
            LOOMCUT_GRADE_GRAPH=$([[ $graph == reference ]] && echo reference || echo "") "${pin[@]}" "$cli" convert \
                --output "$work/$graph" "${options[@]}" --lut "$work/warm64.cube" "${grade[@]}" \
                "$work/pattern.mp4" >/dev/null 2>"$work/$graph.log" \
                || { echo "loomcut-cli failed:" >&2; cat "$work/$graph.log" >&2; exit 1; }
            end=$(now)
            if [[ $graph == baked ]]; then baked_times+=("$(ms "$start" "$end")"); else reference_times+=("$(ms "$start" "$end")"); fi
        done
        baked_ratios+=("$(awk -v a="${baked_times[-1]}" -v b="${plain_times[-1]}" 'BEGIN { printf "%.3f", a / b }')")
        reference_ratios+=("$(awk -v a="${reference_times[-1]}" -v b="${plain_times[-1]}" 'BEGIN { printf "%.3f", a / b }')")
        echo "$codec run $i: plain ${plain_times[-1]} ms, baked ${baked_times[-1]} ms (${baked_ratios[-1]}x), reference ${reference_times[-1]} ms (${reference_ratios[-1]}x)"
    done
    echo "$codec, $runs runs, medians: plain $(median "${plain_times[@]}") ms, baked $(median "${baked_times[@]}") ms," \
        "reference $(median "${reference_times[@]}") ms; median of the pair ratios to plain: baked" \
        "$(median "${baked_ratios[@]}")x (min $(printf '%s\n' "${baked_ratios[@]}" | sort -g | head -n 1)," \
        "max $(printf '%s\n' "${baked_ratios[@]}" | sort -g | tail -n 1)), reference $(median "${reference_ratios[@]}")x"
    echo "$codec PSNR baked vs reference, encoded files, pattern: $(psnr "$work/reference/pattern_graded.mp4" "$work/baked/pattern_graded.mp4") dB"
done

# The graded pictures themselves, before any encoder: each chain's -vf run into raw frames. The baked chain's
# cube comes from running its dry run's script (bake and cube).
for clip in pattern gradient; do
    lut="$work/warm64.cube"
    [[ $clip == gradient ]] && lut="$real_lut"
    for graph in baked reference; do
        rm -rf "$work/pic-$graph"
        LOOMCUT_GRADE_GRAPH=$([[ $graph == reference ]] && echo reference || echo "") "$cli" convert --dry-run \
            --output "$work/pic-$graph" --codec h264 --remove-audio --lut "$lut" "${grade[@]}" "$work/$clip.mp4" \
            2>/dev/null >"$work/$graph.sh"
        sh "$work/$graph.sh" >/dev/null
        chain="$(conversion_line <"$work/$graph.sh" | sed -E "s/.* -vf ('[^']*'|[^ ]*) .*/\1/; s/^'//; s/'$//")"
        ffq -i "$work/$clip.mp4" -vf "$chain" -f rawvideo -pix_fmt yuv420p "$work/$clip-$graph.yuv"
    done
    echo "$clip PSNR baked vs reference, encoded files: $(psnr "$work/pic-reference/${clip}_graded.mp4" "$work/pic-baked/${clip}_graded.mp4") dB," \
        "graded pictures before encoding: $(raw_psnr "$work/$clip-reference.yuv" "$work/$clip-baked.yuv") dB"
    rm -f "$work/$clip-"*.yuv
done
