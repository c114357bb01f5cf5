#!/bin/bash
# Prints the built-in test page in each demo mode through the weave library
# and reads the command stream back with the independent decoder.
#   harness/demo.sh <build dir> <wine prefix>
set -euo pipefail
build=$(cd "$1" && pwd)
prefix=$2
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$build/bin"
status=0
for mode in draft interleave fine six-band; do
  echo "== $mode"
  "$root/scripts/wine-run" "$prefix" rzharness.exe . "$mode" "$out/$mode.cap" --width 1440
  "$root/scripts/wine-run" "$prefix" rzdecode.exe "$out/$mode.cap" || status=1
done
# The rendering module's road: the demo printer's current settings as the
# driver library's job and model records give them, printed in the mode
# and on the page they name.
if [ -n "${QZ_DEMO_PRINTER:-}" ]; then
  echo "== printer $QZ_DEMO_PRINTER"
  "$root/scripts/wine-run" "$prefix" rzharness.exe . printer "$out/printer.cap" --printer "$QZ_DEMO_PRINTER"
  "$root/scripts/wine-run" "$prefix" rzdecode.exe "$out/printer.cap" || status=1
fi
exit $status
