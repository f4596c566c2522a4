#!/usr/bin/env bash
# Time from starting the program to its window's first paint, under a
# virtual X display (Xvfb), over several starts:
#   bench/startup_time.sh [STARTS]
# Uses the built program in build/; run scripts/build.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
starts=${1:-10}
source scripts/virtual-display.sh
export SDL_AUDIODRIVER=dummy RUVOWF_FIRST_PAINT_PROBE=1

times=()
for _ in $(seq "$starts"); do
  before=$(date +%s%N)
  painted=$("$program" | awk '/^first-paint/ {print $2}')
  times+=($(((painted - before) / 1000000)))
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "start to first paint over $starts starts (ms): $(echo "$sorted" | tr '\n' ' ')"
echo "median: $(echo "$sorted" | sed -n "$(((starts + 1) / 2))p") ms"
