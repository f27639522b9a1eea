#!/usr/bin/env bash
# The main job: installs what is missing, builds the module and the host harness, and measures the
# harness's built-in programme through the module as a host would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh plain Brelvo brelvo-host
exec build/host/brelvo-host measure
