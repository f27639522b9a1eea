#!/usr/bin/env bash
# brelvo-host measure beside ffmpeg's ebur128 filter on long programmes: time and peak memory.
#
#   bash bench/host/measure_vs_ffmpeg.sh [--host PATH] [--module PATH] [--runs N] [--folder DIR] [--lengths "600 1800"]
#
# Needs sox (to make the files), ffmpeg (only as the comparison) and GNU time (/usr/bin/time). Build
# the plain preset first (RelWithDebInfo): the default host is build/host/brelvo-host with its own
# module. The files (pink noise with a slow tremolo, 24-bit at 48 kHz, stereo and 5.1, 10 and 30
# minutes: about 2.8 GB) are made once in the folder (default /tmp/brelvo-measure-bench) and kept
# for later runs; delete it when done. Each file is measured RUNS times (default 5), the two programs
# alternating; the table shows the median of the per-run time ratios (brelvo-host / ffmpeg), the
# median times and the largest peak resident size of each (the harness's includes the virtual
# display it may start). Run it with DISPLAY unset to measure as on a machine without a display.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
host=$root/build/host/brelvo-host
module=
runs=5
folder=/tmp/brelvo-measure-bench
lengths="600 1800"
while [ $# -gt 0 ]; do
  case $1 in
  --host) host=$2; shift 2 ;;
  --module) module=$2; shift 2 ;;
  --runs) runs=$2; shift 2 ;;
  --folder) folder=$2; shift 2 ;;
  --lengths) lengths=$2; shift 2 ;;
  *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
for tool in sox ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "this benchmark needs $tool" >&2; exit 1; }
done
hostArgs=()
[ -n "$module" ] && hostArgs=(--module "$module")

mkdir -p "$folder"
files=()
for seconds in $lengths; do
  for channels in 2 6; do
    file=$folder/pink-${channels}ch-${seconds}s.wav
    if [ ! -s "$file" ]; then
      echo "making $file" >&2
      sox -n -r 48000 -b 24 -c "$channels" "$file.part.wav" synth "$seconds" pinknoise tremolo 0.05 70 gain -18
      mv "$file.part.wav" "$file"
    fi
    files+=("$file")
  done
done

# Runs a command under GNU time; prints "seconds peak-KiB". The command's own output is dropped.
timed() {
  local report
  report=$(mktemp)
  /usr/bin/time -f "%e %M" -o "$report" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; rm -f "$report"; exit 1; }
  tail -n 1 "$report"
  rm -f "$report"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf "%-28s %7s %9s %9s %12s %12s\n" file ratio "host s" "ffmpeg s" "host MiB" "ffmpeg MiB"
for file in "${files[@]}"; do
  ratios=() hostTimes=() ffTimes=() hostPeak=0 ffPeak=0
  for ((run = 0; run < runs; ++run)); do
    read -r hostTime hostKiB < <(timed "$host" "${hostArgs[@]}" measure "$file" --set "Type=EBU")
    read -r ffTime ffKiB < <(timed ffmpeg -nostats -i "$file" -af ebur128=peak=true -f null -)
    ratios+=("$(awk -v a="$hostTime" -v b="$ffTime" 'BEGIN { print a / b }')")
    hostTimes+=("$hostTime") ffTimes+=("$ffTime")
    ((hostKiB > hostPeak)) && hostPeak=$hostKiB
    ((ffKiB > ffPeak)) && ffPeak=$ffKiB
  done
  printf "%-28s %7.2f %9.2f %9.2f %12.0f %12.0f\n" "$(basename "$file")" \
    "$(printf "%s\n" "${ratios[@]}" | median)" "$(printf "%s\n" "${hostTimes[@]}" | median)" \
    "$(printf "%s\n" "${ffTimes[@]}" | median)" "$((hostPeak / 1024))" "$((ffPeak / 1024))"
done
