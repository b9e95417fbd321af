#!/usr/bin/env bash
# Renders a MIDI file through the program's playback path (player thread, due times, the built-in synthesizer's
# writer) into a WAV file, in real time, with no audio device: the synthesizer's output is a paced output in
# memory asking for PERIOD frames at a time (default 512) as a sound card does.
#
#   tools/render.sh IN.mid OUT.wav [--period=FRAMES]
#
# Builds an optimised engine-only build in build/render. ZEL_SOUNDFONT picks the SoundFont.
set -euo pipefail
if [[ $# -lt 2 ]]; then
  echo "usage: $0 IN.mid OUT.wav [--period=FRAMES]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/render
bash "$root/tools/deps.sh"
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_WITH_QT=OFF -DZEL_BUILD_TESTS=OFF \
    -DZEL_BUILD_BENCH=OFF -DZEL_BUILD_RENDER=ON >/dev/null
fi
cmake --build "$build" -j "${RENDER_JOBS:-2}" --target render >/dev/null
exec "$build/tools/render/render" "$@"
