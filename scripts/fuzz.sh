#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# runs each from the committed seed corpus for a bounded time, and fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${BRELVO_FUZZ_SECONDS:-20}
# A fixed seed makes a run repeatable: every machine tries the same inputs in the same order, so a
# finding shows again where it is looked for. Another seed explores further.
seed=${BRELVO_FUZZ_SEED:-1}
targets=(state_chunk preset_file aax_chunk shape_render printable_text audio_input)

bash scripts/build.sh fuzz "${targets[@]/#/fuzz_}"

# Memory-backed scratch space where there is one: the preset-file target writes a file per input.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  # The state and chunk readers get the dictionary of the state format, the text target its own.
  dict=(-dict=tests/fuzz/state.dict)
  [ "$target" = shape_render ] && dict=()
  [ "$target" = printable_text ] && dict=(-dict=tests/fuzz/text.dict)
  # The audio input gets the containers' chunk names, and no allocation may follow a size a header claims.
  [ "$target" = audio_input ] && dict=(-dict=tests/fuzz/audio.dict -malloc_limit_mb=64)
  # New inputs go to the scratch folder; the committed seeds are only read. fontconfig keeps its
  # configuration until the process ends.
  TMPDIR="$work" LSAN_OPTIONS=suppressions=tests/support/fontconfig-lsan.supp \
    build-fuzz/tests/fuzz/fuzz_$target -max_total_time="$seconds" -seed="$seed" -timeout=10 -rss_limit_mb=2048 "${dict[@]}" \
    -print_final_stats=1 -artifact_prefix="build-fuzz/fuzz_$target-" "$work/$target" "tests/fuzz/corpus/$target"
done
