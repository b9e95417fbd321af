#!/usr/bin/env bash
# tools/check_layers.sh on small trees of its own: every form of reaching another folder is seen (quoted, "../",
# angled includes and forward declarations), lower folders and the own folder pass, and the rules' lines apply.
set -uo pipefail
check=$(cd "$(dirname "$0")/../../tools" && pwd)/check_layers.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

fail() { echo "FAIL: $*"; failed=1; }

# tree: makes a fresh tree under $tmp/t from "path<TAB>line" records (a line per record).
tree() {
  rm -rf "$tmp/t"
  mkdir -p "$tmp/t/src/engine" "$tmp/t/src/platform" "$tmp/t/src/core" "$tmp/t/src/shell"
  while IFS=$'\t' read -r path line; do
    [ -n "$path" ] || continue
    mkdir -p "$(dirname "$tmp/t/$path")"
    printf '%s\n' "$line" >> "$tmp/t/$path"
  done
}
rules() {
  printf 'layer 0: engine platform\nlayer 1: core\nlayer 2: shell\n%s' "${1:-}" > "$tmp/rules.txt"
}
run() { out=$(bash "$check" --root "$tmp/t" --rules "$tmp/rules.txt" 2>&1); rc=$?; }
expect_line() { grep -qF -- "$1" <<< "$out" || fail "$2: no line '$1' in:"$'\n'"$out"; }

base=$'src/core/Core.h\tclass CoreThing {\nsrc/core/Core.h\t};\nsrc/shell/Shell.h\tclass ShellThing : public Base\nsrc/shell/Shell.h\t{\nsrc/shell/Shell.h\t};\nsrc/shell/sub/Deep.h\tstruct DeepThing {};'

# Downward and own-folder references pass, in every form.
tree <<< "$base"$'\nsrc/shell/Good.h\t#include "../core/Core.h"\nsrc/shell/Good.h\t#include <core/Core.h>\nsrc/shell/Good.h\tclass CoreThing;\nsrc/shell/Good.h\t#include "Shell.h"\nsrc/shell/sub/Deep.cpp\t#include "../Shell.h"\nsrc/shell/Good.h\t#include <vector>'
rules; run
[ "$rc" = 0 ] || fail "downward tree: exit $rc, output:"$'\n'"$out"

# Upward references are found in every form, with their line.
tree <<< "$base"$'\nsrc/core/Bad.h\t#include "shell/Shell.h"\nsrc/core/Bad.h\t#include "../shell/Shell.h"\nsrc/core/Bad.h\t#include <shell/sub/Deep.h>\nsrc/core/Bad.h\tclass ShellThing;\nsrc/core/Bad.h\tnamespace x { struct DeepThing; }\nsrc/core/Bad.h\t// class ShellThing;\nsrc/core/Bad.h\t#include <sys/types.h>'
rules; run
[ "$rc" = 1 ] || fail "upward tree: exit $rc"
expect_line "src/core/Bad.h:1: core -> shell (upward)" "quoted include"
expect_line "src/core/Bad.h:2: core -> shell (upward)" "\"../\" include"
expect_line "src/core/Bad.h:3: core -> shell (upward)" "angled include"
expect_line "src/core/Bad.h:4: core -> shell (upward, forward declaration of ShellThing)" "forward declaration"
expect_line "src/core/Bad.h:5: core -> shell (upward, forward declaration of DeepThing)" "forward declaration in a namespace"
[ "$(grep -c ': core -> ' <<< "$out")" = 5 ] || fail "upward tree: expected 5 problems, got:"$'\n'"$out"

# An `upward` line accepts them all; once they are gone it is stale.
rules $'upward core -> shell  # a debt\n'; run
[ "$rc" = 0 ] || fail "declared debt: exit $rc, output:"$'\n'"$out"
tree <<< "$base"; run
[ "$rc" = 1 ] || fail "stale debt: exit $rc"
expect_line "stale: upward core -> shell" "stale line"

# A name defined in two folders is no evidence of either; a name the declaring folder defines itself is its own.
tree <<< "$base"$'\nsrc/core/Twin.h\tclass ShellThing {};\nsrc/core/Uses.h\tclass ShellThing;'
rules; run
[ "$rc" = 0 ] || fail "own name: exit $rc, output:"$'\n'"$out"

# The engine reaches no other folder, by any form.
tree <<< "$base"$'\nsrc/engine/E.cpp\t#include "../platform/P.h"\nsrc/platform/P.h\tclass PlatThing {};\nsrc/engine/E.h\tclass PlatThing;'
rules; run
[ "$rc" = 1 ] || fail "engine: exit $rc"
expect_line "src/engine/E.cpp:1: engine -> platform (engine)" "engine include"
expect_line "src/engine/E.h:1: engine -> platform (engine, forward declaration of PlatThing)" "engine forward declaration"

[ "$failed" = 0 ] && echo "check_layers.sh: all cases pass"
exit "$failed"
