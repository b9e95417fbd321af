#!/usr/bin/env bash
# Checks that two screenshot runs (tools/screenshots.sh) drew the same windows pixel for pixel.
#
#   tools/compare_pictures.sh DIR1 DIR2 PICTURE...
#
# Each PICTURE is a path relative to both folders (<program>/<window>.png, or a pattern such as varnolo/Live*.png,
# matched in DIR1). The run writes each picture with the same encoder, so the files are the same byte for byte
# exactly when their pixels are. Fails (exit 1) when a picture is missing from either folder, a pattern matches
# nothing, or two pictures differ.
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: tools/compare_pictures.sh DIR1 DIR2 PICTURE..." >&2; exit 2; }
first=$1
second=$2
shift 2

failed=0
compared=0
for pattern in "$@"; do
  matches=()
  while IFS= read -r path; do
    matches+=("${path#"$first"/}")
  done < <(compgen -G "$first/$pattern" | sort || true)
  if [ ${#matches[@]} -eq 0 ]; then
    echo "compare_pictures: no picture $pattern in $first" >&2
    failed=1
    continue
  fi
  for picture in "${matches[@]}"; do
    if [ ! -f "$second/$picture" ]; then
      echo "compare_pictures: $picture is missing from $second" >&2
      failed=1
    elif ! cmp -s "$first/$picture" "$second/$picture"; then
      echo "compare_pictures: $picture differs between $first and $second" >&2
      failed=1
    else
      compared=$((compared + 1))
    fi
  done
done
echo "compare_pictures: $compared pictures the same in $first and $second"
exit $failed
