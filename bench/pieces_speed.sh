#!/usr/bin/env bash
# What converting a long clip in pieces side by side gains: the wall time of `loomcut-cli convert` of a
# 1080p30 clip with every stage on (a 64-point LUT, exposure, white balance, contrast, saturation), in the
# pieces the program picks, against a plain encode of the same clip by the single-process conversion's own
# ffmpeg command without its filter chain (same encoder, preset and bitrate). Whole processes, run in turn
# (plain, pieces, ...), the ratios taken pair by pair; then one conversion with --pieces 1 (the whole clip
# in one ffmpeg) and the picture's PSNR: of the pieced file against it, overall; and of each file against
# the graded pictures before encoding, frame by frame, the lowest frame of each and the frames around every
# seam of the pieced file; and the same frames of the pieced file against the single-process file.
#
#   bench/pieces_speed.sh [path/to/loomcut-cli] [runs] [codecs] [seconds]
#
# Defaults: build-bench/src/cli/loomcut-cli, 3 runs, "h264 hevc", 60 s. LOOMCUT_BENCH_CPUS=0,1 runs
# everything on those cores only (taskset); LOOMCUT_BENCH_PIECES=N passes --pieces N instead of the
# program's own choice; LOOMCUT_BENCH_CLIP=FILE converts that clip (real footage, say) instead of the
# generated one (seconds is then ignored). The last line of each codec is the row of the docs' table.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build-bench/src/cli/loomcut-cli}"
runs="${2:-3}"
codecs="${3:-h264 hevc}"
seconds="${4:-60}"
[[ -x "$cli" ]] || { echo "loomcut-cli not found at $cli (build it first)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/loomcut-pieces-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

pin=()
if [[ -n "${LOOMCUT_BENCH_CPUS:-}" ]]; then
    pin=(taskset -c "$LOOMCUT_BENCH_CPUS")
fi
pieces=()
if [[ -n "${LOOMCUT_BENCH_PIECES:-}" ]]; then
    pieces=(--pieces "$LOOMCUT_BENCH_PIECES")
fi

ffq() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
if [[ -n "${LOOMCUT_BENCH_CLIP:-}" ]]; then
    cp "$LOOMCUT_BENCH_CLIP" "$work/clip.mp4"
else
    # A camera-like source: a moving pattern with grain, keyframes every 2 s as cameras write them.
    ffq -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$seconds,noise=alls=12:allf=t" \
        -f lavfi -i "sine=frequency=440:duration=$seconds" -c:v libx264 -preset ultrafast -g 60 -pix_fmt yuv420p \
        -c:a aac -shortest "$work/clip.mp4"
fi
rate="$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$work/clip.mp4")"
fps="$(awk -v r="$rate" 'BEGIN { split(r, a, "/"); print a[1] / (a[2] ? a[2] : 1) }')"
awk 'BEGIN {
    n = 64; print "LUT_3D_SIZE " n
    for (b = 0; b < n; b++) for (g = 0; g < n; g++) for (r = 0; r < n; r++) {
        x = r / (n - 1); y = g / (n - 1); z = b / (n - 1)
        v = 1.03 * (x > 0 ? exp(0.9 * log(x)) : 0); if (v > 1) v = 1
        printf "%.6f %.6f %.6f\n", v, (y > 0 ? exp(1.05 * log(y)) : 0), 0.92 * (z > 0 ? exp(1.1 * log(z)) : 0)
    } }' >"$work/warm64.cube"
grade=(--lut "$work/warm64.cube" --exposure 0.3 --temperature 25 --contrast 1.2 --saturation 1.2)

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
# The dry run's ffmpeg lines that read the clip.
clip_lines() { grep -v -e '^#' -e '^set ' -e '^mkdir ' | grep -e " -i [^ ]*clip\.mp4"; }
# The first of a sorted list is taken with sed -n 1p, never head: head leaves before sort has written
# all, sort dies of SIGPIPE, and pipefail with set -e ended the script there, now and then.
# Per-frame PSNR (Y, U, V weighted, as ffmpeg's psnr_avg) of a file against a reference stream; identical
# frames print inf.
frame_psnr() { awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) { sub("psnr_avg:", "", $i); print $i } }' "$1"; }
# The whole file's PSNR from its frames' mean squared error, as ffmpeg's own average (identical frames count).
overall_psnr() {
    awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^mse_avg:/) { sub("mse_avg:", "", $i); s += $i; n++ } }
        END { m = s / n; if (m <= 0) print "inf"; else printf "%.2f", 10 * log(255 * 255 / m) / log(10) }' "$1"
}

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), cores: ${LOOMCUT_BENCH_CPUS:-all $(nproc)}"
echo "$(ffmpeg -version | head -n 1); load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

for codec in $codecs; do
    options=(--codec "$codec" --quality high)
    "$cli" convert --dry-run --pieces 1 --output "$work/plain" "${options[@]}" "${grade[@]}" "$work/clip.mp4" \
        2>/dev/null >"$work/whole.sh"
    whole_line="$(clip_lines <"$work/whole.sh" | head -n 1)"
    # The plain encode: the single-process conversion's own command without its filter chain.
    plain="$(sed -E "s/ -vf ('[^']*'|[^ ]*)//" <<<"$whole_line")"
    # On the same cores as the timed runs: the count depends on them.
    "${pin[@]}" "$cli" convert --dry-run "${pieces[@]}" --output "$work/dry" "${options[@]}" "${grade[@]}" "$work/clip.mp4" \
        2>/dev/null >"$work/pieces.sh"
    count="$(grep -c -e '-movie_timescale' "$work/pieces.sh" || true)"
    [[ ${count:-0} -gt 0 ]] || count=1 # the clip whole, in its single command
    # Each piece after the first is sought to half a frame before its first frame (the clip is whole, so
    # no other command seeks).
    seams="$(clip_lines <"$work/pieces.sh" | grep -o -e '-ss [0-9.]*' | cut -d' ' -f2 \
        | awk -v r="$fps" '{ f = int($1 * r); if (f < $1 * r) f++; printf "%d ", f }' || true)"
    echo "$codec: ${count:-0} pieces, seams at frames ${seams:-none}"
    mkdir -p "$work/plain"

    plain_times=(); piece_times=(); ratios=()
    for ((i = 1; i <= runs; i++)); do
        rm -rf "$work/plain/"* "$work/pieces"
        start=$(now); "${pin[@]}" sh -c "$plain" >/dev/null; end=$(now)
        plain_times+=("$(ms "$start" "$end")")
        start=$(now)
        "${pin[@]}" "$cli" convert "${pieces[@]}" --output "$work/pieces" "${options[@]}" "${grade[@]}" \
            "$work/clip.mp4" >/dev/null 2>"$work/pieces.log" \
            || { echo "loomcut-cli failed:" >&2; cat "$work/pieces.log" >&2; exit 1; }
        end=$(now)
        piece_times+=("$(ms "$start" "$end")")
        ratios+=("$(awk -v a="${piece_times[-1]}" -v b="${plain_times[-1]}" 'BEGIN { printf "%.3f", a / b }')")
        echo "$codec run $i: plain ${plain_times[-1]} ms, pieces ${piece_times[-1]} ms (${ratios[-1]}x); load $(cut -d' ' -f1 /proc/loadavg)"
    done
    rm -rf "$work/whole"
    start=$(now); whole_start=$start
    "${pin[@]}" "$cli" convert --pieces 1 --output "$work/whole" "${options[@]}" "${grade[@]}" "$work/clip.mp4" \
        >/dev/null 2>"$work/whole.log" || { cat "$work/whole.log" >&2; exit 1; }
    end=$(now); whole_end=$end
    echo "$codec, $runs runs, medians: plain $(median "${plain_times[@]}") ms, pieces $(median "${piece_times[@]}") ms;" \
        "median of the pair ratios $(median "${ratios[@]}")x (min $(printf '%s\n' "${ratios[@]}" | sort -g | sed -n 1p)," \
        "max $(printf '%s\n' "${ratios[@]}" | sort -g | tail -n 1)); --pieces 1 once: $(ms "$start" "$end") ms"

    pieced="$work/pieces/clip_graded.mp4"
    whole="$work/whole/clip_graded.mp4"
    frames() { ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
    length() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
    echo "$codec frames: pieces $(frames "$pieced"), whole $(frames "$whole"); duration: pieces $(length "$pieced") s, whole $(length "$whole") s"
    ffmpeg -nostdin -hide_banner -i "$whole" -i "$pieced" -lavfi "[1:v][0:v]psnr=stats_file=$work/vs.txt" -f null - 2>/dev/null
    # The frames of every seam: three before it, its first and three after.
    near_seams() { awk -v list="$seams" 'BEGIN { n = split(list, s, " ") }
        { for (i = 1; i <= n; i++) if (s[i] > 0 && NR - 1 >= s[i] - 3 && NR - 1 <= s[i] + 3) { print; next } }' "$1"; }
    off_seams() { awk -v list="$seams" 'BEGIN { n = split(list, s, " ") }
        { for (i = 1; i <= n; i++) if (s[i] > 0 && NR - 1 >= s[i] - 3 && NR - 1 <= s[i] + 3) next; print }' "$1"; }
    vs_overall="$(overall_psnr "$work/vs.txt")"
    vs_lowest="$(frame_psnr "$work/vs.txt" | sort -g | sed -n 1p)"
    off_seams "$work/vs.txt" >"$work/vs-off.txt"
    near_seams "$work/vs.txt" >"$work/vs-near.txt"
    vs_off="$( [[ -s $work/vs-off.txt ]] && frame_psnr "$work/vs-off.txt" | sort -g | sed -n 1p || echo none)"
    vs_seam_low="$( [[ -s $work/vs-near.txt ]] && frame_psnr "$work/vs-near.txt" | sort -g | sed -n 1p || echo none)"
    vs_seam_high="$( [[ -s $work/vs-near.txt ]] && frame_psnr "$work/vs-near.txt" | sort -g | tail -n 1 || echo none)"
    echo "$codec PSNR pieces against whole: overall $vs_overall dB, lowest frame $vs_lowest dB," \
        "lowest frame off the seams $vs_off dB, seam frames $vs_seam_low to $vs_seam_high dB"
    for seam in $seams; do
        [[ $seam -gt 0 ]] || continue
        around="$(frame_psnr "$work/vs.txt" | awk -v s="$seam" 'NR - 1 >= s - 3 && NR - 1 <= s + 3 { printf "%s ", $1 }')"
        echo "$codec seam at frame $seam against whole, frames $((seam - 3)) to $((seam + 3)): $around"
    done

    # Against the graded pictures before encoding: the whole conversion's chain run on the clip, its cube
    # baked by the dry run's script without its conversion.
    grep -v -F -x "$whole_line" "$work/whole.sh" | sh >/dev/null 2>&1
    chain="$(sed -E "s/.* -vf ('[^']*'|[^ ]*) .*/\1/; s/^'//; s/'$//" <<<"$whole_line")"
    for file in whole pieces; do
        encoded="$([[ $file == whole ]] && echo "$whole" || echo "$pieced")"
        ffmpeg -nostdin -hide_banner -i "$encoded" -i "$work/clip.mp4" \
            -filter_complex "[1:v]$chain[ref];[0:v][ref]psnr=stats_file=$work/$file.txt" -f null - 2>/dev/null
    done
    lowest_whole="$(frame_psnr "$work/whole.txt" | sort -g | sed -n 1p)"
    echo "$codec PSNR against the graded pictures: whole overall $(overall_psnr "$work/whole.txt")," \
        "lowest $lowest_whole; pieces overall $(overall_psnr "$work/pieces.txt")," \
        "lowest $(frame_psnr "$work/pieces.txt" | sort -g | sed -n 1p)"
    near_seams "$work/pieces.txt" >"$work/pieces-near.txt"
    graded_seam_low="$( [[ -s $work/pieces-near.txt ]] && frame_psnr "$work/pieces-near.txt" | sort -g | sed -n 1p || echo none)"
    # The seams are invisible when no seam frame is more than 3 dB below the single encode's lowest frame.
    verdict="$(awk -v s="$graded_seam_low" -v l="$lowest_whole" 'BEGIN { if (s == "none") print "no seams";
        else print (s + 0 >= l - 3) ? "held" : "missed" }')"
    echo "$codec seam rule against the graded pictures: lowest seam frame $graded_seam_low dB," \
        "single encode's lowest frame $lowest_whole dB: $verdict"
    for seam in $seams; do
        [[ $seam -gt 0 ]] || continue
        around="$(frame_psnr "$work/pieces.txt" | awk -v s="$seam" 'NR - 1 >= s - 3 && NR - 1 <= s + 3 { printf "%s ", $1 }')"
        whole_around="$(frame_psnr "$work/whole.txt" | awk -v s="$seam" 'NR - 1 >= s - 3 && NR - 1 <= s + 3 { printf "%s ", $1 }')"
        echo "$codec seam at frame $seam, frames $((seam - 3)) to $((seam + 3)): pieces $around| whole $whole_around"
    done
    echo "| $codec, $count pieces | $(median "${plain_times[@]}") ms | $(median "${piece_times[@]}") ms |" \
        "$(median "${ratios[@]}")x ($(printf '%s\n' "${ratios[@]}" | sort -g | sed -n 1p)-$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n 1)) |" \
        "$(ms "$whole_start" "$whole_end") ms | $vs_overall dB | $vs_lowest dB | $vs_seam_low to $vs_seam_high dB | $verdict |"
done
