#!/usr/bin/env bash
# On a machine without sound, loomcut plays a clip with audio and the sound libraries print nothing.
set -euo pipefail
app="$1"
if compgen -G '/dev/snd/pcm*' >/dev/null || [[ -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]] ||
    [[ -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]] || [[ -n "${PULSE_SERVER:-}" ]]; then
    echo "this machine has sound; nothing to check"
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
ffmpeg -v error -f lavfi -i testsrc2=s=320x180:d=1 -f lavfi -i sine=d=1 -shortest -c:v libx264 -c:a aac \
    "$work/tone.mp4"
if [[ -n "${DISPLAY:-}" ]]; then
    export QT_QPA_PLATFORM=xcb
else
    export QT_QPA_PLATFORM=offscreen
fi
"$app" "$work/tone.mp4" 2>"$work/stderr" &
pid=$!
sleep 4
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
if grep -E 'ALSA lib|pw\.|pipewire|ao/' "$work/stderr" >&2; then
    echo "the sound libraries printed the lines above" >&2
    exit 1
fi
echo "no sound library spoke"
