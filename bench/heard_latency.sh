#!/usr/bin/env bash
# How soon a move of the Input Level slider is heard, the way a user hears
# it: the real window plays a steady tone through a private PulseAudio
# server whose pipe sink keeps real time, while keys move the slider at
# random moments. For each move it prints the time from the key to the
# first change of level in what the server played, then the median and the
# worst; then the dropouts while it played (silence over 5 ms) and the
# stalls of the server's own output (over 30 ms, which a sound card would
# have heard as dropouts too), and the buffer the server granted the
# program's stream.
#   bench/heard_latency.sh [MOVES] [BUILD_DIR]
#   HEARD_LATENCY_HOG=1 bench/heard_latency.sh    # with every core busy
#   HEARD_LATENCY_KEYS=stop bench/heard_latency.sh
#   HEARD_LATENCY_KEYS=seek bench/heard_latency.sh
#   HEARD_LATENCY_KEYS=ui bench/heard_latency.sh
#   HEARD_LATENCY_SOURCE=tone.mp3 bench/heard_latency.sh
#   HEARD_LATENCY_KEEP=DIR bench/heard_latency.sh  # keeps the recording and the server's log in DIR
# With stop, Stop (F11) and Play (F12) take turns instead: the time from
# Stop to silence, from Play to the first sound, and how far from where the
# fade-out began the sound went on. With seek, the position bar's Right and
# Left take turns: the time from the key to the fade-out that starts the
# seek and to the first sound of the new place. Both play noise, so that
# any few milliseconds of what the server played tell the place in the file
# they came from.
# HEARD_LATENCY_SOURCE plays a file of a steady 441 Hz tone of your own
# instead (slider moves only): a long MP3, say, whose overview on the
# progress bar is read while the moves are timed.
# With ui, the mouse and the menus instead: each move opens the Setting
# menu and walks it, then drags the Tesvia slider's knob; only the dropouts
# count.
# MOVES defaults to 20. Uses the program built in BUILD_DIR (build/ by
# default, relative to the source folder); run scripts/build.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
moves=${1:-20}
build_dir=${2:-build}
keys=${HEARD_LATENCY_KEYS:-slider}
case $keys in
  slider | stop | seek | ui) ;;
  *) echo "heard_latency: HEARD_LATENCY_KEYS is slider, stop, seek or ui" >&2; exit 2 ;;
esac
source scripts/virtual-display.sh
source bench/private_pulse.sh

hogs=()
heard_latency_stop() {
  local pid
  if [ -n "${HEARD_LATENCY_KEEP:-}" ]; then
    mkdir -p "$HEARD_LATENCY_KEEP" && cp "$work"/heard.* "$work"/pulseaudio.log "$HEARD_LATENCY_KEEP"/ 2>/dev/null || true
  fi
  for pid in "${hogs[@]}" ${program_pid:-} ${recorder:-} ${private_pulse:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  virtual_display_stop
}
trap heard_latency_stop EXIT

private_pulse_start "$work/sink.fifo"

# The reader at real-time priority: a hog must not delay it, or the sound
# would look late when only the measurement was.
chrt -f 10 python3 bench/heard_latency.py record "$work/sink.fifo" "$work/heard" &
recorder=$!

# 441 Hz: a period of exactly 100 frames, the window the level is taken
# over. No dither, so the level is steady to the last bit.
# Stop and seek want the place in the file instead: noise, where a few
# milliseconds match the file at one place only.
if [ "$keys" = slider ] || [ "$keys" = ui ]; then
  sox -n -r 44100 -b 16 -c 2 -D "$work/tone.wav" synth $((moves * 2 + 20)) sine 441 vol 0.3
else
  sox -n -r 44100 -b 16 -c 2 -D "$work/tone.wav" synth $((moves * 2 + 20)) whitenoise vol 0.3
fi

if [ -n "${HEARD_LATENCY_HOG:-}" ]; then
  if command -v stress-ng >/dev/null; then
    stress-ng --cpu "$(nproc)" --quiet &
    hogs+=("$!")
  else
    for _ in $(seq "$(nproc)"); do
      bash -c 'while :; do :; done' &
      hogs+=("$!")
    done
  fi
fi

played=$work/tone.wav
if [ -n "${HEARD_LATENCY_SOURCE:-}" ]; then
  [ "$keys" = slider ] || { echo "heard_latency: HEARD_LATENCY_SOURCE is for slider moves" >&2; exit 2; }
  played=$(realpath "$HEARD_LATENCY_SOURCE")
fi
SDL_AUDIODRIVER=pulseaudio "$program" "$played" 2>"$work/program.err" &
program_pid=$!
window=$(virtual_display_wait_window 'Ruvo for Wave File') || {
  echo "heard_latency: the window did not appear" >&2
  cat "$work/program.err" >&2
  exit 1
}
sleep 2  # it plays on the first timer tick; let the start-up ramp pass

private_pulse_show_buffer "at the start"

# The window opens with the focus on the position bar; one Tab takes it to
# the Input Level slider.
case $keys in
  slider) python3 bench/heard_latency.py press "$window" "$moves" 1 "$work/heard" ;;
  *) python3 bench/heard_latency.py "press-$keys" "$window" "$moves" "$work/heard" ;;
esac
sleep 2  # the last move's way to the speaker
# The program asks for a larger buffer when the server ran dry.
private_pulse_show_buffer "at the end"
kill "$recorder"
wait "$recorder" || true
recorder=""
case $keys in
  slider) python3 bench/heard_latency.py analyse "$work/heard" ;;
  ui) python3 bench/heard_latency.py analyse-ui "$work/heard" ;;
  *) python3 bench/heard_latency.py "analyse-$keys" "$work/heard" "$work/tone.wav" ;;
esac
if [ -s "$work/program.err" ]; then
  echo "the program printed:"
  cat "$work/program.err"
fi
