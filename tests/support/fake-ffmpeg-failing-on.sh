#!/bin/sh
# Plays an ffmpeg that fails on one input: a run with an argument containing $LOOMCUT_FAKE_FAIL_ON prints
# an error and exits 1; every other run is the real ffmpeg at $LOOMCUT_REAL_FFMPEG.
for arg in "$@"; do
    case "$arg" in
    *"$LOOMCUT_FAKE_FAIL_ON"*)
        echo "Invalid data found when processing input" >&2
        exit 1
        ;;
    esac
done
exec "$LOOMCUT_REAL_FFMPEG" "$@"
