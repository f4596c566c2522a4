#!/usr/bin/env bash
# Starts the program under a virtual X display with a WAV file and saves a
# picture of the screen: build/screenshot.png (or the path given).
#   scripts/screenshot.sh [OUT.png] [FILE.wav]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build >/dev/null
out=${1:-build/screenshot.png}
source scripts/virtual-display.sh
wav=${2:-$work/demo.wav}
[ -n "${2:-}" ] || ./build/bench/make_bench_wav "$wav" --seconds 10 >/dev/null
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

virtual_display_start "$program" "$wav"
sleep "${SCREENSHOT_DELAY:-2}"
./build/tools/grab_screen "$out"
echo "Screenshot written to $out"
