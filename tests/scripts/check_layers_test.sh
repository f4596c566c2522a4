#!/usr/bin/env bash
# Runs scripts/check-layers.sh on small throwaway trees and checks what it
# accepts and what it reports.
#
#   tests/scripts/check_layers_test.sh [path/to/check-layers.sh]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
checker="${1:-$here/../../scripts/check-layers.sh}"
[[ -f "$checker" ]] || { echo "no checker at $checker" >&2; exit 2; }
checker="$(cd "$(dirname "$checker")" && pwd)/$(basename "$checker")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
status=0
output=""

fail() {
  echo "FAIL: $current: $*"
  echo "  output was:"
  while IFS= read -r line; do echo "    $line"; done <<<"$output"
  failures=$((failures + 1))
}

# put TREE FILE LINE... writes FILE (relative to TREE) with one line per arg.
put() {
  local tree="$1" file="$2"
  shift 2
  mkdir -p "$work/$tree/$(dirname "$file")"
  printf '%s\n' "$@" >"$work/$tree/$file"
}

# A tree that keeps to the rules, which each case copies and then breaks.
base() {
  local tree="$1"
  put "$tree" product/Version.h '#pragma once'
  put "$tree" filter/Low.h '#pragma once' '#include "Version.h"'
  put "$tree" filter/Low.cpp '#include "Low.h"' '#include <vector>' '#include "config.h"'
  put "$tree" audiofile/Wave.h '#pragma once' '#include <Version.h>'
  put "$tree" engine/High.h '#pragma once' '#include "Low.h"' '#include "Wave.h"'
  put "$tree" engine/High.cpp '#include "High.h"'
  put "$tree" app/Window.h '#pragma once' '#include "High.h"'
  put "$tree" app/Window.cpp '#include "Window.h"' '#include <QWidget>'
  put "$tree" tools/Cli.cpp '#include "High.h"' '#include "Low.h"'
  # not checked: only the table's folders are
  put "$tree" tests/LowTest.cpp '#include "Window.h"'
  put "$tree" build/gen/Moc.cpp '#include "Window.h"'
}

run() {
  set +e
  output="$(bash "$checker" "$work/$1" 2>&1)"
  status=$?
  set -e
}

expect_status() {
  [[ $status -eq $1 ]] || fail "exit status $status, expected $1"
}

expect_line() {
  grep -qF -- "$1" <<<"$output" || fail "no output line containing '$1'"
}

expect_violations() {
  local n
  n="$(grep -cE '^[^ ]+:[0-9]+: ' <<<"$output" || true)"
  [[ $n -eq $1 ]] || fail "$n FILE:LINE reports, expected $1"
}

current="clean tree passes"
base clean
run clean
expect_status 0
expect_violations 0
expect_line "layers: 9 files checked, no upward includes"

current="upward include from filter into engine"
base upward
put upward filter/Low.cpp '#include "Low.h"' '' '#include "High.h"'
run upward
expect_status 1
expect_violations 1
expect_line "filter/Low.cpp:3:"
expect_line "engine/High.h"

current="tools including an app header"
base tools
put tools tools/Cli.cpp '#include "High.h"' '#include "Window.h"'
run tools
expect_status 1
expect_violations 1
expect_line "tools/Cli.cpp:2:"
expect_line "app/Window.h"

current="angle-bracket include of a project header"
base angle
put angle filter/Low.cpp '#include "Low.h"' '  #  include <High.h>'
run angle
expect_status 1
expect_violations 1
expect_line "filter/Low.cpp:2:"

current="header name in two folders"
base twice
put twice app/Version.h '#pragma once'
run twice
expect_status 1
expect_violations 2
expect_line "filter/Low.h:2:"
expect_line "audiofile/Wave.h:2:"
expect_line "ambiguous"
expect_line "app/Version.h"
expect_line "product/Version.h"

current="commented-out includes are ignored"
base comments
put comments filter/Low.cpp \
  '#include "Low.h"' \
  '// #include "High.h"' \
  '  //#include "Window.h"' \
  '/* #include "High.h" */' \
  '/*' \
  '#include "Window.h"' \
  '*/' \
  'const char* glob = "/*"; // not a comment opener'
run comments
expect_status 0
expect_violations 0

current="include after a string holding a comment opener still counts"
base strings
put strings filter/Low.cpp \
  'const char* glob = "*.wav /*";' \
  '#include "High.h"'
run strings
expect_status 1
expect_line "filter/Low.cpp:2:"

current="subpaths and files in subfolders"
base deep
put deep engine/detail/Inner.h '#pragma once'
put deep filter/sub/Deep.cpp '#include "detail/Inner.h"' '#include "../engine/High.h"'
put deep product/Tag.cpp '#include "Low.h"'
run deep
expect_status 1
expect_violations 3
expect_line "filter/sub/Deep.cpp:1:"
expect_line "filter/sub/Deep.cpp:2:"
expect_line "product/Tag.cpp:1:"

current="the window's parts include only the parts before them"
base parts
put parts app/WindowModel.h '#pragma once' '#include "High.h"'
put parts app/WindowView.h '#pragma once' '#include "WindowModel.h"'
put parts app/WindowPlayback.h '#pragma once' '#include "WindowView.h"' '#include "Window.h"'
put parts app/WindowPlayback.cpp '#include "WindowPlayback.h"' '#include "WindowTasks.h"'
put parts app/WindowTasks.h '#pragma once' '#include "WindowPlayback.h"'
put parts app/WindowView.cpp '#include "WindowView.h"' '#include "uMZimba.h"'
put parts app/uMZimba.h '#pragma once' '#include "WindowTasks.h"' '#include "WindowView.h"'
run parts
expect_status 1
expect_violations 2
expect_line "app/WindowPlayback.cpp:2: includes app/WindowTasks.h, but the window part WindowPlayback"
expect_line "app/WindowView.cpp:2: includes app/uMZimba.h, but the window part WindowView"

current="root defaults to the folder above the script"
base selfroot
put selfroot filter/Low.cpp '#include "High.h"'
mkdir -p "$work/selfroot/scripts"
cp "$checker" "$work/selfroot/scripts/check-layers.sh"
set +e
output="$(cd / && bash "$work/selfroot/scripts/check-layers.sh" 2>&1)"
status=$?
set -e
expect_status 1
expect_line "filter/Low.cpp:1:"

if (( failures )); then
  echo "check_layers_test: $failures check(s) failed"
  exit 1
fi
echo "check_layers_test: all cases passed"
