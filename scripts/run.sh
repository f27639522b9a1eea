#!/usr/bin/env bash
# The main job: installs what is missing, builds, and measures what the build can measure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -x build/host/brelvo-host ]; then
  exec build/host/brelvo-host measure
fi
echo "The host harness is not built yet: only the measurement engine library and its tests exist."
echo "Run scripts/test.sh to test the engine."
