#!/usr/bin/env bash
# Copies the benchmark's files with Corvale's codecs, with vips and with
# ImageMagick's convert, in one run, and prints wall time and peak resident
# memory of each (medians of RUNS runs, default 3), with the ratio against the
# vips copy of the same file. Saves are compared durable with durable: every
# reference copy is followed by `sync` of its output, as Corvale's saves reach
# the disk before they return. A reference that fails or leaves no output is
# reported as such, never as a ratio.
#   8-bit TIFF 20000 x 20000 and 1-bit PCX 40000 x 40000: 64 MB tile budget.
#   24-bit TIFF 10000 x 10000: 64 MB and 2 GB tile budgets.
# Usage: bench/formats_compare.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-3}
export CORVALE_BENCH_DIR=${CORVALE_BENCH_DIR:-${TMPDIR:-/tmp}/corvale-bench}
mkdir -p "$CORVALE_BENCH_DIR"
# ImageMagick (convert, and vips through its ImageMagick saver) with sides
# above Debian's default limit and the same 64 MB of memory.
export MAGICK_CONFIGURE_PATH="$PWD/bench/magick"
export MAGICK_TEMPORARY_PATH="$CORVALE_BENCH_DIR"
cmake --build "$build" --target formats_bench
bench="$build/bench/formats_bench"
for b in TiffCopy PcxCopy Tiff24Copy/64; do "$bench" --benchmark_filter="^$b" >/dev/null; done # draws the inputs

# label output command...: runs the command RUNS times; prints "label seconds
# peakMB" with the medians, or "label failed" when a run exits non-zero or
# leaves no output file.
measure() {
  local label=$1 output=$2
  shift 2
  local report="$CORVALE_BENCH_DIR/time.txt" times=() peaks=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$output"
    if ! /usr/bin/time -f "%e %M" -o "$report" "$@" >/dev/null 2>&1 || [ ! -s "$output" ]; then
      echo "$label failed"
      return
    fi
    local t
    t=$(tail -1 "$report")
    times+=("${t% *}")
    peaks+=("$(( ${t#* } / 1024 ))")
  done
  echo "$label $(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p")" \
    "$(printf '%s\n' "${peaks[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p")"
}
# output command...: the command, then its output synced to the disk.
durable=(bash -c '"${@:2}" && sync "$1"' durable)

d=$CORVALE_BENCH_DIR
results=$(
  measure corvale-tiff "$d/copy-grey20000.tif" "$bench" --benchmark_filter='^TiffCopy/'
  measure vips-tiff "$d/vips.tif" "${durable[@]}" "$d/vips.tif" vips copy "$d/grey20000.tif" "$d/vips.tif"
  measure convert-tiff "$d/convert.tif" "${durable[@]}" "$d/convert.tif" /usr/bin/convert "$d/grey20000.tif" "$d/convert.tif"
  measure corvale-pcx "$d/copy-bilevel40000.pcx" "$bench" --benchmark_filter='^PcxCopy/'
  # vips copy cannot write PCX; its ImageMagick saver does the same conversion.
  measure vips-pcx "$d/vips.pcx" "${durable[@]}" "$d/vips.pcx" vips magicksave "$d/bilevel40000.pcx" "$d/vips.pcx" --format=PCX
  measure convert-pcx "$d/convert.pcx" "${durable[@]}" "$d/convert.pcx" /usr/bin/convert "$d/bilevel40000.pcx" "$d/convert.pcx"
  measure corvale-rgb64M "$d/copy-rgb10000.tif" "$bench" --benchmark_filter='^Tiff24Copy/64/'
  measure corvale-rgb2G "$d/copy-rgb10000.tif" "$bench" --benchmark_filter='^Tiff24Copy/2048/'
  measure vips-rgb "$d/vips-rgb.tif" "${durable[@]}" "$d/vips-rgb.tif" vips copy "$d/rgb10000.tif" "$d/vips-rgb.tif"
)
echo "$results" | awk '
  { if ($2 == "failed") failed[$1] = 1; else { t[$1] = $2; m[$1] = $3 }; order[NR] = $1 }
  END {
    printf "%-16s %10s %10s %12s %12s\n", "run", "seconds", "peak MB", "time/vips", "peak-64 MB"
    for (i = 1; i <= NR; i++) {
      k = order[i]; split(k, p, "-"); kind = p[2]; sub(/64M|2G/, "", kind); ref = "vips-" kind
      if (k in failed) { printf "%-16s %s\n", k, "failed"; continue }
      if (ref in failed) { printf "%-16s %10.2f %10d %12s %12d\n", k, t[k], m[k], "reference failed", m[k] - 64; continue }
      printf "%-16s %10.2f %10d %12.2f %12d\n", k, t[k], m[k], (t[ref] > 0 ? t[k] / t[ref] : 0), m[k] - 64
    }
  }'
