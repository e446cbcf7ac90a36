#!/bin/sh
# Plays an ffmpeg that ends well without having written a video: a conversion (a run with -progress) puts
# $LOOMCUT_FAKE_BYTES zero bytes into its output (the last argument) and exits 0. Every other run is the real
# ffmpeg at $LOOMCUT_REAL_FFMPEG.
for arg in "$@"; do
    last="$arg"
done
for arg in "$@"; do
    if [ "$arg" = "-progress" ]; then
        head -c "$LOOMCUT_FAKE_BYTES" /dev/zero > "$last"
        exit 0
    fi
done
exec "$LOOMCUT_REAL_FFMPEG" "$@"
