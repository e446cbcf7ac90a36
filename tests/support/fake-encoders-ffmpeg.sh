#!/bin/sh
# Plays an ffmpeg on a machine with other encoders. Asked for its encoders it lists the names in
# $LOOMCUT_FAKE_ENCODERS (space-separated); a trial encode ("-c:v NAME ... -f null -") passes when NAME is
# in $LOOMCUT_FAKE_PASSING. Every run is recorded in $LOOMCUT_FAKE_LOG, one a line.
echo "$*" >> "$LOOMCUT_FAKE_LOG"
for arg in "$@"; do
    if [ "$arg" = "-encoders" ]; then
        echo "Encoders:"
        echo " V..... = Video"
        echo " A..... = Audio"
        echo " ------"
        for name in $LOOMCUT_FAKE_ENCODERS; do
            echo " V....D $name           fake $name encoder"
        done
        echo " A....D aac                  AAC (Advanced Audio Coding)"
        exit 0
    fi
done
encoder=""
previous=""
for arg in "$@"; do
    if [ "$previous" = "-c:v" ]; then
        encoder="$arg"
    fi
    previous="$arg"
done
for name in $LOOMCUT_FAKE_PASSING; do
    if [ "$name" = "$encoder" ]; then
        exit 0
    fi
done
echo "Error while opening encoder $encoder" >&2
exit 1
