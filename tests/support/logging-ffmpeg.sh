#!/bin/sh
# Plays ffmpeg by running the real one at $LOOMCUT_REAL_FFMPEG, after writing its arguments as one line to
# $LOOMCUT_FFMPEG_LOG; a run with an argument containing $LOOMCUT_FAKE_FAIL_ON (when set) fails instead.
echo "$*" >> "$LOOMCUT_FFMPEG_LOG"
if [ -n "$LOOMCUT_FAKE_FAIL_ON" ]; then
    for arg in "$@"; do
        case "$arg" in
        *"$LOOMCUT_FAKE_FAIL_ON"*)
            echo "Invalid data found when processing input" >&2
            exit 1
            ;;
        esac
    done
fi
exec "$LOOMCUT_REAL_FFMPEG" "$@"
