#!/usr/bin/env bash
# Builds the libFuzzer targets and fuzzes them. Targets on the engine alone are built with the fuzz preset
# (build/fuzz); targets that read through program code need Qt and are built from the same preset with Qt on in
# build/fuzz-qt, together with the bundle, whose files serve as seeds.
# Usage: [FUZZ_TARGETS="smf_fuzz style_fuzz ..."] [FUZZ_CORPUS=folder] [FUZZ_KEEP_GOING=1] [FUZZ_BUILD=0]
#        bash tools/fuzz.sh [SECONDS] [libFuzzer options, e.g. -seed=1 -runs=1000]
#        bash tools/fuzz.sh build      (builds the targets and runs none)
# SECONDS (default 10) is the total: each target gets an equal share. The seeds are made from the shared test
# files, the bundle and tests/fuzz/seeds/<target>/; the inputs found go to FUZZ_CORPUS/<target> (kept for the
# next run) or to a temporary folder. Inputs that crash are kept in build/fuzz/crashes/. FUZZ_KEEP_GOING=1 runs
# the fuzzer in a child process that is restarted after each finding (for long runs). Exits non-zero when a
# fuzzer finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds="${1:-10}"
[ $# -gt 0 ] && shift
build_only=0
[ "$seconds" = build ] && build_only=1 && seconds=1
testdata="${ZEL_TESTDATA:-$root/../shared/testdata}"
engine_targets="smf_fuzz smfload_fuzz style_fuzz config_fuzz eventtext_fuzz songfile_fuzz songsource_fuzz vorloops_fuzz tmpl_fuzz tws_fuzz nct_fuzz cct_fuzz sflevels_fuzz"
qt_targets="sheet_fuzz appconfig_fuzz textenc_fuzz remote_fuzz lyrics_fuzz saveinfo_fuzz playlist_fuzz ins_fuzz picture_fuzz"
read -r -a targets <<< "${FUZZ_TARGETS:-$engine_targets $qt_targets}"
share=$(( seconds / ${#targets[@]} ))
[ "$share" -lt 1 ] && share=1

needs_qt() { [[ " $qt_targets " == *" $1 "* ]]; }
want_engine=() want_qt=()
for t in "${targets[@]}"; do
  if needs_qt "$t"; then want_qt+=("$t"); else want_engine+=("$t"); fi
done

# The bundle's tools run instrumented while it is built: leaks at their exit are not this run's business.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
# FUZZ_BUILD=0: the targets were built by an earlier call.
[ "${FUZZ_BUILD:-1}" = 0 ] && want_engine=() && want_qt=()
if [ ${#want_engine[@]} -gt 0 ]; then
  cmake --preset fuzz >/dev/null
  # The whole engine builds with clang as well.
  cmake --build --preset fuzz --target tqseq "${want_engine[@]}" -j 4
fi
bundle="$root/build/fuzz-qt/Zelmora v3.1.app/Contents"
if [ ${#want_qt[@]} -gt 0 ]; then
  cmake --preset fuzz -B build/fuzz-qt -DZEL_WITH_QT=ON >/dev/null
  cmake --build build/fuzz-qt --target zel_bundle "${want_qt[@]}" -j 4
fi
unset ASAN_OPTIONS
[ $build_only = 1 ] && exit 0
# Without the Qt fuzz build, the sanitizer build's bundle gives the same seeds.
[ -d "$bundle" ] || bundle="$root/build/asan/Zelmora v3.1.app/Contents"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds="$work/seeds"
add() { # target, files... (for the targets of this run only)
  local t=$1; shift
  [ -d "$seeds/$t" ] && [ $# -gt 0 ] && cp "$@" "$seeds/$t/"
  return 0
}
for t in "${targets[@]}"; do
  mkdir -p "$seeds/$t"
  [ -d "tests/fuzz/seeds/$t" ] && cp tests/fuzz/seeds/"$t"/* "$seeds/$t/" 2>/dev/null || true
done
shopt -s nullglob
add smf_fuzz "$testdata"/midi/* "$testdata"/styles/* "$bundle"/Songs/*.kar "$bundle"/Styles/*
add smfload_fuzz "$testdata"/midi/* "$testdata"/styles/* "$bundle"/Songs/*.kar "$bundle"/Styles/*
add style_fuzz "$testdata"/styles/* "$bundle"/Styles/*
add songfile_fuzz "$bundle"/Songs/*.sng
add songsource_fuzz bundle/songs/*.karaoke
add sheet_fuzz bundle/songs/*.txt
add textenc_fuzz bundle/songs/*.txt
# The instrument files of the first edition's bundle.
for d in build/fuzz-qt/bundle/varnolo/Files build/asan/bundle/varnolo/Files; do
  [ -d "$d" ] && add ins_fuzz "$d"/*.ins && break
done
# The pictures of the first edition's bundle (the most kinds).
for d in "build/fuzz-qt/Varnolo v12.2.app/Contents/Resources" "build/asan/Varnolo v12.2.app/Contents/Resources"; do
  [ -d "$d" ] && add picture_fuzz "$d"/*.bmp "$d"/*.gif "$d"/*.jpg && break
done
# The second edition's loops file.
for d in build/fuzz-qt/bundle/edition2/Files build/asan/bundle/edition2/Files; do
  [ -d "$d" ] && add vorloops_fuzz "$d"/midiloops.mid && break
done
# MIDI and karaoke files that the lyrics target imports as the user does.
add lyrics_fuzz "$testdata"/midi/* "$bundle"/Songs/*.kar "$bundle"/Songs/*.mid
# Configuration images without their checksum: the targets put size and checksum right themselves.
for t in config_fuzz appconfig_fuzz; do
  for f in "$bundle"/Files/*.cfg; do
    [ -d "$seeds/$t" ] && head -c -4 "$f" > "$seeds/$t/$(basename "$f")"
  done
done
shopt -u nullglob

mkdir -p build/fuzz/crashes build/fuzz/logs
# Inputs a target reads whole for every run are kept small enough for a useful rate: the MIDI loader's cost
# grows with the events, and 16 KiB holds a bundle style with its settings at the end.
max_len_of() {
  case "$1" in
    smfload_fuzz) echo 8192 ;;
    vorloops_fuzz) echo 8192 ;;
    style_fuzz) echo 16384 ;;
  esac
}
keep_going=()
[ "${FUZZ_KEEP_GOING:-0}" = 1 ] && keep_going=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
status=0
# Caches that Qt and the system libraries keep for the life of the process are no leaks of ours.
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0"
cd build/fuzz/logs
for t in "${targets[@]}"; do
  if needs_qt "$t"; then bin="$root/build/fuzz-qt/tests/fuzz/$t"; else bin="$root/build/fuzz/tests/fuzz/$t"; fi
  corpus="${FUZZ_CORPUS:-$work/corpus}/$t"
  mkdir -p "$corpus"
  limit=()
  [ -n "$(max_len_of "$t")" ] && [[ " $* " != *" -max_len="* ]] && limit=(-max_len="$(max_len_of "$t")")
  echo "== $t (${share} s)"
  "$bin" -max_total_time="$share" -artifact_prefix="$root/build/fuzz/crashes/$t-" -print_final_stats=1 \
    "${limit[@]}" "${keep_going[@]}" "$@" "$corpus" "$seeds/$t" || status=1
done
exit $status
