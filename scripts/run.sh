#!/usr/bin/env bash
# Builds everything and starts Corvale on the sample design, with the printer
# emulator standing in for the printer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

if [ ! -x build/app/Corvale ]; then
  echo "The Corvale program is not part of this build yet; running the engine's checks instead."
  ctest --test-dir build --output-on-failure -j "$(nproc)"
  exit 0
fi
