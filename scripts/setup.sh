#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: asks apt only when a package is missing. Runs as root (or with sudo).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
  libcairo2-dev libtinyxml-dev libgtk-3-dev libsndfile1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libebur128-dev espeak-ng sox libsox-fmt-all ffmpeg xvfb xauth locales unicode-data nlohmann-json3-dev
  fonts-dejavu-core fonts-open-sans fonts-dseg
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
