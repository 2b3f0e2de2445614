#!/usr/bin/env bash
# Retakes the README's screenshots on a virtual X server: the viewer on the
# sample environment with "Bilinear Interpolation" and "Mip Map" on (mip-maps
# are on at start; bilinear filtering is switched on through the Display
# menu), once as it starts (docs/screenshot-main.png), once with the mirror
# teapot (docs/screenshot-viewer.png) and, when Debian's blender-data is
# installed, on its forest.exr world map (docs/screenshot-openexr.png).
# Usage: scripts/readme-screenshots.sh [BUILD_DIR]   (default build/test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build/test}" && pwd)
viewer=$build/app/main/skyvue
sample=$build/share/skyvue/sample.hdr
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$viewer" ] && [ -f "$sample" ] || { echo "build the viewer first ($viewer)" >&2; exit 1; }
display=
for n in $(seq 170 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
work=$(mktemp -d)
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
viewerPid=
cleanup() {
  [ -n "$viewerPid" ] && kill "$viewerPid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

# Starts the viewer with the given arguments, switches bilinear filtering on,
# lets the exposure settle and saves the window as $1.
shoot() {
  local out=$1
  shift
  (cd "$work" && exec "$viewer" "$@" >"$work/viewer.log" 2>&1) &
  viewerPid=$!
  local window=
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name 'Skyvue HDR' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { echo "no viewer window:" >&2; cat "$work/viewer.log" >&2; exit 1; }
  xdotool windowmove "$window" 0 0
  sleep 2
  # Display > Bilinear Interpolation, the menu's last item.
  xdotool windowfocus --sync "$window" key alt+d
  sleep 0.5
  xdotool key Up Return
  sleep 6
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+0+0" "$out"
  kill "$viewerPid"
  wait "$viewerPid" 2>/dev/null || true
  viewerPid=
}

shoot "$root/docs/screenshot-main.png" "$sample"
shoot "$root/docs/screenshot-viewer.png" --teapot --reflectance 0.8 "$sample" "$(dirname "$sample")/sample-diffuse.hdr"
echo "wrote docs/screenshot-main.png and docs/screenshot-viewer.png"
forest=$(ls /usr/share/blender/datafiles/studiolights/world/forest.exr /usr/share/blender/*/datafiles/studiolights/world/forest.exr 2>/dev/null | head -1 || true)
if [ -n "$forest" ]; then
  shoot "$root/docs/screenshot-openexr.png" "$forest"
  echo "wrote docs/screenshot-openexr.png"
fi
