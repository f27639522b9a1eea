#!/usr/bin/env bash
# Installs what is missing, builds twice (plain, and under AddressSanitizer with
# UndefinedBehaviorSanitizer) and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

run_ctest() {
  local dir=$1
  # GUI tests need a display; give them a virtual one when there is none.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)"
  else
    ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)"
  fi
}

bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest build

bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELVO_SANITIZE=ON -DBRELVO_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan

bash scripts/fuzz.sh

# The threading tests once more under ThreadSanitizer: the meters rebuilt while unlocked readers
# and the idle thread read them, and the host, audio and GUI-timer threads on one instance.
tsan_tests=(product_test_stress product_test_idle_hook aax_test_iplug_aax)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELVO_TSAN=ON -DBRELVO_BENCH=OFF >/dev/null
cmake --build build-tsan --parallel "$(nproc)" --target "${tsan_tests[@]}"
ctest --test-dir build-tsan --output-on-failure -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$"

