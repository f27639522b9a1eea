#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds twice (plain, and under AddressSanitizer with
# UndefinedBehaviorSanitizer) and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-format.sh

run_ctest() {
  local dir=$1
  # GUI tests need a display; give them a virtual one when there is none.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)"
  else
    ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)"
  fi
}

bash scripts/build.sh plain
run_ctest build
# The measuring code chooses vector paths by the processor it runs on: run its tests once more on
# the paths of processors with four and with two doubles per vector.
for lanes in 4 2; do
  echo "Engine, product and binding tests with at most $lanes doubles per vector:"
  BRELVO_MAX_LANES=$lanes ctest --test-dir build --output-on-failure --parallel "$(nproc)" -L '^(engine|product|aax)$'
done

bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan

bash scripts/fuzz.sh

# The threading tests once more under ThreadSanitizer: the meters rebuilt while unlocked readers
# and the idle thread read them, the host, audio and GUI-timer threads on one instance, and the mode
# display asked for by a host thread while the GUI draws, the GUI timer's meters and readouts while
# the meter set is replaced.
# The editor's threads too: audio rendering while the editor's timer runs and it opens and closes.
tsan_tests=(product_test_stress product_test_idle_hook aax_test_iplug_aax productgui_test_mode_display_threads
  linux_test_editor_threads productgui_test_meters_readouts)
bash scripts/build.sh tsan "${tsan_tests[@]}"
tsan_filter="^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a ctest --test-dir build-tsan --output-on-failure -R "$tsan_filter"
else
  ctest --test-dir build-tsan --output-on-failure -R "$tsan_filter"
fi

