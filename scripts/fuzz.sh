#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short, fixed time.
# Usage: scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVALE_FUZZ=ON -DCORVALE_BUILD_GUI=OFF -DCORVALE_BUILD_BENCH=OFF
cmake --build build-fuzz -j "$(nproc)"

shopt -s nullglob
targets=(build-fuzz/tests/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets yet."
  exit 0
fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=tests/fuzz/seeds/${name%_fuzz}
  [ -d "$seeds" ] || seeds=
  echo "Fuzzing $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" $seeds >"build-fuzz/$name.log" 2>&1 || {
    tail -n 60 "build-fuzz/$name.log"
    echo "$name found a failure"
    exit 1
  }
done
echo "Fuzzing done: ${#targets[@]} targets, no failure."
