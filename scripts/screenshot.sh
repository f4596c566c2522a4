#!/usr/bin/env bash
# Starts the program under a virtual X display with a WAV file and saves a
# picture of the screen: build/screenshot.png (or the path given).
#   scripts/screenshot.sh [OUT.png] [FILE.wav]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build >/dev/null
out=${1:-build/screenshot.png}
work=$(mktemp -d)
stop() {
  if [ -n "${program:-}" ]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
  if [ -n "${display_server:-}" ]; then kill "$display_server" 2>/dev/null || true; wait "$display_server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap stop EXIT
wav=${2:-$work/demo.wav}
[ -n "${2:-}" ] || ./build/bench/make_bench_wav "$wav" --seconds 10 >/dev/null

# A private home, so the picture shows a first start and nothing of the
# user's own settings changes.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export QT_QPA_PLATFORM=xcb

number=99
while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
export DISPLAY=:$number
Xvfb "$DISPLAY" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
display_server=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done

./build/app/ruvowf "$wav" &
program=$!
sleep "${SCREENSHOT_DELAY:-2}"
./build/tools/grab_screen "$out"
echo "Screenshot written to $out"
