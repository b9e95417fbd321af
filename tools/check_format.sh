#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it (.clang-format); --fix rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.inc' '*.c')
else
  mapfile -t files < <(find src tests tools bench \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' -o -name '*.c' \))
fi
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run -Werror 2>"$log"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$log" | cut -d: -f1 | sort -u | head -40
  echo "These files are not formatted: run tools/check_format.sh --fix." >&2
  exit 1
fi
echo "Every C++ file is formatted."
