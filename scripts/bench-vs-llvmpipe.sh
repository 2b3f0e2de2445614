#!/usr/bin/env bash
# Our frame benchmarks beside Mesa's llvmpipe drawing the same scene, on the
# same pinned cores, in alternating rounds; prints the median wall-clock time
# of every benchmark over all rounds and the ratios ours / llvmpipe.
# Usage: scripts/bench-vs-llvmpipe.sh [BUILD_DIR] [CORES] [ROUNDS]
#   BUILD_DIR  a build with -DSKYVUE_BUILD_BENCH=ON (default build/test)
#   CORES      two cores for taskset (default 2,3)
#   ROUNDS     alternating rounds of five repetitions each (default 3)
set -euo pipefail
build=${1:-build/test}
cores=${2:-2,3}
rounds=${3:-3}
ours=$build/bench/skyvue-bench
peer=$build/bench/llvmpipe/skyvue-llvmpipe-bench
for program in "$ours" "$peer"; do
  [ -x "$program" ] || { echo "missing $program (build with -DSKYVUE_BUILD_BENCH=ON and OSMesa installed)" >&2; exit 1; }
done
threads=$(echo "$cores" | tr ',' '\n' | wc -l)
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; ++round)); do
  SKYVUE_THREADS=$threads taskset -c "$cores" "$ours" \
    --benchmark_filter="^BM_RenderFrame(Background|Full|FullFiltered)/$threads\$" \
    --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null | grep '^"BM_' >>"$results"
  LP_NUM_THREADS=$threads taskset -c "$cores" "$peer" --benchmark_repetitions=5 --benchmark_format=csv \
    2>/dev/null | grep '^"BM_' >>"$results"
done
echo "cores $cores ($threads threads), $rounds rounds of 5 repetitions; nproc $(nproc)"
# Rows: "name",iterations,real_time,cpu_time,time_unit,...; aggregates are skipped.
awk -F, -v threads="$threads" '
  $1 !~ /_(mean|median|stddev|cv)"$/ {
    name = $1; gsub(/"/, "", name); sub(/\/real_time$/, "", name); sub(/\/repeats:[0-9]+$/, "", name)
    n[name]++; t[name, n[name]] = $3
  }
  function median(name,   i, j, k, v, m) {
    m = n[name]
    for (i = 1; i <= m; i++) v[i] = t[name, i]
    for (i = 2; i <= m; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { k = v[j]; v[j] = v[j - 1]; v[j - 1] = k }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
  }
  function ratio(a, b) {
    if (!(a in n) || !(b in n)) return
    printf "%-34s %8.3f ms   %-34s %8.3f ms   ratio %.2f\n", a, median(a), b, median(b), median(a) / median(b)
  }
  END {
    ratio("BM_RenderFrameBackground/" threads, "BM_LlvmpipeFrameBackground/0")
    ratio("BM_RenderFrameFull/" threads, "BM_LlvmpipeFrameFull/0")
    ratio("BM_RenderFrameFullFiltered/" threads, "BM_LlvmpipeFrameFull/1")
    ratio("BM_RenderFrameFullFiltered/" threads, "BM_LlvmpipeFrameFull/2")
  }' "$results"
