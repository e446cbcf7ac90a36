#!/bin/sh
# Plays an ffmpeg whose conversions never end: each run is recorded in $LOOMCUT_FAKE_LOG, reports one
# progress line and then waits. Asked for its encoders it lists none.
for arg in "$@"; do
    if [ "$arg" = "-encoders" ]; then
        exit 0
    fi
done
echo "$*" >> "$LOOMCUT_FAKE_LOG"
echo "out_time_ms=100000"
while :; do sleep 0.05; done
