#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short, fixed time.
# Usage: scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVALE_FUZZ=ON -DCORVALE_BUILD_GUI=OFF -DCORVALE_BUILD_BENCH=OFF

shopt -s nullglob
sources=(tests/fuzz/*_fuzz.cpp)
if [ ${#sources[@]} -eq 0 ]; then
  echo "No fuzz targets yet."
  exit 0
fi
names=()
for s in "${sources[@]}"; do
  names+=("$(basename "$s" .cpp)")
done
cmake --build build-fuzz -j "$(nproc)" --target "${names[@]}"

for name in "${names[@]}"; do
  t=build-fuzz/tests/fuzz/$name
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=tests/fuzz/seeds/${name%_fuzz}
  [ -d "$seeds" ] || seeds=
  echo "Fuzzing $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="build-fuzz/$name-" \
    "$corpus" $seeds >"build-fuzz/$name.log" 2>&1 || {
    tail -n 60 "build-fuzz/$name.log"
    echo "$name found a failure"
    exit 1
  }
done
echo "Fuzzing done: ${#names[@]} targets, no failure."
