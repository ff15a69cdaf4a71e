#!/usr/bin/env bash
# Renders the program's main window with the sample design open, its menus,
# panels and About box, in English and in Simplified Chinese, under Xvfb into
# build/screenshots/ (PNG), for people to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "$(nproc)" --target Corvale
/usr/bin/python3 scripts/screenshots.py "$(pwd)/build/app/Corvale" "$(pwd)" "$(pwd)/build/screenshots"
