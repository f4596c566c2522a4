#!/usr/bin/env bash
# CPU the whole program uses while it plays a 44100 Hz stereo file through
# the filter (on, at its middle settings), window repaints included, on a
# virtual X display. SDL's disk driver stands in for the sound card and
# keeps real time; with PLAYBACK_CPU_OUTPUT=pulse the program plays through
# a PulseAudio server of the run's own instead, as on a desktop, and the
# server's CPU is shown too. PLAYBACK_CPU_SPECTRUM=0 or 1 turns Settings >
# Spectrum off or on first; it is on when the program starts afresh.
#   bench/playback_cpu.sh [SECONDS]
#   PLAYBACK_CPU_OUTPUT=pulse bench/playback_cpu.sh [SECONDS]
# Uses the built program in build/; run scripts/build.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
output=${PLAYBACK_CPU_OUTPUT:-disk}
case $output in
  disk | pulse) ;;
  *) echo "playback_cpu: PLAYBACK_CPU_OUTPUT is disk or pulse" >&2; exit 2 ;;
esac
source scripts/virtual-display.sh
source bench/private_pulse.sh
./build/bench/make_bench_wav "$work/music.wav" --seconds $((seconds + 10)) >/dev/null

playback_cpu_stop() {
  local pid
  for pid in ${drain:-} ${private_pulse:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  virtual_display_stop
}
trap playback_cpu_stop EXIT
if [ "$output" = pulse ]; then
  private_pulse_start "$work/sink.fifo"
  cat "$work/sink.fifo" >/dev/null &
  drain=$!
  export SDL_AUDIODRIVER=pulseaudio
else
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
fi

if [ -n "${PLAYBACK_CPU_SPECTRUM:-}" ]; then
  printf '@ViewSpectro1=%s\r\n' "$PLAYBACK_CPU_SPECTRUM" >"$XDG_DATA_HOME/Korvane/ruvowf/ruvowf.sys"
fi

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
virtual_display_start "$program" "$work/music.wav"
pid=$!
sleep 3  # start-up and the first blocks
program_before=$(cpu_ticks "$pid")
server_before=$(cpu_ticks "$virtual_display_server")
[ "$output" != pulse ] || pulse_before=$(cpu_ticks "$private_pulse")
sleep "$seconds"
program_after=$(cpu_ticks "$pid")
server_after=$(cpu_ticks "$virtual_display_server")
hz=$(getconf CLK_TCK)
awk -v p=$((program_after - program_before)) -v s=$((server_after - server_before)) -v t="$seconds" -v hz="$hz" \
  'BEGIN { printf "program: %.2f%% of one core while playing; X server: %.2f%%", 100 * p / hz / t, 100 * s / hz / t }'
if [ "$output" = pulse ]; then
  awk -v a=$(($(cpu_ticks "$private_pulse") - pulse_before)) -v t="$seconds" -v hz="$hz" \
    'BEGIN { printf "; sound server: %.2f%%", 100 * a / hz / t }'
  echo
  private_pulse_show_buffer "while playing"
else
  echo
fi
