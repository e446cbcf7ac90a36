#!/usr/bin/env bash
# Makes a few short sample clips, a sample LUT and a sample watermark in the given folder, for
# ./scripts/run.sh --demo.
set -euo pipefail
dir="$1"
mkdir -p "$dir"

make_clip() { # name, lavfi video source, seconds
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "$2=size=1280x720:rate=30:duration=$3" \
        -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=$3" \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$dir/$1"
}
make_clip "Beach walk.mp4" testsrc2 6
make_clip "City lights.mov" smptehdbars 4
make_clip "Forest path.mp4" rgbtestsrc 5

# A warm look: red lifted, blue lowered, a gentle S-curve on every channel.
awk 'BEGIN {
    n = 17
    print "TITLE \"Loomcut demo warm\""
    print "LUT_3D_SIZE " n
    for (b = 0; b < n; b++) for (g = 0; g < n; g++) for (r = 0; r < n; r++) {
        split(r / (n - 1) " " g / (n - 1) " " b / (n - 1), c, " ")
        for (i = 1; i <= 3; i++) c[i] = c[i] * c[i] * (3 - 2 * c[i]) * 0.6 + c[i] * 0.4
        printf "%.6f %.6f %.6f\n", (c[1] * 1.08 > 1 ? 1 : c[1] * 1.08), c[2], c[3] * 0.9
    }
}' >"$dir/Demo warm.cube"

# A round, half-transparent badge.
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
    -i "color=c=white:s=256x256,format=rgba,geq=r=255:g=255:b=255:a='if(lt(hypot(X-128,Y-128),120),170,0)'" \
    -frames:v 1 "$dir/Demo badge.png"
echo "Demo files in $dir"
