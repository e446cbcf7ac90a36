#!/usr/bin/env bash
# An install into a temporary prefix holds exactly the files a user's system should get, and the desktop
# and AppStream files among them pass their validators.
set -euo pipefail
build_dir="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

expected="bin/loomcut
bin/loomcut-cli
share/applications/org.loomcut.Loomcut.desktop
share/bash-completion/completions/loomcut-cli
share/icons/hicolor/scalable/apps/org.loomcut.Loomcut.svg
share/icons/hicolor/symbolic/apps/org.loomcut.Loomcut-symbolic.svg
share/man/man1/loomcut-cli.1
share/metainfo/org.loomcut.Loomcut.metainfo.xml
share/mime/packages/org.loomcut.Loomcut.xml"
actual="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
if [[ "$actual" != "$expected" ]]; then
    echo "the install differs from the list:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
for program in loomcut loomcut-cli; do
    [[ -x "$prefix/bin/$program" ]] || { echo "bin/$program is not executable" >&2; exit 1; }
done

desktop-file-validate "$prefix/share/applications/org.loomcut.Loomcut.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.loomcut.Loomcut.metainfo.xml" >/dev/null ||
    { appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.loomcut.Loomcut.metainfo.xml" >&2; exit 1; }
grep -qx 'Exec=loomcut %F' "$prefix/share/applications/org.loomcut.Loomcut.desktop"
# The manual page renders without a warning, and the completion offers the commands and convert's options.
groff -man -ww -z "$prefix/share/man/man1/loomcut-cli.1"
completion="$(bash -c 'source "$1"; COMP_WORDS=(loomcut-cli convert --sk); COMP_CWORD=2; _loomcut_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/loomcut-cli")"
[[ "$completion" == "--skip-existing" ]] || { echo "completion of --sk gave: $completion" >&2; exit 1; }
echo "install holds the listed files and they validate"
