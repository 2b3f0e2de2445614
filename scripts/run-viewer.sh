#!/usr/bin/env bash
# Starts the viewer from a build folder on the bundled sample environment and
# its diffuse map, with the mirror teapot shown.
set -euo pipefail
build=${1:-build/release}
share="$build/share/skyvue"
exec "$build/app/main/skyvue" --teapot --reflectance 0.8 "$share/sample.hdr" "$share/sample-diffuse.hdr"
