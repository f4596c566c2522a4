#!/usr/bin/env bash
# Puts the built program (of build/, or the build folder given) where it
# installs itself for the current user, $XDG_DATA_HOME/Korvane/ruvowf/ruvowf
# (XDG_DATA_HOME defaults to ~/.local/share), and prints that path. A
# program started anywhere else offers its setup dialog instead of the
# window. The copy is renamed into place, so a running copy is never
# overwritten half-way.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${XDG_DATA_HOME:-$HOME/.local/share}/Korvane/ruvowf/ruvowf
mkdir -p "$(dirname "$target")"
cp "${1:-build}/app/ruvowf" "$target.new"
chmod 755 "$target.new"
mv -f "$target.new" "$target"
echo "$target"
