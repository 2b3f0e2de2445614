#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs each for a
# bounded time (FUZZ_SECONDS, default 30) on a copy of its seed corpus, after
# replaying the committed regression inputs (the texture fuzzer reads BMPs, so
# it replays the BMP ones too). Exits non-zero on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_BUILD_JOBS:-6}
targets=(hdr bmp animation texture)
build=${FUZZ_BUILD_DIR:-build/fuzz}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSKYVUE_BUILD_FUZZ=ON -DSKYVUE_BUILD_TESTS=OFF -DSKYVUE_BUILD_QT=OFF >/dev/null
names=()
for target in "${targets[@]}"; do names+=("fuzz_${target}_reader"); done
cmake --build "$build" -j "$jobs" --target "${names[@]}" >/dev/null

status=0
for target in "${targets[@]}"; do
  fuzzer="$build/fuzz/fuzz_${target}_reader"
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  cp fuzz/corpus/"$target"/* "$work"/
  rm -f "$artifacts"/*
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  folders=("fuzz/regressions/$target")
  [ "$target" = texture ] && folders+=(fuzz/regressions/bmp)
  regressions=()
  for folder in "${folders[@]}"; do
    [ -d "$folder" ] && regressions+=("$folder"/*)
  done
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "== $target: ${#regressions[@]} regression inputs"
    "$fuzzer" "${regressions[@]}" >"$build/$target-regressions.log" 2>&1 ||
      { echo "regression input fails: see $build/$target-regressions.log"; status=1; }
  fi
  echo "== $target: fuzzing for $seconds s"
  if ! "$fuzzer" ${dict[@]+"${dict[@]}"} -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" >"$build/$target-fuzz.log" 2>&1; then
    echo "fuzz_${target}_reader found a fault: see $build/$target-fuzz.log and $artifacts"
    status=1
  elif [ -n "$(ls -A "$artifacts")" ]; then
    echo "fuzz_${target}_reader left inputs in $artifacts"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/$target-fuzz.log" || true
done
exit $status
