#!/usr/bin/env bash
# The whole test suite: a release build with benchmarks, a sanitizer build,
# short fuzz runs and the end-to-end tests. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

echo "== source checks: the layers every include keeps to, and the tests "Held by" names"
python3 scripts/check-layers.py
scripts/check-held-by.sh

echo "== release build and tests"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYVUE_BUILD_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"
(cd build/test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

echo "== the command-line tool under valgrind"
scripts/valgrind-cli.sh build/test

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DSKYVUE_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
(cd build/asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j "$jobs")

if [ -x scripts/fuzz-smoke.sh ] && command -v clang++ >/dev/null; then
  echo "== short fuzz runs"
  scripts/fuzz-smoke.sh
fi
echo "== all tests passed"
