#!/usr/bin/env bash
# A scripted session with the real program on a virtual X display, heard
# through SDL's disk driver: open a WAV file, play two seconds, move the
# Tesvia slider, stop, convert. The converted file must match ruvowf-cli
# convert with the same controls, and the program must print nothing.
#   scripts/session.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build >/dev/null
source scripts/virtual-display.sh
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/heard.raw
./build/bench/make_bench_wav "$work/music.wav" --seconds 10 >/dev/null

step() { echo "session: $*"; }

step "open $work/music.wav (it plays on the first timer tick)"
virtual_display_start "$program" "$work/music.wav" 2>"$work/program.err"
pid=$!
window=$(virtual_display_wait_window 'Ruvo for Wave File') || { echo "session: the window did not appear" >&2; exit 1; }
sleep 2
step "played two seconds: $(stat -c %s "$work/heard.raw") bytes reached the sound device"

# The Tesvia slider's knob sits at its middle position (50): the slider's
# top is 60 pixels into the client area, below the menu bar, and the knob's
# centre lies half its travel of 202 pixels and half its 14 pixels lower.
eval "$(xdotool getwindowgeometry --shell "$window")"
menu_height=${RUVOWF_MENU_HEIGHT:-19}
knob_x=$((X + 109 + 15))
knob_y=$((Y + menu_height + 60 + 101 + 7))
step "drag the Tesvia slider up by 50 pixels"
xdotool mousemove "$knob_x" "$knob_y" sleep 0.2 mousedown 1 sleep 0.1 \
  mousemove "$knob_x" $((knob_y - 25)) sleep 0.1 mousemove "$knob_x" $((knob_y - 50)) sleep 0.1 mouseup 1
sleep 0.5
step "stop (F11)"
xdotool key --window "$window" F11
sleep 1
step "convert (F8) to $work/converted.wav"
xdotool key --window "$window" F8
sleep 1
xdotool type --delay 5 "$work/converted.wav"
xdotool key Return
for _ in $(seq 100); do [ -s "$work/converted.wav" ] && break; sleep 0.1; done
sleep 1

# Dragged 50 of 202 pixels from 50: position 25, which is a detent, the
# Tesvia readout's step 4. The other controls are at their start values.
./build/tools/ruvowf-cli convert "$work/music.wav" "$work/cli.wav" --level 50 --tesvia 4 --balance 0 >/dev/null
if ! cmp -s "$work/converted.wav" "$work/cli.wav"; then
  echo "session: the window's conversion differs from ruvowf-cli convert --tesvia 4" >&2
  exit 1
fi
step "converted file matches ruvowf-cli convert --level 50 --tesvia 4 --balance 0"
kill "$pid"
wait "$pid" 2>/dev/null || true
if [ -s "$work/program.err" ]; then
  echo "session: the program printed:" >&2
  cat "$work/program.err" >&2
  exit 1
fi
step "the program printed no warning"
