#!/usr/bin/env bash
# Builds everything and runs what there is to run. Once the Corvale program is
# part of the build it opens the sample design with the printer emulator
# standing in for the printer; until then it starts the emulator alone, on
# sockets in a private folder, for the driver libraries to print to.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

runtime=$(mktemp -d "${TMPDIR:-/tmp}/corvale-run.XXXXXX")
trap 'kill "${printer:-}" 2>/dev/null || true; rm -rf "$runtime"' EXIT
export QELUSB_DEVICE=$runtime/qelusb.sock
export QEL_VELPA_DEVICE=$runtime/qelvelpa.sock
build/emulator/qel-printer --model twelve --usb "$QELUSB_DEVICE" --velpa "$QEL_VELPA_DEVICE" \
  --link "$runtime/com1" &
printer=$!
export QEL_COM1=$runtime/com1

if [ -x build/app/Corvale ]; then
  build/app/Corvale samples/motif.group
  exit 0
fi

cat <<TEXT

The Corvale program is not part of this build yet. Built here: the engine,
the driver libraries build/driver/libraries/R920A.so and QXR580.so, and the
printer emulator, now serving as a twelve-head printer:
  QELUSB_DEVICE=$QELUSB_DEVICE
  QEL_VELPA_DEVICE=$QEL_VELPA_DEVICE
  QEL_COM1=$QEL_COM1
Press Ctrl+C to stop it.
TEXT
wait "$printer"
