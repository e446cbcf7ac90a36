#!/usr/bin/env bash
# The GNU parallel recipe of docs/FARM.md, as written, on this machine (":") and a stand-in remote host, with
# a third host that is down: the jobs of the two that work give the same files as one local run, nothing is
# left in the working folder or on the hosts, the manifests gather into one, and a local run with
# --skip-existing converts only what the down host left.
set -euo pipefail
cli_dir="$(dirname "$1")"
support="$2"
luts="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# parallel finds the same folder on every host by its path under the home folder.
export HOME="$work/home"
mkdir -p "$HOME/batch/clips"
cd "$HOME/batch"
for i in 1 2 3 4 5 6; do
    ffmpeg -v error -f lavfi -i "testsrc2=s=320x180:d=1:r=25" -f lavfi -i "sine=f=$((200 * i)):d=1" \
        -shortest -c:v libx264 -c:a aac "clips/clip$i.mov"
done
cp "$luts/colour_foundry_colour_correct_4.cube" look.cube
ffmpeg -v error -f lavfi -i "color=c=white@0.6:s=64x32,format=rgba" -frames:v 1 badge.png
printf '#!/bin/sh\necho "ssh: connect to host $1 port 22: Connection refused" >&2\nexit 255\n' >"$work/down-ssh"
chmod +x "$work/down-ssh"
export PATH="$cli_dir:$PATH" FARM_ROOT="$work/hosts"
options=(--encoder software --lut look.cube --watermark badge.png --exposure 0.3 --temperature 40 --codec h264
    --quality small)
before="$(ls)"

# As docs/FARM.md gives it (its ssh stands in for the real one), with a slot on this machine.
status=0
parallel --will-cite --joblog jobs.log --ssh "$support/fake-ssh.sh" \
    -S "2/:,2/hostA,1/$work/down-ssh hostB" --workdir . \
    --basefile look.cube --basefile badge.png --transferfile {} \
    --return graded/{/.}_graded.mp4 --return graded/{#}.jsonl --cleanup \
    loomcut-cli convert -q "${options[@]}" --manifest graded/{#}.jsonl --output graded {} \
    ::: clips/*.mov >farm.log 2>&1 || status=$?
fail() {
    echo "$1" >&2
    { echo "--- parallel's output"; cat farm.log; echo "--- its job log"; cat jobs.log
      echo "--- here"; find . -not -path './clips*'; echo "--- on the hosts"; find "$FARM_ROOT"; } >&2
    exit 1
}
# parallel's status counts the failed jobs: those of the host that is down, and no others.
down_jobs="$(awk -F'\t' 'NR > 1 && $2 ~ /hostB$/' jobs.log | wc -l)"
[[ "$down_jobs" -gt 0 ]] || fail "no job went to the host that is down"
[[ "$status" == "$down_jobs" ]] || fail "parallel exited $status with $down_jobs jobs on the host that is down"
for host in : hostA; do
    ran="$(awk -F'\t' -v host="$host" 'NR > 1 && $2 == host && $7 == 0' jobs.log | wc -l)"
    [[ "$ran" -gt 0 ]] || fail "no job succeeded on $host"
done
# Nothing but the results and the job's own logs is added here, and every host was cleaned up (the
# encoder choice a host keeps in its user's cache folder is no job's file).
added="$(comm -13 <(echo "$before") <(ls))"
[[ "$added" == "$(printf 'farm.log\ngraded\njobs.log')" ]] || fail "left here: $added"
leftovers="$(find "$FARM_ROOT" -type f -not -path '*/.cache/loomcut/*')"
[[ -z "$leftovers" ]] || fail "files left on the hosts: $leftovers"

# The manifests gather into one; each job's line names its clip and its output as the same relative path.
cat graded/*.jsonl >manifest.jsonl
rm graded/*.jsonl
made="$(grep -c '"type":"clip".*"status":"done"' manifest.jsonl || true)"
[[ "$made" == "$((6 - down_jobs))" ]] || fail "the manifest holds $made finished clips"
grep -q '"input":"clips/clip[1-6].mov","output":"graded/clip[1-6]_graded.mp4","status":"done"' manifest.jsonl ||
    fail "the manifest's lines name other paths: $(cat manifest.jsonl)"

# What the down host left is finished here: the others are skipped, not made again.
loomcut-cli convert "${options[@]}" --skip-existing --manifest manifest.jsonl --output graded clips/*.mov \
    >rest.log 2>&1 || { cat rest.log >&2; fail "the run that finishes the batch failed"; }
skipped="$(grep -c '^Skipped' rest.log || true)"
[[ "$skipped" == "$((6 - down_jobs))" ]] || fail "the finishing run skipped $skipped clips: $(cat rest.log)"
[[ "$(grep -c '"status":"done"' manifest.jsonl)" == 6 ]] || fail "the manifest lacks clips: $(cat manifest.jsonl)"

loomcut-cli convert "${options[@]}" --output local clips/*.mov >local.log 2>&1 || { cat local.log >&2; exit 1; }
farm_names="$(ls graded)"
local_names="$(ls local)"
if [[ "$farm_names" != "$local_names" ]]; then
    diff <(echo "$local_names") <(echo "$farm_names") >&2 || true
    fail "the farm made other files than the local run"
fi
[[ "$(echo "$farm_names" | wc -l)" == 6 ]] || fail "expected six files: $farm_names"
for name in $local_names; do
    a="$(ffmpeg -v error -i "local/$name" -map 0 -f framemd5 - | grep -v '^#' | md5sum)"
    b="$(ffmpeg -v error -i "graded/$name" -map 0 -f framemd5 - | grep -v '^#' | md5sum)"
    [[ "$a" == "$b" ]] || fail "$name differs between the farm and the local run"
done
echo "the farm's six files equal the local run's, with $down_jobs finished after its host was down"
