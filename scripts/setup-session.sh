#!/usr/bin/env bash
# The self-installer on a virtual X display: the built program, copied to a
# download folder of a fresh private home, offers its setup dialog; SETUP
# (pressed with the keyboard) installs it, writes the applications menu
# entry and the "open with" entry for WAV files, and starts the installed
# copy, whose window appears.
#   scripts/setup-session.sh [DIALOG.png]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build >/dev/null
source scripts/virtual-display.sh
rm -rf "$XDG_DATA_HOME/Korvane"  # fresh: nothing installed yet
export SDL_AUDIODRIVER=dummy
step() { echo "setup-session: $*"; }

mkdir -p "$HOME/Downloads"
cp build/app/ruvowf "$HOME/Downloads/ruvowf"
step "start $HOME/Downloads/ruvowf"
virtual_display_start "$HOME/Downloads/ruvowf"
dialog=$(virtual_display_wait_window 'Ruvo for Wave File Setup') || { echo "setup-session: no setup dialog" >&2; exit 1; }
sleep 0.5
if [ -n "${1:-}" ]; then ./build/tools/grab_screen "$1" && step "dialog picture: $1"; fi
step "press SETUP"
xdotool key --window "$dialog" Return

virtual_display_wait_window 'Ruvo for Wave File' >/dev/null ||
  { echo "setup-session: the installed copy did not show its window" >&2; exit 1; }
installed=$XDG_DATA_HOME/Korvane/ruvowf/ruvowf
[ -x "$installed" ] || { echo "setup-session: nothing installed at $installed" >&2; exit 1; }
step "installed at $installed, and its window is up"
entries=$(find "$XDG_DATA_HOME/applications" -name '*.desktop' | sort)
[ "$(echo "$entries" | grep -c .)" -ge 2 ] || { echo "setup-session: expected a menu entry and an open-with entry" >&2; exit 1; }
for entry in $entries; do
  desktop-file-validate "$entry"
  step "valid: ${entry#"$XDG_DATA_HOME"/}: $(grep '^Exec=' "$entry")"
done
grep -q "audio/x-wav\|audio/wav" "$XDG_CONFIG_HOME/mimeapps.list" && step "mimeapps.list offers it for WAV files"
for _ in $(seq 50); do [ -e "$HOME/Downloads/ruvowf" ] || break; sleep 0.1; done
[ ! -e "$HOME/Downloads/ruvowf" ] || { echo "setup-session: the installed copy left the setup file" >&2; exit 1; }
step "the installed copy deleted the setup file, as the dialog asked"
# The installed copy runs alone: the setup process has ended.
pkill -f "$HOME/Downloads/ruvowf" 2>/dev/null && { echo "setup-session: the setup process is still running" >&2; exit 1; }
pkill -f "$installed" || true
