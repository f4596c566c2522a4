#!/usr/bin/env bash
# What the live spectrum costs while the program plays real music: the CPU
# of each of the program's threads, and of the X server that shows the
# window, read from /proc over the same stretch of a piece, played with
# Settings > Spectrum off and on in turn (ROUNDS times each). SDL's disk
# driver stands in for the sound card and keeps real time.
#   bench/spectrum_cpu.sh [SECONDS] [ROUNDS] [MUSIC]
# Uses the built program in build/; run scripts/build.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
rounds=${2:-2}
music=${3:-/usr/share/games/wesnoth/1.16/data/core/music/elvish-theme.ogg}
[ -r "$music" ] || { echo "$music: not found (it comes with wesnoth-1.16-music)" >&2; exit 1; }
source scripts/virtual-display.sh
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
settings=$XDG_DATA_HOME/Korvane/ruvowf/ruvowf.sys
hz=$(getconf CLK_TCK)

# "tid name ticks" for each thread of process $1; the name is the text in
# parentheses, which may hold spaces, so the fields are counted after it.
threads() {
  local stat tid
  for stat in /proc/"$1"/task/*/stat; do
    tid=${stat%/stat}
    tid=${tid##*/}
    sed -E 's/^[0-9]+ \((.*)\) (.*)$/\1\t\2/' "$stat" 2>/dev/null |
      awk -F'\t' -v tid="$tid" '{ split($2, f, " "); gsub(/ /, "_", $1); print tid, $1, f[12] + f[13] }'
  done
}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

run() {
  local spectrum=$1 pid before after server_before server_after
  printf '@ViewSpectro1=%s\r\n' "$spectrum" > "$settings"
  virtual_display_start "$program" "$music"
  pid=$!
  sleep 3  # start-up, the opening and the first blocks
  before=$(threads "$pid")
  server_before=$(ticks "$virtual_display_server")
  sleep "$seconds"
  after=$(threads "$pid")
  server_after=$(ticks "$virtual_display_server")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  join <(sort <<<"$before") <(sort <<<"$after") |
    awk -v hz="$hz" -v t="$seconds" -v s=$((server_after - server_before)) -v on="$spectrum" '
      { used = $5 - $3; total += used; if (used > 0) line = line sprintf(" %s %.2f%%;", $2, 100 * used / hz / t) }
      END { printf "spectrum %s: program %.2f%% of one core (%s ) X server %.2f%%\n",
                   on ? "on " : "off", 100 * total / hz / t, line, 100 * s / hz / t }'
}

for _ in $(seq "$rounds"); do
  run 0
  run 1
done
