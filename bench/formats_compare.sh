#!/usr/bin/env bash
# Copies the benchmark's TIFF and PCX files with Corvale's codecs (64 MB tile
# budget), with vips and with ImageMagick's convert, in one run, and prints
# wall time and peak resident memory of each, with the ratios against vips.
# Usage: bench/formats_compare.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export CORVALE_BENCH_DIR=${CORVALE_BENCH_DIR:-${TMPDIR:-/tmp}/corvale-bench}
mkdir -p "$CORVALE_BENCH_DIR"
# ImageMagick (convert, and vips through its ImageMagick saver) with sides
# above Debian's default limit and the same 64 MB of memory.
export MAGICK_CONFIGURE_PATH="$PWD/bench/magick"
export MAGICK_TEMPORARY_PATH="$CORVALE_BENCH_DIR"
cmake --build "$build" --target formats_bench
bench="$build/bench/formats_bench"
for b in TiffCopy PcxCopy; do "$bench" --benchmark_filter="^$b/" >/dev/null; done   # draws the inputs

measure() { # label, command...: prints "label seconds peakMB"
  local label=$1
  shift
  local report="$CORVALE_BENCH_DIR/time.txt"
  /usr/bin/time -f "%e %M" -o "$report" "$@" >/dev/null 2>&1
  local t
  t=$(tail -1 "$report")
  echo "$label ${t% *} $(( ${t#* } / 1024 ))"
}

tif="$CORVALE_BENCH_DIR/grey20000.tif"
pcx="$CORVALE_BENCH_DIR/bilevel40000.pcx"
results=$(
  measure corvale-tiff "$bench" --benchmark_filter='^TiffCopy/'
  measure vips-tiff vips copy "$tif" "$CORVALE_BENCH_DIR/vips.tif"
  measure convert-tiff /usr/bin/convert "$tif" "$CORVALE_BENCH_DIR/convert.tif"
  measure corvale-pcx "$bench" --benchmark_filter='^PcxCopy/'
  # vips copy cannot write PCX; its ImageMagick saver does the same conversion.
  measure vips-pcx vips magicksave "$pcx" "$CORVALE_BENCH_DIR/vips.pcx" --format=PCX
  measure convert-pcx /usr/bin/convert "$pcx" "$CORVALE_BENCH_DIR/convert.pcx"
)
echo "$results" | awk '
  { t[$1] = $2; m[$1] = $3; order[NR] = $1 }
  END {
    printf "%-14s %10s %10s %12s %12s\n", "run", "seconds", "peak MB", "time/vips", "peak-64 MB"
    for (i = 1; i <= NR; i++) {
      k = order[i]; split(k, p, "-"); ref = "vips-" p[2]
      printf "%-14s %10.2f %10d %12.2f %12d\n", k, t[k], m[k], (t[ref] > 0 ? t[k] / t[ref] : 0), m[k] - 64
    }
  }'
