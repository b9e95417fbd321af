#!/usr/bin/env bash
# Builds the libFuzzer targets and fuzzes them. Targets on the engine alone are built with the fuzz preset
# (build/fuzz); targets that read through program code need Qt and are built from the same preset with Qt on in
# build/fuzz-qt, together with the bundle, whose files serve as seeds.
# Usage: [FUZZ_TARGETS="smf_fuzz style_fuzz ..."] [FUZZ_CORPUS=folder] [FUZZ_KEEP_GOING=1] [FUZZ_BUILD=0]
#        bash tools/fuzz.sh [SECONDS] [libFuzzer options, e.g. -seed=1 -runs=1000]
#        bash tools/fuzz.sh build      (builds the targets and runs none)
#        bash tools/fuzz.sh short      (every engine target, a fixed seed and number of runs each: ./test)
#        bash tools/fuzz.sh check      (every target in tests/fuzz is run by this script and by ./test)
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
engine_targets="smf_fuzz smfload_fuzz style_fuzz config_fuzz eventtext_fuzz songfile_fuzz songsource_fuzz vorloops_fuzz tmpl_fuzz tws_fuzz nct_fuzz cct_fuzz sflevels_fuzz numtext_fuzz installrec_fuzz"
qt_targets="sheet_fuzz appconfig_fuzz textenc_fuzz remote_fuzz lyrics_fuzz saveinfo_fuzz playlist_fuzz ins_fuzz picture_fuzz"
# The short run of each engine target in ./test: a fixed seed and this many inputs. The targets that read
# through program code run in the sanitizer build's tests instead (zel_fuzz_replay in tests/CMakeLists.txt).
short_runs="smf_fuzz:2000 smfload_fuzz:150 style_fuzz:120 config_fuzz:3000 eventtext_fuzz:3000 songfile_fuzz:10000 songsource_fuzz:1000 vorloops_fuzz:300 tmpl_fuzz:5000 tws_fuzz:3000 nct_fuzz:3000 cct_fuzz:3000 sflevels_fuzz:3000 numtext_fuzz:20000 installrec_fuzz:20000"

# Every target built from tests/fuzz is in one of the lists, has a short run or a replay test, and no list
# names a target that is not there.
if [ "$seconds" = check ]; then
  status=0
  built=$(sed -n 's/^.*zel_fuzz_target(\([a-z0-9_]*\).*$/\1/p; s/^foreach(t \(.*\)$/\1/p; s/^ *\([a-z0-9_ ]*_fuzz\))$/\1/p' tests/fuzz/CMakeLists.txt | tr ' ' '\n' | grep '_fuzz$' | sort -u)
  sources=$(cd tests/fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|\.cpp$||' | sort -u)
  listed=$(printf '%s\n' $engine_targets $qt_targets | sort -u)
  if [ "$built" != "$sources" ]; then
    echo "tests/fuzz/CMakeLists.txt builds: $(echo $built); tests/fuzz holds: $(echo $sources)" >&2
    status=1
  fi
  for t in $sources; do
    if [[ " $engine_targets " == *" $t "* ]]; then
      [[ " $short_runs " == *" $t:"* ]] || { echo "$t has no short run (short_runs in tools/fuzz.sh)" >&2; status=1; }
    elif [[ " $qt_targets " == *" $t "* ]]; then
      grep -q "zel_fuzz_replay($t " tests/CMakeLists.txt ||
        { echo "$t has no replay test (zel_fuzz_replay in tests/CMakeLists.txt)" >&2; status=1; }
    else
      echo "$t is built but not run: add it to engine_targets or qt_targets in tools/fuzz.sh" >&2
      status=1
    fi
  done
  for t in $listed; do
    [[ " $(echo $sources) " == *" $t "* ]] || { echo "tools/fuzz.sh names $t, which tests/fuzz does not hold" >&2; status=1; }
  done
  [ $status = 0 ] && echo "Every fuzz target is run: $(echo $sources | wc -w) targets."
  exit $status
fi

# The short run: every engine target, built once, then each with its number of inputs.
if [ "$seconds" = short ]; then
  targets=$(for run in $short_runs; do printf '%s ' "${run%%:*}"; done)
  mkdir -p build
  if ! FUZZ_TARGETS="$targets" bash tools/fuzz.sh build > build/fuzz.log 2>&1; then
    tail -40 build/fuzz.log
    echo "The fuzz targets do not build: see build/fuzz.log." >&2
    exit 1
  fi
  for run in $short_runs; do
    if FUZZ_BUILD=0 FUZZ_TARGETS=${run%%:*} bash tools/fuzz.sh 60 -seed=1 -runs=${run##*:} > build/fuzz.log 2>&1; then
      echo "Fuzzing ${run%%:*}: no crash ($(grep -o 'Done [0-9]* runs' build/fuzz.log | tail -1))."
    else
      tail -40 build/fuzz.log
      echo "Fuzzing found a crash: see build/fuzz.log and build/fuzz/crashes/." >&2
      exit 1
    fi
  done
  exit 0
fi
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
