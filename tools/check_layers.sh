#!/usr/bin/env bash
# Checks which folders under src/ include which. Every folder has a layer in tools/layers.txt; a folder may include
# folders of lower layers, folders of its own layer named on an `allow` line and higher folders named on an `upward`
# line (debts still to pay; between folders of one layer, an `upward` line is an include against the order the
# `allow` lines set). Only platform includes Qt (files named on `qt` lines excepted); the engine includes no other
# folder and no Qt. Files directly in src/ (and src/app/) form the folder `app`. An `allow`, `upward` or `qt` line
# that nothing needs any more is an error too, as is a cycle among the `allow` lines.
#
#   bash tools/check_layers.sh            check; lists each offending include and exits 1
#   bash tools/check_layers.sh --report   counts of folder edges by direction, cycles, reasons still TODO
#   bash tools/check_layers.sh --write    rewrites the allow/upward/qt lines from the tree, then checks
# Options: --root DIR (the tree holding src/, default this checkout), --rules FILE (default tools/layers.txt).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rules=$here/layers.txt
mode=check
while [ $# -gt 0 ]; do
  case $1 in
    --report) mode="report" ;;
    --write) mode="write" ;;
    --root) root=${2:?--root needs a folder}; shift ;;
    --rules) rules=${2:?--rules needs a file}; shift ;;
    *) echo "check_layers.sh: unknown argument '$1' (use --report, --write, --root DIR, --rules FILE)" >&2; exit 2 ;;
  esac
  shift
done
rules=$(cd "$(dirname "$rules")" && pwd)/$(basename "$rules")
cd "$root"
[ -d src ] || { echo "check_layers.sh: no src/ folder in $root" >&2; exit 2; }
[ -f "$rules" ] || { echo "check_layers.sh: no rules file $rules" >&2; exit 2; }
rules_name=${rules#"$(dirname "$here")"/}

scan() {
  # Phases: the rules, the folders, every source file, then every #include line (file:line:text).
  awk -v mode="$1" -v rulesName="$rules_name" -f <(cat <<'AWK'
function trim(s) { sub(/^[[:space:]]+/, "", s); sub(/[[:space:]]+$/, "", s); return s }
function folderOf(path,   rest, i) {
  rest = substr(path, 5)
  i = index(rest, "/")
  return i == 0 ? "app" : substr(rest, 1, i - 1)
}
# Problems; in --write mode stdout is the new rules file, and the check that follows lists them.
function fail(msg) { if (mode != "write") print msg; failures++ }
function ruleFail(line, msg) { fail(rulesName ":" line ": " msg) }
function direction(a, b) {
  if (!(a in rank) || !(b in rank)) return ""
  return rank[a] > rank[b] ? "downward" : rank[a] == rank[b] ? "lateral" : "upward"
}
# Sorts keys[1..n] in place (lists here are short).
function sortKeys(keys, n,   i, j, t) {
  for (i = 2; i <= n; i++) {
    t = keys[i]
    for (j = i - 1; j >= 1 && keys[j] > t; j--) keys[j + 1] = keys[j]
    keys[j + 1] = t
  }
}
# Depth-first search for a cycle through the lists in adj; leaves it in cyclePath.
function dfs(adj, u,   list, n, i, v, k) {
  color[u] = 1
  stack[++sp] = u
  n = split(adj[u], list, " ")
  for (i = 1; i <= n; i++) {
    v = list[i]
    if (color[v] == 1) {
      for (k = sp; stack[k] != v; k--) ;
      cyclePath = ""
      for (; k <= sp; k++) cyclePath = cyclePath stack[k] " -> "
      cyclePath = cyclePath v
      return 1
    }
    if (color[v] == 0 && dfs(adj, v)) return 1
  }
  sp--
  color[u] = 2
  return 0
}
# Whether to is reachable from from along adj; seen must be empty at the start.
function reaches(adj, from, to,   list, n, i) {
  if (from == to) return 1
  seen[from] = 1
  n = split(adj[from], list, " ")
  for (i = 1; i <= n; i++)
    if (!(list[i] in seen) && reaches(adj, list[i], to)) return 1
  return 0
}
# A path with its "." and ".." parts resolved.
function normalize(path,   parts, n, i, out, k) {
  n = split(path, parts, "/"); k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "." || parts[i] == "") continue
    if (parts[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
    out[++k] = parts[i]
  }
  path = ""
  for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
  return path
}
function addEdge(a, b, file, line, form,   edge) {
  edge = a " " b
  if (!(edge in edgeCount)) { edgeOrder[++nEdges] = edge; edgeA[edge] = a; edgeB[edge] = b; adjAll[a] = adjAll[a] " " b }
  edgeCount[edge]++
  incFile[++nInc] = file; incLine[nInc] = line; incEdge[nInc] = edge; incForm[nInc] = form
}
function findCycle(adj, nodes, n,   i) {
  split("", color); sp = 0; cyclePath = ""
  for (i = 1; i <= n; i++)
    if (color[nodes[i]] == 0 && dfs(adj, nodes[i])) return cyclePath
  return ""
}

phase == "rules" {
  raw = $0; body = raw; reason = ""
  i = index(raw, "#")
  if (i) { reason = trim(substr(raw, i + 1)); body = substr(raw, 1, i - 1) }
  body = trim(body)
  ruleText[++nRules] = raw
  ruleKind[nRules] = "text"
  if (body == "") next
  if (body ~ /^layer[[:space:]]+[0-9]+[[:space:]]*:/) {
    r = body; sub(/^layer[[:space:]]+/, "", r)
    names = r; sub(/^[0-9]+[[:space:]]*:/, "", names)
    r = r + 0
    n = split(names, list, " ")
    for (i = 1; i <= n; i++) {
      if (list[i] in rank) { ruleFail(FNR, "folder " list[i] " is in two layers"); continue }
      rank[list[i]] = r
      layerLine[list[i]] = FNR
      layerNames[++nLayerNames] = list[i]
    }
    next
  }
  kw = body; sub(/[[:space:]].*/, "", kw)
  rest = trim(substr(body, length(kw) + 1))
  if (kw == "allow" || kw == "upward") {
    i = index(rest, "->")
    a = trim(substr(rest, 1, i - 1)); b = trim(substr(rest, i + 2))
    if (i == 0 || a == "" || b == "" || a ~ /[[:space:]]/ || b ~ /[[:space:]]/) {
      ruleFail(FNR, "not understood (expected: " kw " A -> B  # reason)"); next
    }
    key = kw " " a " -> " b
  } else if (kw == "qt") {
    if (rest == "" || rest ~ /[[:space:]]/) { ruleFail(FNR, "not understood (expected: qt src/FOLDER/FILE  # reason)"); next }
    key = "qt " rest
  } else {
    ruleFail(FNR, "not understood: " body); next
  }
  if (key in declLine) { ruleFail(FNR, "repeats line " declLine[key]); next }
  if (reason == "") { ruleFail(FNR, "needs a reason after '#'"); }
  ruleKind[nRules] = kw
  declLine[key] = FNR
  declKind[key] = kw; declA[key] = a; declB[key] = b; declFile[key] = rest
  declReason[key] = reason
  declOrder[++nDecl] = key
  if (reason ~ /^reason:[[:space:]]*TODO/) todo++
  next
}

phase == "dirs" { f = folderOf($0 "/"); if (!(f in isFolder)) { isFolder[f] = 1; folders[++nFolders] = f }; next }

phase == "files" {
  fileSet[$0] = 1
  f = folderOf($0)
  if (!(f in isFolder)) { isFolder[f] = 1; folders[++nFolders] = f }
  next
}

# Class definitions in headers: which folder defines each name (a name defined in several folders is ambiguous).
phase == "defs" {
  i = index($0, ":"); file = substr($0, 1, i - 1)
  if (!match($0, /(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(final[[:space:]]*)?(:[^:]|[{]|$)/)) next
  name = substr($0, RSTART, RLENGTH); sub(/^(class|struct)[[:space:]]+/, "", name); sub(/[^A-Za-z0-9_].*/, "", name)
  f = folderOf(file)
  if (!(name in defFolder)) defFolder[name] = f
  else if (defFolder[name] != f) defFolder[name] = "?"
  definedIn[name, f] = 1
  next
}

# #include lines and forward declarations (file:line:text).
phase == "inc" {
  i = index($0, ":"); file = substr($0, 1, i - 1); rest = substr($0, i + 1)
  i = index(rest, ":"); line = substr(rest, 1, i - 1); text = substr(rest, i + 1)
  a = folderOf(file)
  if (text !~ /^[[:space:]]*#[[:space:]]*include/) {
    # A forward declaration names a class of the folder that defines it.
    if (text ~ /^[[:space:]]*\/\// || !match(text, /(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*;/)) next
    name = substr(text, RSTART, RLENGTH); sub(/^(class|struct)[[:space:]]+/, "", name); sub(/[^A-Za-z0-9_].*/, "", name)
    if (!(name in defFolder) || defFolder[name] == "?" || (name, a) in definedIn) next
    addEdge(a, defFolder[name], file, line, "forward declaration of " name)
    next
  }
  if (text ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q/) {
    if (a == "platform") next
    if (a == "engine") { violation[++nViol] = file ":" line ": engine -> Qt (engine)"; next }
    qtFile[file] = 1
    qtIncFile[++nQt] = file; qtIncLine[nQt] = line
    next
  }
  angled = text ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*</
  p = text
  if (angled) { sub(/^[^<]*</, "", p); sub(/>.*/, "", p) } else { sub(/^[^"]*"/, "", p); sub(/".*/, "", p) }
  dir = file; sub(/\/[^\/]*$/, "", dir)
  local = normalize(dir "/" p)
  if (!angled && local in fileSet) b = folderOf(local)   # a path from the including file's folder, "../" included
  else {
    i = index(p, "/")
    if (i == 0) next
    b = substr(p, 1, i - 1)
  }
  if (!(b in isFolder) || b == a) next
  addEdge(a, b, file, line, "")
  next
}

END {
  for (i = 1; i <= nFolders; i++)
    if (!(folders[i] in rank)) fail(rulesName ": folder " folders[i] " has no layer")
  for (i = 1; i <= nLayerNames; i++)
    if (!(layerNames[i] in isFolder))
      ruleFail(layerLine[layerNames[i]], "layer names " layerNames[i] ", which is no folder under src/")

  # Declarations that cannot be right whatever the tree holds.
  for (i = 1; i <= nDecl; i++) {
    key = declOrder[i]; kw = declKind[key]; a = declA[key]; b = declB[key]
    if (kw == "qt") {
      f = declFile[key]
      if (f !~ /^src\// || folderOf(f) == "platform" || folderOf(f) == "engine")
        { ruleFail(declLine[key], key ": only files of program folders (src/..., not engine or platform) go here"); bad[key] = 1 }
      continue
    }
    if (!(a in isFolder) || !(b in isFolder)) { ruleFail(declLine[key], key ": no such folder"); bad[key] = 1; continue }
    if (a == "engine") { ruleFail(declLine[key], key ": the engine includes no other folder"); bad[key] = 1; continue }
    d = direction(a, b)
    if (d != "" && ((kw == "allow" && d != "lateral") || (kw == "upward" && d == "downward"))) {
      ruleFail(declLine[key], key ": the edge is " d); bad[key] = 1
    }
  }

  # Each include against the layers.
  for (i = 1; i <= nInc; i++) {
    edge = incEdge[i]; a = edgeA[edge]; b = edgeB[edge]; d = direction(a, b)
    form = incForm[i] == "" ? "" : ", " incForm[i]
    if (a == "engine") { violation[++nViol] = incFile[i] ":" incLine[i] ": " a " -> " b " (engine" form ")"; continue }
    if (d == "" || d == "downward") continue
    key = (d == "lateral" ? "allow" : "upward") " " a " -> " b
    if (d == "lateral" && !(key in declLine)) key = "upward " a " -> " b
    if (key in declLine && !(key in bad)) used[key] = 1
    else violation[++nViol] = incFile[i] ":" incLine[i] ": " a " -> " b " (" d form ")"
  }
  for (i = 1; i <= nQt; i++) {
    key = "qt " qtIncFile[i]
    if (key in declLine && !(key in bad)) used[key] = 1
    else violation[++nViol] = qtIncFile[i] ":" qtIncLine[i] ": " folderOf(qtIncFile[i]) " -> Qt (qt)"
  }

  if (mode == "write") {
    # Regenerated lines take the place of the first old line of their kind, or go to the end.
    nKeys = 0
    for (i = 1; i <= nEdges; i++) {
      edge = edgeOrder[i]; a = edgeA[edge]; b = edgeB[edge]; d = direction(a, b)
      if (a == "engine" || (d != "lateral" && d != "upward")) continue
      if (d == "upward") { keys[++nKeys] = "upward " a " -> " b; continue }
      # Lateral: a declared edge keeps its kind; new ones follow, the most included first.
      if (("allow " a " -> " b) in declLine) lat[++nLat] = "0 " edge
      else if (("upward " a " -> " b) in declLine) lat[++nLat] = "1 " edge
      else lat[++nLat] = "2 " sprintf("%06d", 999999 - edgeCount[edge]) " " edge
    }
    # A new lateral edge that would close a cycle among the allow lines becomes a debt (an upward line).
    sortKeys(lat, nLat)
    for (i = 1; i <= nLat; i++) {
      n = split(lat[i], list, " "); a = list[n - 1]; b = list[n]
      split("", seen)
      if (list[1] == "1" || (list[1] == "2" && reaches(adjKept, b, a))) keys[++nKeys] = "upward " a " -> " b
      else { keys[++nKeys] = "allow " a " -> " b; adjKept[a] = adjKept[a] " " b }
    }
    for (f in qtFile) keys[++nKeys] = "qt " f
    sortKeys(keys, nKeys)
    for (i = 1; i <= nKeys; i++) {
      key = keys[i]; kw = key; sub(/ .*/, "", kw)
      reason = (key in declReason && declReason[key] != "") ? declReason[key] : "reason: TODO"
      out[kw] = out[kw] key "  # " reason "\n"
    }
    for (i = 1; i <= nRules; i++) {
      kw = ruleKind[i]
      if (kw == "text") { print ruleText[i]; continue }
      if (!(kw in placed)) { placed[kw] = 1; printf "%s", out[kw] }
    }
    split("allow upward qt", kinds, " ")
    heading["allow"] = "# Includes between folders of one layer."
    heading["upward"] = "# Debts still to pay: includes of a higher layer, or against the order of the allow lines."
    heading["qt"] = "# Files of program folders that still include Qt directly."
    for (i = 1; i <= 3; i++)
      if (!(kinds[i] in placed) && out[kinds[i]] != "") printf "\n%s\n%s", heading[kinds[i]], out[kinds[i]]
    exit 0
  }

  if (mode == "report") {
    for (i = 1; i <= nEdges; i++) {
      d = direction(edgeA[edgeOrder[i]], edgeB[edgeOrder[i]])
      if (d == "") d = "unranked"
      byDir[d]++; incByDir[d] += edgeCount[edgeOrder[i]]
    }
    nQtFiles = 0
    for (f in qtFile) nQtFiles++
    printf "folders: %d; folder edges: %d (%d includes)\n", nFolders, nEdges, nInc
    split("downward lateral upward unranked", dirs, " ")
    for (i = 1; i <= 4; i++)
      if (i < 4 || byDir[dirs[i]] > 0)
        printf "  %-9s %3d edges (%d includes)\n", dirs[i] ":", byDir[dirs[i]], incByDir[dirs[i]]
    printf "program files including Qt directly: %d (%d includes)\n", nQtFiles, nQt
    c = findCycle(adjAll, folders, nFolders)
    print "folder graph: " (c == "" ? "no cycle" : "has a cycle, e.g. " c)
    for (i = 1; i <= nDecl; i++) {
      key = declOrder[i]; declCount[declKind[key]]++
      if (declKind[key] == "upward" && direction(declA[key], declB[key]) == "lateral") lateralDebts++
    }
    printf "%s: %d allow, %d upward (%d of them within a layer), %d qt lines; reason TODO: %d\n", rulesName,
      declCount["allow"], declCount["upward"], lateralDebts, declCount["qt"], todo
    exit 0
  }

  for (i = 1; i <= nViol; i++) fail(violation[i])
  for (i = 1; i <= nDecl; i++) {
    key = declOrder[i]
    if (!(key in used) && !(key in bad))
      ruleFail(declLine[key], "stale: " key " (nothing needs it any more; remove the line)")
  }
  for (i = 1; i <= nDecl; i++) {
    key = declOrder[i]
    if (declKind[key] == "allow" && !(key in bad)) adjAllow[declA[key]] = adjAllow[declA[key]] " " declB[key]
  }
  c = findCycle(adjAllow, folders, nFolders)
  if (c != "") fail(rulesName ": the allow lines form a cycle: " c)
  if (failures) {
    fflush()
    print failures " layer problem(s). Layers and exceptions: " rulesName "; see docs/architecture.md." > "/dev/stderr"
    exit 1
  }
}
AWK
  ) phase=rules "$rules" \
    phase=dirs <(find src -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort) \
    phase=files <(find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \)) \
    phase=defs <(find src -type f -name '*.h' -print0 | LC_ALL=C sort -z |
                 xargs -0 -r grep -HnE '^[[:space:]]*(template[[:space:]]*<[^>]*>[[:space:]]*)?(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(final[[:space:]]*)?(:[^:]|[{]|$)' || true) \
    phase=inc <(find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 | LC_ALL=C sort -z |
                xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include|(^|[^A-Za-z0-9_])(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*;' || true)
}

case $mode in
  write)
    tmp=$(mktemp "$rules.XXXXXX")
    chmod --reference="$rules" "$tmp"
    trap 'rm -f "$tmp"' EXIT
    scan write > "$tmp"
    mv "$tmp" "$rules"
    trap - EXIT
    echo "Wrote $rules_name: $(grep -c '^allow ' "$rules" || true) allow, $(grep -c '^upward ' "$rules" || true) upward," \
      "$(grep -c '^qt ' "$rules" || true) qt lines; $(grep -c '#[[:space:]]*reason:[[:space:]]*TODO' "$rules" || true) need a reason."
    scan check
    ;;
  *) scan "$mode" ;;
esac
