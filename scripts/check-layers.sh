#!/usr/bin/env bash
# Checks that the source folders include each other only downwards, as the
# table below allows, and that the main window's parts in app/ include one
# another only downwards in their own order; names FILE:LINE for every
# include that does not.
#
#   scripts/check-layers.sh [ROOT]
#
# ROOT defaults to the repository root (the folder above this script). Every
# *.h, *.hpp and *.cpp file in the table's folders under ROOT is checked;
# anything else (tests/, bench/, build*/, ...) is not.
#
# Includes are written by bare file name (or a short subpath) and found
# through the CMake include directories, so an include "X" is resolved to the
# header of the table's folders whose path ends in /X. An include that
# resolves to nothing is somebody else's (system, third-party, generated) and
# is ignored; one that resolves to headers in two folders is ambiguous and
# fails. Angle-bracket includes are ignored unless they name a project header.
#
# Exit status: 0 clean, 1 violations found, 2 bad usage, an unreadable file
# or a table that names a folder without a row of its own.
set -euo pipefail

# folder: folders whose headers it may include besides its own
# (the standard library and system/third-party headers are always allowed)
LAYERS='
product:
filter:     product
audiofile:  product
engine:     filter audiofile product
wavedev:    filter audiofile product
controls:   filter audiofile product
shell:      filter audiofile product
app:        product filter audiofile engine wavedev controls shell
tools:      product filter audiofile engine
packaging:  product
'

# The main window's parts in app/, lowest first: a part's files (Name.h,
# Name.cpp) may include the parts before it, never a part after it, so the
# view knows nothing of what reacts to it, no part reaches into the window,
# and the playback part knows nothing of the tasks and the opening that
# stop it.
PARTS='WindowModel WindowMessages WindowView WindowPlayback WindowTasks WindowOpening uMZimba rvfMain'

usage() {
  echo "usage: $0 [ROOT]" >&2
  exit 2
}

case $# in
  0) root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)" ;;
  1)
    [[ "$1" == -* ]] && usage
    [[ -d "$1" ]] || { echo "$0: $1: not a folder" >&2; exit 2; }
    root="$(cd "$1" && pwd)"
    ;;
  *) usage ;;
esac

cd "$root"
export LC_ALL=C

folders=()
while IFS= read -r folder; do
  if [[ -d "$folder" ]]; then folders+=("$folder"); fi
done < <(sed -n 's/^[[:space:]]*\([A-Za-z0-9_.-]*\):.*/\1/p' <<<"$LAYERS")

if (( ${#folders[@]} == 0 )); then
  echo "layers: 0 files checked, no upward includes"
  exit 0
fi

# One find for everything; awk splits the list into the headers to resolve
# against and the files to check, and reads each file itself, so the whole
# run is three processes however many files and includes there are.
find -H "${folders[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print \
  | sort \
  | LAYERS="$LAYERS" PARTS="$PARTS" awk '
function folder_of(path) {
  return substr(path, 1, index(path, "/") - 1)
}

# Drops comments from a line, keeping string and character literals intact.
# Only called for lines that open a block comment or lie inside one, so the
# character-by-character walk stays off the common path.
function strip_comments(line,    out, i, n, c, d, q) {
  out = ""
  n = length(line)
  i = 1
  while (i <= n) {
    c = substr(line, i, 1)
    d = substr(line, i, 2)
    if (in_block) {
      if (d == "*/") { in_block = 0; out = out " "; i += 2 }
      else i++
      continue
    }
    if (d == "//") break
    if (d == "/*") { in_block = 1; i += 2; continue }
    # a quote right after a letter or digit is a digit separator (1'\''000)
    # or follows a prefix; either way it does not start a new literal here
    if (c == "\"" || (c == "'\''" && (i == 1 || substr(line, i - 1, 1) !~ /[A-Za-z0-9_]/))) {
      q = c
      out = out c
      i++
      while (i <= n) {
        c = substr(line, i, 1)
        out = out c
        i++
        if (c == "\\") { out = out substr(line, i, 1); i++; continue }
        if (c == q) break
      }
      continue
    }
    out = out c
    i++
  }
  return out
}

# Strips leading "./" and "../" so that "../app/X.h" resolves like "app/X.h".
function normalise(name) {
  while (name ~ /^\.\.?\//) sub(/^\.\.?\//, "", name)
  return name
}

function report(msg) {
  print msg
  violations++
}

# The part a file of app/ belongs to ("" for none): app/WindowView.cpp is
# in WindowView.
function part_of(path,    stem) {
  if (folder_of(path) != "app") return ""
  stem = substr(path, 5)
  sub(/\.(h|hpp|cpp)$/, "", stem)
  return (stem in rank) ? stem : ""
}

BEGIN {
  nlayers = split(ENVIRON["LAYERS"], rows, "\n")
  for (r = 1; r <= nlayers; r++) {
    row = rows[r]
    if (row !~ /:/) continue
    name = row
    sub(/:.*/, "", name)
    gsub(/[ \t]/, "", name)
    rest = row
    sub(/^[^:]*:/, "", rest)
    known[name] = 1
    listed = ""
    n = split(rest, deps, " ")
    for (k = 1; k <= n; k++) {
      may[name, deps[k]] = 1
      mentioned[deps[k]] = name
      listed = listed (listed == "" ? "" : ", ") deps[k]
    }
    allowed_text[name] = (listed == "" ? "nothing outside " name : listed)
  }
  nparts = split(ENVIRON["PARTS"], order, " ")
  for (p = 1; p <= nparts; p++) rank[order[p]] = p
  for (dep in mentioned)
    if (!(dep in known)) {
      print "check-layers: the table lets " mentioned[dep] " include " dep \
            ", which has no row of its own" > "/dev/stderr"
      bad_table = 1
      exit 2
    }
}

{
  files[++nfiles] = $0
  if ($0 ~ /\.(h|hpp)$/) {
    # Index the header under every tail of its path: filter/sub/X.h is found
    # as "filter/sub/X.h", "sub/X.h" and "X.h".
    tail = $0
    while (1) {
      held = (tail in owners) ? owners[tail] SUBSEP $0 : $0
      owners[tail] = held
      slash = index(tail, "/")
      if (slash == 0) break
      tail = substr(tail, slash + 1)
    }
  }
}

END {
  if (bad_table) exit 2
  violations = 0
  for (f = 1; f <= nfiles; f++) {
    file = files[f]
    from = folder_of(file)
    in_block = 0
    lineno = 0
    while ((status = (getline line < file)) > 0) {
      lineno++
      if (in_block || index(line, "/*")) line = strip_comments(line)
      if (line !~ /^[ \t]*#[ \t]*include[ \t]*[<"]/) continue

      target = line
      sub(/^[ \t]*#[ \t]*include[ \t]*/, "", target)
      open = substr(target, 1, 1)
      closer = (open == "<") ? ">" : "\""
      target = substr(target, 2)
      end = index(target, closer)
      if (end == 0) continue
      target = substr(target, 1, end - 1)
      key = normalise(target)
      if (!(key in owners)) continue   # not a project header

      n = split(owners[key], found, SUBSEP)
      ambiguous = 0
      for (k = 2; k <= n; k++)
        if (folder_of(found[k]) != folder_of(found[1])) ambiguous = 1
      if (ambiguous) {
        names = found[1]
        for (k = 2; k <= n; k++) names = names ", " found[k]
        report(file ":" lineno ": include " open target closer " is ambiguous, it matches " names)
        continue
      }
      to = folder_of(found[1])
      if (to == from) {
        mine = part_of(file)
        theirs = part_of(found[1])
        if (mine != "" && theirs != "" && rank[theirs] > rank[mine])
          report(file ":" lineno ": includes " found[1] ", but the window part " mine \
                 " may not include " theirs ", which comes after it (" ENVIRON["PARTS"] ")")
        continue
      }
      if ((from, to) in may) continue
      report(file ":" lineno ": includes " found[1] ", but " from " may not include " to \
             " (allowed: " allowed_text[from] ")")
    }
    if (status < 0) {
      print "check-layers: cannot read " file > "/dev/stderr"
      exit 2
    }
    close(file)
  }
  if (violations) {
    print "layers: " violations " upward or ambiguous include" (violations == 1 ? "" : "s") \
          " in " nfiles " files checked"
    exit 1
  }
  print "layers: " nfiles " files checked, no upward includes"
}
'
