#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config lld
  qt6-base-dev qt6-base-dev-tools libgl-dev libfontconfig-dev
  libboost-context-dev librtmidi-dev libfluidsynth-dev
  fluid-soundfont-gm timgm6mb-soundfont
  libgtest-dev libgmock-dev libbenchmark-dev
  # The faces each bundle ships (bundle/CMakeLists.txt).
  fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra fonts-comic-neue
)
# The sanitizers' runtimes (libasan, libubsan, libtsan for the tsan preset) come with g++.
if [ "${1:-}" = "--test" ]; then
  # fonts-urw-base35: the second font set the layout and screenshot checks run under (./test).
  packages+=(clang libclang-rt-dev clang-format fonts-urw-base35)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
