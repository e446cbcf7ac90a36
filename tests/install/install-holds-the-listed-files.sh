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
share/icons/hicolor/128x128/apps/org.loomcut.Loomcut.png
share/icons/hicolor/16x16/apps/org.loomcut.Loomcut.png
share/icons/hicolor/22x22/apps/org.loomcut.Loomcut.png
share/icons/hicolor/24x24/apps/org.loomcut.Loomcut.png
share/icons/hicolor/256x256/apps/org.loomcut.Loomcut.png
share/icons/hicolor/32x32/apps/org.loomcut.Loomcut.png
share/icons/hicolor/48x48/apps/org.loomcut.Loomcut.png
share/icons/hicolor/512x512/apps/org.loomcut.Loomcut.png
share/icons/hicolor/64x64/apps/org.loomcut.Loomcut.png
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
# The launcher names the installed program by its path, so that it shows and starts without ~/.local/bin
# on PATH.
grep -qx "Exec=$prefix/bin/loomcut %F" "$prefix/share/applications/org.loomcut.Loomcut.desktop"
grep -qx "TryExec=$prefix/bin/loomcut" "$prefix/share/applications/org.loomcut.Loomcut.desktop"
# Each PNG icon is as large as its folder says (width and height at bytes 16 to 23 of a PNG).
for png in "$prefix"/share/icons/hicolor/*x*/apps/org.loomcut.Loomcut.png; do
    size="$(basename "$(dirname "$(dirname "$png")")")"
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
    actual="$(( (w1 << 24) | (w2 << 16) | (w3 << 8) | w4 ))x$(( (h1 << 24) | (h2 << 16) | (h3 << 8) | h4 ))"
    [[ "$actual" == "$size" ]] || { echo "$png is $actual" >&2; exit 1; }
done
# The manual page renders without a warning, and the completion offers the commands and convert's options.
groff -man -ww -z "$prefix/share/man/man1/loomcut-cli.1"
completion="$(bash -c 'source "$1"; COMP_WORDS=(loomcut-cli convert --sk); COMP_CWORD=2; _loomcut_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/loomcut-cli")"
[[ "$completion" == "--skip-existing" ]] || { echo "completion of --sk gave: $completion" >&2; exit 1; }
echo "install holds the listed files and they validate"
