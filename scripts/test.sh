#!/usr/bin/env bash
# Installs what is missing, checks the formatting and the harness's folder order, builds and runs
# every test: plain, under AddressSanitizer with UndefinedBehaviorSanitizer, and in Release with
# GCC and with clang as users build it; builds the module and harness in Debug; fuzzes; runs the
# threading tests under ThreadSanitizer. Warnings are errors in every build here. Each step says
# how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-format.sh
bash scripts/check-host-layers.sh

run_ctest() {
  local dir=$1
  # GUI tests need a display; give them a virtual one when there is none.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)"
  else
    ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)"
  fi
}

step_start=$SECONDS
step_done() {
  echo "test.sh: $1 took $((SECONDS - step_start)) s"
  step_start=$SECONDS
}

bash scripts/build.sh plain
run_ctest build
# The measuring code chooses vector paths by the processor it runs on: run its tests once more on
# the paths of processors with four and with two doubles per vector.
for lanes in 4 2; do
  echo "Engine, product and binding tests with at most $lanes doubles per vector:"
  BRELVO_MAX_LANES=$lanes ctest --test-dir build --output-on-failure --parallel "$(nproc)" -L '^(engine|product|aax)$'
done

step_done "plain build and tests"

bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan
step_done "sanitizer build and tests"

# As users and packagers build it: Release (-O3) with GCC and with clang, every test in each; and
# the module and harness alone in Debug, without the tests' dependencies.
for preset in release release-clang; do
  bash scripts/build.sh "$preset"
  run_ctest "build-$preset"
  step_done "$preset build and tests"
done
bash scripts/build.sh debug
build-debug/host/brelvo-host describe >/dev/null
step_done "debug build"

bash scripts/fuzz.sh
step_done "fuzzing"

# The threading tests once more under ThreadSanitizer: the meters rebuilt while unlocked readers
# and the idle thread read them, the host, audio and GUI-timer threads on one instance, and the mode
# display asked for by a host thread while the GUI draws, the GUI timer's meters and readouts while
# the meter set is replaced.
# The editor's threads too: audio rendering while the editor's timer runs, it opens and closes, and its
# About box opens; a user's edits between a host thread's set and the timer's tick.
# And the harness's signal clean-up reading the temporary files' names while they are registered.
tsan_tests=(product_test_stress product_test_idle_hook aax_test_iplug_aax aax_test_gui_bridge
  productgui_test_mode_display_threads linux_test_editor_threads productgui_test_meters_readouts
  host_test_signal_cleanup)
bash scripts/build.sh tsan "${tsan_tests[@]}"
tsan_filter="^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a ctest --test-dir build-tsan --output-on-failure -R "$tsan_filter"
else
  ctest --test-dir build-tsan --output-on-failure -R "$tsan_filter"
fi
step_done "threading tests"
