#!/usr/bin/env bash
# Whole-process figures for big panoramas: `skyvue-cli render PANO out.bmp
# --frames 1` on two pinned cores with SKYVUE_THREADS=2 (wall time and peak
# RSS from /usr/bin/time -v), beside stb_image's stbi_loadf decoding the same
# file on one of those cores (skyvue-bench BM_StbLoadFile) and OpenImageIO's
# oiiotool reading it on both (--printstats, which reads every pixel). Every
# run measures each of them in turn, so that a machine whose speed drifts
# over minutes slows all of them alike; ours/stb is the median of the runs'
# own ratios.
#
# The pictures are written at run time with oiiotool into a temporary folder
# and removed afterwards: a smooth sky over a noisy ground, as run-length
# Radiance files of 16384 x 8192 and 24576 x 12288 and a 4096 x 2048 half ZIP
# OpenEXR file.
#
# With SKYVUE_BASELINE_CLI naming another build's skyvue-cli (an older
# commit, say), its render is measured the same way in the same run.
#
# usage: bench/whole_process.sh BUILD_DIR [CORE_A CORE_B] [RUNS]
set -euo pipefail
build=${1:?usage: bench/whole_process.sh BUILD_DIR [CORE_A CORE_B] [RUNS]}
core_a=${2:-2}
core_b=${3:-3}
runs=${4:-3}
cli="$build/tools/skyvue-cli"
bench="$build/bench/skyvue-bench"
for tool in "$cli" "$bench"; do
  [ -x "$tool" ] || { echo "missing $tool (configure with -DSKYVUE_BUILD_BENCH=ON)" >&2; exit 1; }
done
command -v oiiotool >/dev/null || { echo "oiiotool (openimageio-tools) is needed" >&2; exit 1; }
dir=$(mktemp -d /tmp/skyvue-whole-process-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# Sky and ground halves of a width x width/2 panorama.
make_panorama() {  # width out [oiiotool output options]
  local w=$1 h=$(( $1 / 2 )) half=$(( $1 / 4 )) out=$2
  shift 2
  oiiotool --pattern fill:top=0.3,0.5,1.2:bottom=0.5,0.65,0.9 "${w}x${half}" 3 \
    --pattern noise:type=uniform:min=0.05:max=0.15 "${w}x$(( h - half ))" 3 \
    --mosaic 1x2 "$@" -o "$out"
}
make_panorama 16384 "$dir/pano16k.hdr"
make_panorama 24576 "$dir/pano24k.hdr"
make_panorama 4096 "$dir/pano4k.exr" -d half --compression zip

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Wall seconds and peak RSS (MB) of one run of a command under /usr/bin/time -v.
measure() {
  local log="$dir/time.log"
  /usr/bin/time -v "$@" >/dev/null 2>"$log" || { cat "$log" >&2; return 1; }
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s }' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$log")
  echo "$wall $rss"
}

echo "cores $core_a,$core_b of $(nproc); $runs runs each, medians"
baseline=${SKYVUE_BASELINE_CLI:-}
printf '%-14s %10s %10s %12s %12s %12s %12s %10s %10s\n' file "ours s" "peak MB" "stb 1 core s" "ours/stb" "oiio 2 s" \
  "ours/oiio" "before s" "before MB"
for file in pano16k.hdr pano24k.hdr pano4k.exr; do
  path="$dir/$file"
  walls=() rsses=() oiios=() bwalls=() brsses=() stbs=() ratios=()
  stb_refused=""
  for ((i = 0; i < runs; ++i)); do
    read -r wall rss < <(SKYVUE_THREADS=2 measure taskset -c "$core_a,$core_b" "$cli" render "$path" "$dir/out.bmp" --frames 1)
    walls+=("$wall")
    rsses+=("$rss")
    read -r owall _ < <(measure taskset -c "$core_a,$core_b" oiiotool --threads 2 "$path" --printstats)
    oiios+=("$owall")
    if [[ $file == *.hdr && -z $stb_refused ]]; then
      # stb_image refuses pictures whose float size overflows its int
      # arithmetic (above 2 GB: the 24K one); it then reports no time.
      stb_ms=$(SKYVUE_BENCH_FILE="$path" taskset -c "$core_a" "$bench" --benchmark_filter='^BM_StbLoadFile' \
        --benchmark_format=csv 2>/dev/null | awk -F, '/BM_StbLoadFile/ { print $3 }')
      if [ -n "$stb_ms" ]; then
        stbs+=("$stb_ms")
        ratios+=("$(awk -v a="$wall" -v ms="$stb_ms" 'BEGIN { printf "%.4f", a / (ms / 1000) }')")
      else
        stb_refused=yes
      fi
    fi
    if [ -n "$baseline" ]; then
      # An older build may not read the file (OpenEXR): no figure then.
      if read -r bwall brss < <(SKYVUE_THREADS=2 measure taskset -c "$core_a,$core_b" "$baseline" render "$path" \
        "$dir/out.bmp" --frames 1 2>/dev/null); then
        bwalls+=("$bwall")
        brsses+=("$brss")
      fi
    fi
  done
  before="-" beforeMb="-"
  if [ ${#bwalls[@]} -gt 0 ]; then
    before=$(printf '%s\n' "${bwalls[@]}" | median)
    beforeMb=$(printf '%s\n' "${brsses[@]}" | median)
  fi
  ours=$(printf '%s\n' "${walls[@]}" | median)
  peak=$(printf '%s\n' "${rsses[@]}" | median)
  oiio=$(printf '%s\n' "${oiios[@]}" | median)
  stb="-"
  ratio="-"
  if [ ${#stbs[@]} -gt 0 ]; then
    stb=$(printf '%s\n' "${stbs[@]}" | median | awk '{ printf "%.3f", $1 / 1000 }')
    ratio=$(printf '%s\n' "${ratios[@]}" | median | awk '{ printf "%.2f", $1 }')
  elif [ -n "$stb_refused" ]; then
    stb="refused"
  fi
  printf '%-14s %10s %10s %12s %12s %12s %12s %10s %10s\n' "$file" "$ours" "$peak" "$stb" "$ratio" "$oiio" \
    "$(awk -v a="$ours" -v b="$oiio" 'BEGIN { printf "%.2f", a / b }')" "$before" "$beforeMb"
done
