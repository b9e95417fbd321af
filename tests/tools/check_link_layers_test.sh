#!/usr/bin/env bash
# tools/check_link_layers.sh on small libraries of its own: a use of a higher layer's symbol fails and is named,
# uses of the own and lower layers pass, and so do symbols no layer defines (the system's libraries).
#   check_link_layers_test.sh [CC [AR [NM]]]
set -uo pipefail
check=$(cd "$(dirname "$0")/../../tools" && pwd)/check_link_layers.sh
cc=${1:-cc}; ar=${2:-ar}; nm=${3:-nm}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

lib() { # lib NAME CODE: libNAME.a from one file
  printf '%s\n' "$2" > "$1.c"
  "$cc" -c "$1.c" -o "$1.o" && "$ar" rcs "lib$1.a" "$1.o" || { echo "cannot build lib$1.a"; exit 1; }
}
lib low 'int low(void) { return 1; }'
lib mid 'int low(void); int mid(void) { return low(); }'
lib high 'int mid(void); int high(void) { return mid(); }'
lib sys 'int puts(const char*); int sys(void) { return puts("x"); }'
lib twin 'int high(void); int twin(void) { return high(); }'

run() { out=$(bash "$check" --nm "$nm" "$@" 2>&1); rc=$?; }

run liblow.a libmid.a libhigh.a,libsys.a
[ "$rc" = 0 ] || fail "downward uses: exit $rc, output:"$'\n'"$out"

run liblow.a libhigh.a libmid.a
[ "$rc" = 1 ] || fail "upward use: exit $rc"
grep -qF "libhigh.a(high.o): uses mid, defined in libmid.a" <<< "$out" || fail "upward use not named:"$'\n'"$out"

# One layer of two libraries: they may use each other.
run liblow.a libmid.a libhigh.a,libtwin.a
[ "$rc" = 0 ] || fail "same layer: exit $rc, output:"$'\n'"$out"
run liblow.a libmid.a libtwin.a libhigh.a
[ "$rc" = 1 ] || fail "twin below high: exit $rc"
grep -qF "libtwin.a(twin.o): uses high, defined in libhigh.a" <<< "$out" || fail "twin's use not named:"$'\n'"$out"

run liblow.a missing.a
[ "$rc" = 2 ] || fail "missing library: exit $rc"

[ "$failed" = 0 ] && echo "check_link_layers.sh: all cases pass"
exit "$failed"
