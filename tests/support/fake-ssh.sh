#!/usr/bin/env bash
# Stands in for ssh to a farm machine: "fake-ssh.sh [options] HOST [--] COMMAND..." runs COMMAND in that
# host's own home folder under $FARM_ROOT, so files must really be sent there and fetched back.
while [[ "${1:-}" == -* ]]; do
    case "$1" in
    -o | -p | -l | -i) shift 2 ;;
    *) shift ;;
    esac
done
host="$1"
shift
[[ "${1:-}" == "--" ]] && shift
home="$FARM_ROOT/$host"
mkdir -p "$home"
# sshd gives the session the user's login shell in SHELL; parallel's remote worker runs the job with it
# and, without it, silently runs nothing (exit 0).
cd "$home" && HOME="$home" SHELL=/bin/bash exec bash -c "$*"
