#!/usr/bin/env bash
# Checks that each layer's library uses only symbols of its own and lower layers. The build runs it on the layer
# libraries (src/CMakeLists.txt), lowest first; a library that uses a symbol only a higher one defines fails it,
# even where the program's link would resolve it.
#
#   bash tools/check_link_layers.sh [--nm NM] LAYER...
# Each LAYER is a comma-separated list of static libraries (or object files) of one layer, the lowest layer first.
# Prints each upward use as `library(object): uses SYMBOL, defined in LIBRARY` and exits 1.
set -euo pipefail

nm=nm
if [ "${1:-}" = "--nm" ]; then
  nm=${2:?--nm needs a program}
  shift 2
fi
[ $# -gt 0 ] || { echo "check_link_layers.sh: no layers given" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One line per symbol: layer, library, object, U (undefined) or D (defined), symbol.
rank=0
for layer in "$@"; do
  rank=$((rank + 1))
  IFS=, read -ra libs <<< "$layer"
  for lib in "${libs[@]}"; do
    [ -f "$lib" ] || { echo "check_link_layers.sh: no file $lib" >&2; exit 2; }
    # -A -P: "archive[member]: symbol type value size" (an object file: "file: symbol type ...").
    "$nm" -A -P "$lib" 2>/dev/null | awk -v rank="$rank" -v lib="$lib" '
      {
        where = $1; sub(/:$/, "", where)
        obj = where
        if (match(where, /\[[^]]*\]$/)) obj = substr(where, RSTART + 1, RLENGTH - 2)
        type = $3
        if (type == "U" || type == "w" || type == "v") kind = "U"
        else if (type ~ /^[TDBRVWGSCiuA]$/) kind = "D"
        else next
        print rank "\t" lib "\t" obj "\t" kind "\t" $2
      }' >> "$tmp/symbols"
  done
done
touch "$tmp/symbols"

awk -F'\t' '
  $4 == "D" {
    if (!($5 in lowest) || $1 + 0 < lowest[$5]) { lowest[$5] = $1 + 0; definer[$5] = $2 }
    next
  }
  { use[++n] = $0 }
  END {
    for (i = 1; i <= n; i++) {
      split(use[i], f, "\t")
      if ((f[5] in lowest) && lowest[f[5]] > f[1] + 0) {
        key = f[2] "(" f[3] ") " f[5]
        if (key in seen) continue
        seen[key] = 1
        print f[2] "(" f[3] "): uses " f[5] ", defined in " definer[f[5]]
        bad++
      }
    }
    exit bad > 0
  }' "$tmp/symbols" > "$tmp/report" || {
  sed 's/^/  /' "$tmp/report" | { command -v c++filt >/dev/null && c++filt || cat; }
  echo "check_link_layers.sh: $(wc -l < "$tmp/report") use(s) of a higher layer's symbols (docs/architecture.md," \
    "\"Folder layers\")." >&2
  exit 1
}
