#!/usr/bin/env bash
# Configures and builds one of the named builds (CMakePresets.json): scripts/build.sh PRESET [targets...]
set -euo pipefail
preset=$1; shift
cd "$(dirname "$0")/.."
cmake --preset "$preset" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset "$preset" --parallel "$(nproc)" --target "$@"
else
  cmake --build --preset "$preset" --parallel "$(nproc)"
fi
