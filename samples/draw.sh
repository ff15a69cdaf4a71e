#!/usr/bin/env bash
# Redraws the sample design in this folder with the engine's codecs.
# Usage: samples/draw.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# A fresh checkout has no build folder yet.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target corvale_engine corvale_platform
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O2 -I. samples/DrawSamples.cpp -o "$out/DrawSamples" \
  "$build/engine/libcorvale_engine.a" "$build/platform/libcorvale_platform.a" -ldl -pthread
"$out/DrawSamples" samples
