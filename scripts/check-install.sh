#!/usr/bin/env bash
# Installs a build into a temporary prefix and runs what was installed: the
# viewer (offscreen) opens the installed sample, shows one frame and quits
# without a message; skyvue-cli reads and renders the installed sample; the
# desktop entry's Exec names an installed program.
# Usage: scripts/check-install.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: scripts/check-install.sh BUILD_DIR}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/skyvue-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
bin="$prefix/bin"
share="$prefix/share"
for f in "$bin/skyvue" "$bin/skyvue-cli" "$share/skyvue/sample.hdr" "$share/skyvue/sample-diffuse.hdr" \
         "$share/applications/skyvue.desktop" "$share/icons/hicolor/scalable/apps/skyvue.svg"; do
  [ -e "$f" ] || fail "not installed: ${f#"$prefix"/}"
done

exec_line=$(grep -m1 '^Exec=' "$share/applications/skyvue.desktop") || fail "the desktop entry has no Exec"
program=${exec_line#Exec=}
program=${program%% *}
[ -x "$bin/$program" ] || fail "the desktop entry runs '$program', which is not an installed program"

echo "== installed skyvue on the installed sample"
# The viewer keeps recent files and folders in its profile: this run's stays in the prefix.
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$prefix/config" timeout 120 "$bin/skyvue" --quit-after-frame --teapot \
  "$share/skyvue/sample.hdr" "$share/skyvue/sample-diffuse.hdr" || fail "the installed viewer failed (status $?)"

echo "== installed skyvue-cli on the installed sample"
info=$("$bin/skyvue-cli" info "$share/skyvue/sample.hdr") || fail "skyvue-cli info failed"
grep -q . <<<"$info" || fail "skyvue-cli info printed nothing"
"$bin/skyvue-cli" render "$share/skyvue/sample.hdr" "$prefix/frame.bmp" --diffuse "$share/skyvue/sample-diffuse.hdr" \
  --specular opaque --diffuse-teapot || fail "skyvue-cli render failed"
[ "$(head -c 2 "$prefix/frame.bmp")" = BM ] || fail "skyvue-cli render wrote no BMP"
echo "== the installed viewer and tool run"
