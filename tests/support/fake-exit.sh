#!/bin/sh
# Plays a tool that prints its second argument (if any) to stderr surrounded by blank lines and exits with
# the status given as first argument.
if [ -n "$2" ]; then
    printf '\n  \n%s\n\n' "$2" >&2
fi
exit "$1"
