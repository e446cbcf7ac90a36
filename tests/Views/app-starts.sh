#!/usr/bin/env bash
# The desktop app prints its help, its version and a wrong option's message without opening a window; it
# starts, shows its window and keeps running until asked to quit; SIGTERM from the session ends it cleanly,
# its settings written.
set -u
app="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Its settings go here, never into the user's own ~/.config.
export XDG_CONFIG_HOME="$work/config"

for option in --help -h; do
    help="$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$app" "$option")" || { echo "$option failed" >&2; exit 1; }
    [[ "$help" == "Usage: loomcut [FILE...]"* ]] || { echo "$option printed: $help" >&2; exit 1; }
done
version="$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$app" --version)" || { echo "--version failed" >&2; exit 1; }
[[ "$version" =~ ^loomcut\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "--version printed: $version" >&2; exit 1; }
# A wrong option is told, with the help, without a display too (Qt aborts when it finds none); Qt's own
# options still reach Qt.
wrong="$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$app" --bogus 2>&1)"
status=$?
[[ $status -eq 2 && "$wrong" == "loomcut: unknown option --bogus"*"Usage: loomcut"* ]] \
    || { echo "--bogus: status $status, printed: $wrong" >&2; exit 1; }
version="$(env -u DISPLAY "$app" -platform offscreen --version)" \
    || { echo "-platform offscreen --version failed" >&2; exit 1; }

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
wait "$pid"
status=$?
if [[ $status -ne 0 ]]; then
    echo "loomcut ended with status $status after SIGTERM" >&2
    exit 1
fi
[[ -f "$XDG_CONFIG_HOME/Loomcut/Loomcut.conf" ]] || { echo "no settings were written at the end" >&2; exit 1; }
exit 0
