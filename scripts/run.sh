#!/usr/bin/env bash
# Builds everything and starts the Corvale program with the printer emulator
# standing in for a twelve-head printer, on sockets in a private folder.
# The profile is the user's (or $CORVALE_PROFILE_DIR's); when it names no
# printer model, Model 7 (R920A, built here) is seeded so printing reaches the
# emulator. The emulator stops when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

runtime=$(mktemp -d "${TMPDIR:-/tmp}/corvale-run.XXXXXX")
trap 'kill "${printer:-}" 2>/dev/null || true; wait "${printer:-}" 2>/dev/null || true; rm -rf "$runtime"' EXIT
export QELUSB_DEVICE=$runtime/qelusb.sock
export QEL_VELPA_DEVICE=$runtime/qelvelpa.sock
export QEL_COM1=$runtime/com1
build/emulator/qel-printer --model twelve --usb "$QELUSB_DEVICE" --velpa "$QEL_VELPA_DEVICE" \
  --link "$QEL_COM1" &
printer=$!

if [ -n "${CORVALE_PROFILE_DIR:-}" ]; then
  profile_dir=$CORVALE_PROFILE_DIR
else
  profile_dir=${XDG_CONFIG_HOME:-$HOME/.config}/corvale
fi
/usr/bin/python3 scripts/seed_printer_model.py "$profile_dir/Corvale.INI" 7

cat <<TEXT
Corvale starts with the printer emulator serving as a twelve-head printer.
Open the sample design with File > Open: $(pwd)/samples/motif.group
(a file named on the command line is not opened).
Profile: $profile_dir/Corvale.INI
TEXT
status=0
build/app/Corvale || status=$?
exit "$status"
