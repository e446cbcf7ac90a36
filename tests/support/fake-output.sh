#!/bin/sh
# Plays a tool whose standard output is given in pieces: each argument is written as is (printf %b),
# with a short pause between pieces so that they arrive as separate reads.
for piece in "$@"; do
    printf '%b' "$piece"
    sleep 0.1
done
