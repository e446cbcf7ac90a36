#!/bin/sh
# Plays a tool that prints its second argument (if any) to stderr surrounded by blank lines and exits with
# the status given as first argument; a first argument such as SEGV makes it die from that signal instead.
if [ -n "$2" ]; then
    printf '\n  \n%s\n\n' "$2" >&2
fi
case "$1" in
[A-Z]*) kill -s "$1" $$ ;;
esac
exit "$1"
