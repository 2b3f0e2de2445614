#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs each for a
# bounded time (FUZZ_SECONDS, default 30) on a copy of its seed corpus, after
# replaying the committed regression inputs. Exits non-zero on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
build=build/fuzz

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSKYVUE_BUILD_FUZZ=ON -DSKYVUE_BUILD_TESTS=OFF -DSKYVUE_BUILD_QT=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_hdr_reader fuzz_bmp_reader

status=0
for target in hdr bmp; do
  fuzzer="$build/fuzz/fuzz_${target}_reader"
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  cp fuzz/corpus/"$target"/* "$work"/
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  if [ -d "fuzz/regressions/$target" ] && [ -n "$(ls -A "fuzz/regressions/$target")" ]; then
    echo "== $target: regression inputs"
    "$fuzzer" fuzz/regressions/"$target"/* >"$build/$target-regressions.log" 2>&1 ||
      { echo "regression input fails: see $build/$target-regressions.log"; status=1; }
  fi
  echo "== $target: fuzzing for $seconds s"
  if ! "$fuzzer" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" >"$build/$target-fuzz.log" 2>&1; then
    echo "fuzz_${target}_reader found a fault: see $build/$target-fuzz.log and $artifacts"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/$target-fuzz.log" || true
done
exit $status
