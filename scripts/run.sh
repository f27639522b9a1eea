#!/usr/bin/env bash
# The main job: installs what is missing, builds the module and the host harness, and measures the
# harness's built-in programme through the module in each of the three modes, as a host would with
# the editor open: the readouts as the editor shows them, the "OUT:" parameters, and a snapshot of
# the editor's window per mode.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh plain Brelvo brelvo-host
snapshots=build/snapshots
mkdir -p "$snapshots"
for mode in RMS EBU DIAL; do
  echo
  echo "=== \"$mode\" mode ==="
  build/host/brelvo-host measure --set "Type=$mode" --snapshot "$snapshots/measure-$mode.png"
done
echo
echo "Snapshots of the editor, one per mode: $(realpath "$snapshots")/measure-{RMS,EBU,DIAL}.png"
