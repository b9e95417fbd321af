#!/usr/bin/env bash
# Takes a picture of every window and dialog that each edition's program offers: each program starts offscreen on a
# 1920 x 1080 screen with a fresh data folder (a HOME of its own) and writes OUTDIR/<program>/<window>.png, then
# quits. The views are drawn with songs and styles of the shared test data (../shared/testdata) loaded, when it is
# there. Fails
# (exit 1) when a window is blank (a single colour) or cannot be taken, when a control's text does not fit its box
# (but for the texts the program allows, each with its reason), when a dialog comes up, when the log gets an error
# line during a shot or the program's output shows a fault, or when a program ends badly. A program that is not
# built is skipped with a message.
#
#   tools/screenshots.sh OUTDIR                builds the programs (preset release, as ./run does), then takes them
#   tools/screenshots.sh --build DIR OUTDIR    takes them with the programs already built in DIR (build/asan, say)
#
# With ZEL_SCREENSHOTS_SCRATCH set, the programs' data folders are made in that folder (emptied first) rather than
# in a new temporary one: windows that show a path of their data folder then draw the same in two runs.
#
# The windows are listed in src/app/Screenshots.cpp (allShots), one line each. Beside each folder of pictures,
# OUTDIR/<program>.out holds the program's output and OUTDIR/<program>-log.txt its log.
set -euo pipefail

# The programs, in the order of their editions.
programs="varnolo vortelan lumetta zelmora"
# Log lines about the machine rather than the program: no sound or MIDI device on a build machine.
machine_lines='no MIDI system|FluidSynth: Failed to open the .* audio device|no audio output device'
# Output lines that are faults: sanitizer reports, an unhandled error, a failure of the run itself.
fault_output='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|Unhandled error|^screenshots: '
# A program that has not quit by then is stuck.
time_limit=600
# The songs and styles the views are drawn with.
testdata=$(cd "$(dirname "$0")/../.." && pwd)/shared/testdata

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=""
if [ "${1:-}" = "--build" ]; then
  build=${2:?--build needs a build folder}
  shift 2
fi
[ $# -eq 1 ] || { echo "usage: tools/screenshots.sh [--build DIR] OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)

if [ -z "$build" ]; then
  (cd "$root" && bash tools/deps.sh && cmake --preset release >/dev/null && cmake --build --preset release)
  build=$root/build/release
fi
[ -d "$build" ] || { echo "screenshots: no build folder $build" >&2; exit 2; }
build=$(cd "$build" && pwd)

data_env=()
if [ -d "$testdata" ]; then
  data_env=(ZEL_SCREENSHOTS_DATA="$testdata")
else
  echo "screenshots: no test data in $testdata: the views are drawn without songs and styles"
fi

if [ -n "${ZEL_SCREENSHOTS_SCRATCH:-}" ]; then
  scratch=$ZEL_SCREENSHOTS_SCRATCH
  rm -rf "${scratch:?}"
  mkdir -p "$scratch"
  scratch=$(cd "$scratch" && pwd)
else
  scratch=$(mktemp -d)
fi
trap 'rm -rf "$scratch"' EXIT
# A desktop-sized screen, so that wide windows are not clamped to the offscreen platform's 800 x 600.
cat >"$scratch/screen.json" <<'JSON'
{ "screens": [ { "name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
JSON

failed=0
taken=0
for program in $programs; do
  if [ ! -x "$build/$program" ]; then
    echo "screenshots: $program is not built in $build; skipped"
    continue
  fi
  home=$scratch/$program
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  rm -rf "${out:?}/$program"
  status=0
  (cd "$home" && env HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM="offscreen:configfile=$scratch/screen.json" \
    ZEL_SCREENSHOTS="$out/$program" "${data_env[@]}" \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    timeout "$time_limit" "$build/$program") >"$out/$program.out" 2>&1 || status=$?

  problems=()
  [ $status -eq 124 ] && problems+=("it did not finish within $time_limit s")
  [ $status -ne 0 ] && [ $status -ne 124 ] && problems+=("it ended with exit code $status")
  while IFS= read -r line; do
    problems+=("output: $line")
  done < <(grep -E "$fault_output" "$out/$program.out" || true)
  logs=("$home"/Documents/*/log.txt)
  if [ -f "${logs[0]}" ]; then
    cp "${logs[0]}" "$out/$program-log.txt"
    while IFS= read -r line; do
      problems+=("log: $line")
    done < <(grep -i "error" "${logs[0]}" | grep -v -E "$machine_lines" || true)
  else
    problems+=("it wrote no log")
  fi
  count=$(find "$out/$program" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l)
  [ "$count" -gt 0 ] || problems+=("it took no screenshot")

  if [ ${#problems[@]} -eq 0 ]; then
    echo "screenshots: $program: $count windows in $out/$program"
    taken=$((taken + 1))
  else
    failed=1
    echo "screenshots: $program FAILED ($count windows in $out/$program; output in $out/$program.out):" >&2
    printf '  %s\n' "${problems[@]}" >&2
  fi
done

if [ $failed -ne 0 ]; then
  exit 1
fi
if [ $taken -eq 0 ]; then
  echo "screenshots: no program is built in $build" >&2
  exit 1
fi
