#!/bin/sh
# Plays ffprobe by running the real one at $LOOMCUT_REAL_FFPROBE, writing "start FILE" and "end FILE" lines
# to $LOOMCUT_FFPROBE_LOG. Each call first waits until $LOOMCUT_FFPROBE_MEET calls have started (10 s at
# most), so that calls made at once are seen overlapping in the log however the machine schedules them.
for last in "$@"; do :; done
echo "start $last" >> "$LOOMCUT_FFPROBE_LOG"
tries=0
while [ "$(grep -c '^start ' "$LOOMCUT_FFPROBE_LOG")" -lt "${LOOMCUT_FFPROBE_MEET:-1}" ] && [ $tries -lt 200 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
"$LOOMCUT_REAL_FFPROBE" "$@"
status=$?
echo "end $last" >> "$LOOMCUT_FFPROBE_LOG"
exit $status
