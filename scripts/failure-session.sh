#!/usr/bin/env bash
# The real program on a virtual X display, driven through its own dialogs,
# with the sources a conversion must not trust:
#   1. a FLAC file damaged in its middle,
#   2. a WAV file written over in place after it was opened,
#   3. Ctrl+O pressed while a long conversion runs,
#   4. a FLAC file cut short, whose reason is wider than the status bar.
# Each time an existing target must keep its bytes (or, for 3, the output
# must be the first file alone, as ruvowf-cli writes it), and the window
# must say why. Pictures of the screen land in SHOTS (default build/shots).
#   scripts/failure-session.sh [SHOTS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build >/dev/null
shots=$(realpath -m "${1:-build/shots}")
mkdir -p "$shots"
source scripts/virtual-display.sh
export SDL_AUDIODRIVER=dummy
cli=./build/tools/ruvowf-cli

step() { echo "session: $*"; }
fail() {
  echo "session: $*" >&2
  exit 1
}
shot() {
  ./build/tools/grab_screen "$shots/$1.png"
  step "picture: $shots/$1.png"
}
# Types a path into the file dialog that has the focus and accepts it.
answer_dialog() {
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 2 "$1"
  xdotool key Return
}
# There is no window manager to give the window the keyboard back when a
# dialog closes: a click on its information panel does.
# The pointer then leaves it, so that the status bar shows messages rather
# than the hint of what lies under the pointer.
focus_window() {
  xdotool mousemove $((X + 300)) $((Y + 250)) click 1 mousemove 630 470
  sleep 0.2
}
open_file() {
  focus_window
  xdotool key ctrl+o
  answer_dialog "$1"
  sleep 0.5
}
# Convert (F8) into $1; a target that exists is confirmed with OK.
convert_to() {
  focus_window
  xdotool key F8
  answer_dialog "$1"
}
# Converts over old.wav, which must keep its bytes, and takes picture $1
# once the window is idle; $2 names the source in a failure.
convert_over_old() {
  convert_to "$work/old.wav"
  sleep 0.5
  xdotool key Return # the overwrite question: OK
  wait_idle
  shot "$1"
  cmp -s "$work/old.wav" "$work/old.copy" || fail "$2 replaced old.wav"
  step "old.wav kept its bytes"
}
# Waits until the window is idle again: its state word is drawn, so a
# picture is the only witness; a task is done when the program's CPU use
# falls to nothing.
wait_idle() {
  local before after
  for _ in $(seq 300); do
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep 0.2
    after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    [ "$before" = "$after" ] && return 0
  done
  fail "the window stayed busy"
}

# ---- The sources ----
printf 'precious: a target that must survive' >"$work/old.wav"
cp "$work/old.wav" "$work/old.copy"
cp tests/data/tone44k_stereo.flac "$work/damaged.flac"
head -c 3000 /dev/zero | tr '\0' '\125' | dd of="$work/damaged.flac" bs=1 seek=3000 conv=notrunc status=none
head -c 262144 /dev/zero >>"$work/damaged.flac"
./build/bench/make_bench_wav "$work/song.wav" --seconds 10 >/dev/null
# One second of 8000 Hz mono 8-bit sound: what the song is written over with.
{
  printf 'RIFF\x64\x1f\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00'
  printf 'data\x40\x1f\x00\x00'
  head -c 8000 /dev/urandom
} >"$work/other.wav"
./build/bench/make_bench_wav "$work/long.wav" --seconds 1200 >/dev/null
./build/bench/make_bench_wav "$work/second.wav" --seconds 20 >/dev/null
head -c 8000 tests/data/tone44k_stereo.flac >"$work/cut short.flac"

virtual_display_start "$program" 2>"$work/program.err"
pid=$!
window=$(virtual_display_wait_window 'Ruvo for Wave File') || fail "the window did not appear"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"

step "1. open the damaged FLAC file and convert it over old.wav"
open_file "$work/damaged.flac"
convert_to "$work/old.wav"
sleep 1
xdotool key Return # the overwrite question: OK
sleep 1
shot 1-damaged-message
xdotool key Return # the decoder's message
wait_idle
shot 1-damaged-status
cmp -s "$work/old.wav" "$work/old.copy" || fail "the damaged file replaced old.wav"
step "old.wav kept its bytes"

step "2. open song.wav, write another WAV over it in place, convert it over old.wav"
open_file "$work/song.wav"
cat "$work/other.wav" >"$work/song.wav"
convert_over_old 2-written-over-status "the written-over file"

step "3. open twenty minutes of sound, convert it, press Ctrl+O while it runs"
open_file "$work/long.wav"
convert_to "$work/long-out.wav"
sleep 0.3
shot 3-converting
xdotool key ctrl+o
sleep 0.3
shot 3-ctrl-o
wait_idle
[ -s "$work/long-out.wav" ] || fail "the conversion wrote nothing"
$cli convert "$work/long.wav" "$work/long-cli.wav" >/dev/null
cmp -s "$work/long-out.wav" "$work/long-cli.wav" || fail "the output is not the first file's, as ruvowf-cli writes it"
step "the output is long.wav's alone, byte for byte what ruvowf-cli convert writes"
shot 3-after

step "4. open a FLAC file cut short and convert it over old.wav"
open_file "$work/cut short.flac"
convert_over_old 4-cut-short-status "the cut-short file"

kill "$pid"
wait "$pid" 2>/dev/null || true
if [ -s "$work/program.err" ]; then
  echo "session: the program printed:" >&2
  cat "$work/program.err" >&2
fi
step "done"
