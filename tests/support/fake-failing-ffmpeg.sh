#!/bin/sh
# Plays an ffmpeg whose every conversion fails: it records its arguments (one run a line) in
# $LOOMCUT_FAKE_LOG, prints $LOOMCUT_FAKE_ERROR on standard error and exits 1. Asked for its encoders it
# lists none.
for arg in "$@"; do
    if [ "$arg" = "-encoders" ]; then
        exit 0
    fi
done
echo "$*" >> "$LOOMCUT_FAKE_LOG"
printf '%s\n' "$LOOMCUT_FAKE_ERROR" >&2
exit 1
