#!/usr/bin/env bash
# The desktop app starts, shows its window and keeps running until asked to quit.
set -u
app="$1"
if [[ -n "${DISPLAY:-}" ]]; then
    export QT_QPA_PLATFORM=xcb
else
    export QT_QPA_PLATFORM=offscreen
fi
"$app" &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "loomcut exited early with status $?" >&2
    exit 1
fi
kill -TERM "$pid"
wait "$pid" 2>/dev/null
exit 0
