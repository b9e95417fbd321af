#!/usr/bin/env bash
# Playback soak, run on demand (not part of ./test): builds an optimised engine-only build in build/soak and
# plays songs and styles for MINUTES minutes with edits, tempo changes, mutes, stops and restarts in between.
#
#   tools/soak.sh MINUTES [soak options: --seed=N --window=SECONDS --warmup=SECONDS --log-limit=N --verbose]
#
# Files played: the real-world MIDI files and styles of ../shared/testdata, the bundle's styles (made from
# bundle/styles) and its karaoke songs (made from bundle/songs). Exit code 0 when every check held.
# SOAK_JOBS sets the build's parallel jobs (default 2).
set -euo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+([.][0-9]+)?$ ]]; then
  echo "usage: $0 MINUTES [--seed=N] [--window=SECONDS] [--warmup=SECONDS] [--log-limit=N] [--verbose]" >&2
  exit 2
fi
minutes=$1
shift

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/soak
data=$root/../shared/testdata

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_WITH_QT=OFF -DZEL_BUILD_TESTS=OFF \
    -DZEL_BUILD_BENCH=OFF -DZEL_BUILD_SOAK=ON >/dev/null
fi
cmake --build "$build" -j "${SOAK_JOBS:-2}" --target soak soak_make_style soak_make_karaoke

# The bundle's styles and karaoke songs, made as the bundle build makes them.
files=$build/files
mkdir -p "$files/styles" "$files/songs"
"$build/tools/soak/soak_make_style" "$root/bundle/styles" "$files/styles" >/dev/null
for song in "$root"/bundle/songs/*.karaoke; do
  out="$files/songs/$(basename "${song%.karaoke}").mid"
  [[ -f $out && $out -nt $song ]] && continue
  "$build/tools/soak/soak_make_karaoke" "$song" "$out" >/dev/null 2>&1 || rm -f "$out"
done

folders=("$files/styles" "$files/songs")
[[ -d $data/midi ]] && folders+=("$data/midi")
[[ -d $data/styles ]] && folders+=("$data/styles")

exec "$build/tools/soak/soak" --minutes="$minutes" "$@" "${folders[@]}"
