#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset, clang) and fuzzes the MIDI file reader and writer, then the style
# file reader, writer and accompaniment.
# Usage: [FUZZ_TARGETS="smf_fuzz style_fuzz"] bash tools/fuzz.sh [SECONDS] [libFuzzer options, e.g. -jobs=2 -workers=2]
# SECONDS (default 10) is the total: each target gets an equal share. The seed corpus is made from the shared test
# files in a temporary folder; inputs that crash are kept in build/fuzz/crashes/. Exits non-zero when a fuzzer
# finds a crash. With one target, a folder given among the options (e.g. build/fuzz/corpus_style) keeps the inputs
# found, so that the next run goes on from them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds="${1:-10}"
[ $# -gt 0 ] && shift
testdata="${ZEL_TESTDATA:-$root/../shared/testdata}"
read -r -a targets <<< "${FUZZ_TARGETS:-smf_fuzz style_fuzz}"
share=$(( seconds / ${#targets[@]} ))
[ "$share" -lt 1 ] && share=1

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}" -j 4

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir -p "$corpus/smf_fuzz" "$corpus/style_fuzz"
for f in "$testdata"/midi/* "$testdata"/styles/*; do
  [ -f "$f" ] && cp "$f" "$corpus/smf_fuzz/"
done
for f in "$testdata"/styles/*; do
  [ -f "$f" ] && cp "$f" "$corpus/style_fuzz/"
done
mkdir -p build/fuzz/crashes build/fuzz/logs
cd build/fuzz/logs
for t in "${targets[@]}"; do
  echo "== $t (${share} s)"
  "$root/build/fuzz/tests/fuzz/$t" -max_total_time="$share" -artifact_prefix="$root/build/fuzz/crashes/$t-" \
    -print_final_stats=1 "$@" "$corpus/$t"
done
