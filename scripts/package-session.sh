#!/usr/bin/env bash
# Runs the copy the Debian package installed (/usr/bin/ruvowf) on a virtual
# display as a user who never started the program: the main window must
# come up without the setup dialog, a self-installed copy started second
# must hand its file to it, and its settings must land in the user's
# configuration folder. Saves a picture of the window: build/package-window.png
# (or the path given). Install the package first:
#   bash scripts/package.sh && apt install ./build/ruvowf_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x /usr/bin/ruvowf ] || [ ! -f /usr/share/ruvowf/package-managed ]; then
  echo "package-session: the package is not installed (bash scripts/package.sh, then apt install ./build/ruvowf_*.deb)" >&2
  exit 1
fi
scripts/build.sh build >/dev/null
out=$(realpath -m "${1:-build/package-window.png}")
source scripts/virtual-display.sh
export SDL_AUDIODRIVER=dummy
fail() { echo "package-session: $*" >&2; exit 1; }

./build/bench/make_bench_wav "$work/first.wav" --seconds 30 >/dev/null
cp "$work/first.wav" "$work/second.wav"
virtual_display_start /usr/bin/ruvowf "$work/first.wav"
packaged=$!
window=$(virtual_display_wait_window 'Ruvo for Wave File') || fail "the main window did not appear"
if xdotool search --name 'Setup' >/dev/null 2>&1; then fail "a setup dialog appeared"; fi
sleep 1
./build/tools/grab_screen "$out"
echo "main window of /usr/bin/ruvowf, no setup dialog: $out"

# The self-installed copy ($program, in the private home) starts second.
"$program" "$work/second.wav"
for _ in $(seq 100); do
  ls -l "/proc/$packaged/fd" 2>/dev/null | grep -q "$work/second.wav" && break
  sleep 0.1
done
ls -l "/proc/$packaged/fd" | grep -q "$work/second.wav" || fail "the running window did not open the forwarded file"
echo "a self-installed copy started second handed its file to the packaged window"

kill -TERM "$packaged"
wait "$packaged" || true
settings=$XDG_CONFIG_HOME/Korvane/ruvowf/ruvowf.sys
[ -f "$settings" ] || fail "no settings file at $settings"
grep -q "second.wav" "$settings" || fail "the settings do not remember the last file"
echo "settings saved in ${settings#"$work"/}"
