#!/bin/sh
# Plays an ffmpeg whose conversions take as long as the test says, however fast or busy the machine: the real
# ffmpeg at $LOOMCUT_REAL_FFMPEG makes the file (its own progress put aside), then the progress is reported
# again in ffmpeg's format, $LOOMCUT_PACE_STEPS blocks (default 10) $LOOMCUT_PACE_SECONDS apart (default
# 0.5), out_time rising to the output's length. Runs without -progress are the real ffmpeg as they are.
progress=0
for arg in "$@"; do
    [ "$arg" = "-progress" ] && progress=1
done
if [ "$progress" = 0 ]; then
    exec "$LOOMCUT_REAL_FFMPEG" "$@"
fi
# Stopped, it ends as ffmpeg does on SIGTERM.
trap 'exit 255' TERM INT

"$LOOMCUT_REAL_FFMPEG" "$@" >/dev/null
status=$?
[ "$status" = 0 ] || exit "$status"

for output; do :; done
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$output")
steps=${LOOMCUT_PACE_STEPS:-10}
step=1
while [ "$step" -le "$steps" ]; do
    sleep "${LOOMCUT_PACE_SECONDS:-0.5}" &
    wait $!
    us=$(awk -v s="$seconds" -v i="$step" -v n="$steps" 'BEGIN { printf "%d", s * 1000000 * i / n }')
    printf 'frame=%d\nout_time_us=%s\nout_time_ms=%s\nspeed=1.00x\nprogress=continue\n' "$step" "$us" "$us"
    step=$((step + 1))
done
echo "progress=end"
