#!/bin/sh
# Plays a tool that never ends. With "ignore-term" it also ignores the terminate request.
if [ "$1" = "ignore-term" ]; then
    trap '' TERM
fi
echo started
while :; do sleep 0.05; done
