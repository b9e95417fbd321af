#!/bin/bash
# The user-path benchmarks (user_paths_bench) and, for scale in the same run, comparable work in two other tools
# when they are installed (they are not dependencies of the project):
#   mma          accompaniment of 200 bars, two chords a bar, with a few of its grooves (whole process, and a
#                1-bar song for its start-up alone);
#   python3 mido opening each real MIDI file (MidiFile), in bytes per second of file.
# Usage: bench/compare_tools.sh [build dir (default build/bench)] [repetitions (default 5)]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/bench}
reps=${2:-5}
data=$here/../shared/testdata
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== user_paths_bench (median and min of $reps)"
"$build/bench/user_paths_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=false \
    --benchmark_display_aggregates_only=true 2>&1 | grep -v '_mean\|_stddev\|_cv' || true
"$build/bench/user_paths_bench" --benchmark_filter='^$' 2>/dev/null | grep '^first' || true

# Median and minimum of a list of numbers.
stats() { sort -g | awk '{v[NR]=$1} END {printf "median %.4f min %.4f", (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2), v[1]}'; }

if command -v mma >/dev/null; then
    echo "== mma: 200 bars, two chords a bar (seconds for the whole process)"
    chords=(C Am F G7 Dm7 G7 Em7 A7 Dm Bb F/A G C/E F G7sus4 C)
    for groove in 8Beat JazzWaltz BVFunk BossaNova Samba JazzRock; do
        {
            echo "Tempo 120"
            echo "Groove $groove"
            for ((b = 0; b < 200; ++b)); do echo "${chords[$(((2 * b) % 16))]} ${chords[$(((2 * b + 1) % 16))]}"; done
        } >"$work/song.mma"
        { echo "Tempo 120"; echo "Groove $groove"; echo "C"; } >"$work/one.mma"
        mma -w -f "$work/warm.mid" "$work/song.mma" >/dev/null 2>&1 || { echo "$groove: mma failed"; continue; }
        whole=$(for ((i = 0; i < reps; ++i)); do
            /usr/bin/time -f %e mma -w -f "$work/song.mid" "$work/song.mma" 2>&1 >/dev/null | tail -1; done | stats)
        start=$(for ((i = 0; i < reps; ++i)); do
            /usr/bin/time -f %e mma -w -f "$work/one.mid" "$work/one.mma" 2>&1 >/dev/null | tail -1; done | stats)
        echo "$groove: 200 bars $whole; 1 bar (start-up) $start"
    done
fi

if /usr/bin/python3 -c 'import mido' 2>/dev/null; then
    echo "== python3 mido: MidiFile of each real MIDI file (best of $reps x 20 loads)"
    /usr/bin/python3 - "$data" "$reps" <<'EOF'
import mido, os, sys, time, statistics
data, reps = sys.argv[1], int(sys.argv[2])
files = sorted(os.path.join(data, "midi", f) for f in os.listdir(os.path.join(data, "midi")))
files += sorted(os.path.join(data, "styles", f) for f in os.listdir(os.path.join(data, "styles")))
for path in files:
    size = os.path.getsize(path)
    times = []
    for _ in range(reps):
        t0 = time.perf_counter()
        for _ in range(20):
            try:
                mido.MidiFile(path)
            except Exception as e:
                print(os.path.basename(path), "not read:", e)
                break
        times.append((time.perf_counter() - t0) / 20)
    print("%-24s %7d bytes  median %.3f ms (%.2f MB/s)  min %.3f ms (%.2f MB/s)" % (
        os.path.basename(path), size, statistics.median(times) * 1e3, size / statistics.median(times) / 1e6,
        min(times) * 1e3, size / min(times) / 1e6))
EOF
fi
