#!/usr/bin/env bash
# CPU the whole program uses while it plays a 44100 Hz stereo file through
# the filter (on, at its middle settings), window repaints included, on a
# virtual X display. SDL's disk driver stands in for the sound card and
# keeps real time.
#   bench/playback_cpu.sh [SECONDS]
# Uses the built program in build/; run scripts/build.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
source scripts/virtual-display.sh
./build/bench/make_bench_wav "$work/music.wav" --seconds $((seconds + 10)) >/dev/null
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
virtual_display_start "$program" "$work/music.wav"
pid=$!
sleep 3  # start-up and the first blocks
program_before=$(cpu_ticks "$pid")
server_before=$(cpu_ticks "$virtual_display_server")
sleep "$seconds"
program_after=$(cpu_ticks "$pid")
server_after=$(cpu_ticks "$virtual_display_server")
hz=$(getconf CLK_TCK)
awk -v p=$((program_after - program_before)) -v s=$((server_after - server_before)) -v t="$seconds" -v hz="$hz" \
  'BEGIN { printf "program: %.2f%% of one core while playing; X server: %.2f%%\n", 100 * p / hz / t, 100 * s / hz / t }'
