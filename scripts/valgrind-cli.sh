#!/usr/bin/env bash
# Memcheck over skyvue-cli's render and export-dds commands (the viewer's
# handlers driven headless, from loading a small cube cross to the written
# frame and DDS files), the streaming latitude-longitude conversion and
# OpenEXR reading and writing. Any memory error or definite leak fails the run.
# Usage: scripts/valgrind-cli.sh [BUILD_DIR]   (default build/test, a
# RelWithDebInfo build that has built skyvue-cli)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/test}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cli="$build/tools/skyvue-cli"
if [ ! -x "$cli" ]; then
  echo "valgrind-cli: no skyvue-cli in $build/tools (build the skyvue-cli target first)" >&2
  exit 1
fi
command -v valgrind >/dev/null || { echo "valgrind-cli: valgrind is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/skyvue-valgrind.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The cross is made outside valgrind; only the viewer commands are checked.
"$cli" make-test-hdr "$work/cross.hdr" --size 16

memcheck() {
  echo "== valgrind: skyvue-cli $*"
  valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite --num-callers=30 --quiet "$cli" "$@"
}

memcheck render "$work/cross.hdr" "$work/frame.bmp" --frames 2 --threads 1 --stats \
  --specular opaque --diffuse "$work/cross.hdr" --diffuse-color 200,150,100 --diffuse-teapot --monolith
memcheck export-dds "$work/cross.hdr" --out-dir "$work"
# The streaming latitude-longitude conversion (any picture is taken as a
# panorama by this command), band reader, rings and read-ahead included.
memcheck cross-from-latlong "$work/cross.hdr" "$work/cube.hdr" --face-size 8
# OpenEXR through the library: read, and written through a temporary file.
"$cli" decode "$work/cross.hdr" "$work/cross.exr"
memcheck decode "$work/cross.exr" "$work/back.exr"
memcheck info "$work/back.exr"

for f in frame.bmp cubemap1.dds cubemap2.dds cubemap3.dds cube.hdr back.exr; do
  [ -s "$work/$f" ] || { echo "valgrind-cli: $f was not written" >&2; exit 1; }
done
echo "== valgrind: no memory errors and no definite leaks"
