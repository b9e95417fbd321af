#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset, clang) and fuzzes the MIDI file reader and writer.
# Usage: bash tools/fuzz.sh [SECONDS] [libFuzzer options, e.g. -jobs=2 -workers=2]
# The seed corpus is made from the shared test files in a temporary folder; inputs that crash are kept in
# build/fuzz/crashes/. Exits non-zero when the fuzzer finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds="${1:-5}"
[ $# -gt 0 ] && shift
testdata="${ZEL_TESTDATA:-$root/../shared/testdata}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target smf_fuzz -j 4

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for f in "$testdata"/midi/* "$testdata"/styles/*; do
  [ -f "$f" ] && cp "$f" "$corpus/"
done
mkdir -p build/fuzz/crashes build/fuzz/logs
cd build/fuzz/logs
"$root/build/fuzz/tests/fuzz/smf_fuzz" -max_total_time="$seconds" -artifact_prefix="$root/build/fuzz/crashes/" \
  -print_final_stats=1 "$@" "$corpus"
