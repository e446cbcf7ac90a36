#!/bin/sh
# Plays an ffmpeg that ends well without having written a video: a conversion (a run with -progress) puts
# $LOOMCUT_FAKE_BYTES zero bytes into its output (the last argument) and exits 0. With $LOOMCUT_FAKE_HOLLOW_ON
# set, only a run with an argument of that value is hollow (concat: the join alone). Every other run is the
# real ffmpeg at $LOOMCUT_REAL_FFMPEG.
hollow=${LOOMCUT_FAKE_HOLLOW_ON:+no}
for arg in "$@"; do
    last="$arg"
    if [ -n "$LOOMCUT_FAKE_HOLLOW_ON" ] && [ "$arg" = "$LOOMCUT_FAKE_HOLLOW_ON" ]; then
        hollow=
    fi
done
if [ -z "$hollow" ]; then
    for arg in "$@"; do
        if [ "$arg" = "-progress" ]; then
            head -c "$LOOMCUT_FAKE_BYTES" /dev/zero > "$last"
            exit 0
        fi
    done
fi
exec "$LOOMCUT_REAL_FFMPEG" "$@"
