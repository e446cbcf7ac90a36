#!/usr/bin/env bash
# The GNU parallel recipe of docs/FARM.md, on two stand-in hosts, gives the same files as one local run.
set -euo pipefail
cli_dir="$(dirname "$1")"
support="$2"
luts="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir clips
for i in 1 2 3 4 5 6; do
    ffmpeg -v error -f lavfi -i "testsrc2=s=320x180:d=1:r=25" -f lavfi -i "sine=f=$((200 * i)):d=1" \
        -shortest -c:v libx264 -c:a aac "clips/clip$i.mov"
done
cp "$luts/colour_foundry_colour_correct_4.cube" look.cube
export PATH="$cli_dir:$PATH" FARM_ROOT="$work/hosts"
options=(--lut look.cube --exposure 0.3 --temperature 40 --codec h264 --quality small)

# As docs/FARM.md gives it, with the stand-in ssh and two jobs on each of two hosts.
parallel --will-cite --joblog jobs.log --ssh "$support/fake-ssh.sh" -S 2/hostA,2/hostB \
    --workdir "loomcut-$HOSTNAME-$$-{#}" \
    --transferfile {} --transferfile look.cube --return graded/{/.}_graded.mp4 --cleanup \
    loomcut-cli convert "${options[@]}" --output graded {} ::: clips/*.mov >farm.log 2>&1 ||
    { cat farm.log >&2; exit 1; }

loomcut-cli convert "${options[@]}" --output local clips/*.mov >local.log 2>&1 || { cat local.log >&2; exit 1; }

farm_names="$(ls graded)"
local_names="$(ls local)"
if [[ "$farm_names" != "$local_names" ]]; then
    echo "the farm made other files than the local run:" >&2
    diff <(echo "$local_names") <(echo "$farm_names") >&2 || true
    # parallel exits 0 when a job succeeded but its file could not be fetched back: show why.
    { echo "--- parallel's output"; cat farm.log; echo "--- its job log"; cat jobs.log
      echo "--- left on the hosts"; find hosts; } >&2
    exit 1
fi
[[ "$(echo "$farm_names" | wc -l)" == 6 ]] || { echo "expected six files: $farm_names" >&2; exit 1; }
for name in $local_names; do
    a="$(ffmpeg -v error -i "local/$name" -map 0 -f framemd5 - | grep -v '^#' | md5sum)"
    b="$(ffmpeg -v error -i "graded/$name" -map 0 -f framemd5 - | grep -v '^#' | md5sum)"
    [[ "$a" == "$b" ]] || { echo "$name differs between the farm and the local run" >&2; exit 1; }
done
# Every host was cleaned up after its jobs.
leftovers="$(find hosts -type f)"
[[ -z "$leftovers" ]] || { echo "files left on the hosts: $leftovers" >&2; exit 1; }
echo "the farm's six files equal the local run's"
