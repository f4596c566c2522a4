#!/usr/bin/env bash
# Runs the GNU parallel recipe of docs/cluster.md, as it stands there, with
# this machine as its only login (":"), on three files, and checks that its
# outputs are byte for byte those of a batch on this machine alone.
#
#   tests/scripts/cluster_recipe_test.sh RUVOWF-CLI MAKE-BENCH-WAV DOCS/cluster.md
set -euo pipefail

cli="$(realpath "$1")"
make_wav="$(realpath "$2")"
doc="$(realpath "$3")"
command -v parallel >/dev/null || { echo "GNU parallel is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir bin music
ln -s "$cli" bin/ruvowf-cli
"$make_wav" "music/first.wav" --seconds 2 >/dev/null
"$make_wav" "music/with space.wav" --seconds 3 >/dev/null
"$make_wav" "music/third.wav" --seconds 1 >/dev/null
echo ":" >nodes.txt

# The first sh block after the GNU parallel heading.
awk '/^## GNU parallel/ { inside = 1 } inside && /^```sh$/ { block = 1; next } block && /^```$/ { exit } block { print }' \
  "$doc" >recipe.sh
grep -q '^parallel ' recipe.sh || { echo "no parallel command found in $doc" >&2; exit 1; }
options=$(sed -n 's/^options="\(.*\)"$/\1/p' recipe.sh)

PATH="$work/bin:$PATH" PARALLEL_HOME="$work/parallel" bash recipe.sh </dev/null
# shellcheck disable=SC2086  # the options are words
"$cli" convert music/* --out-dir local $options >/dev/null 2>&1

failures=0
for expected in local/*.wav; do
  name=$(basename "$expected")
  if ! cmp -s "$expected" "out/$name"; then
    echo "FAIL: out/$name differs from the batch's $expected"
    failures=$((failures + 1))
  fi
done
if [[ $(ls out | wc -l) -ne 3 || $(ls local | wc -l) -ne 3 ]]; then
  echo "FAIL: expected three outputs each, got: out: $(ls out | tr '\n' ' ') local: $(ls local | tr '\n' ' ')"
  failures=$((failures + 1))
fi
((failures == 0)) && echo "the recipe's three outputs equal the batch's"
exit $((failures > 0))
