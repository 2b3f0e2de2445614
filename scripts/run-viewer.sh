#!/usr/bin/env bash
# Starts the program from a build folder. Until the viewer window exists this
# shows what the command-line tool reads from a generated Radiance file.
set -euo pipefail
build=${1:-build/release}
"$build/tools/skyvue-cli" make-test-hdr "$build/sample-test.hdr"
"$build/tools/skyvue-cli" info "$build/sample-test.hdr"
