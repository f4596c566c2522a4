#!/usr/bin/env bash
# Time from starting the program to its window's first paint, under a
# virtual X display (Xvfb), over several starts:
#   bench/startup_time.sh [STARTS]
# Uses the built program in build/; run scripts/build.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
starts=${1:-10}
work=$(mktemp -d)
stop() {
  if [ -n "${display_server:-}" ]; then kill "$display_server" 2>/dev/null || true; wait "$display_server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap stop EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy RUVOWF_FIRST_PAINT_PROBE=1
number=99
while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
export DISPLAY=:$number
Xvfb "$DISPLAY" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
display_server=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done

times=()
for i in $(seq "$starts"); do
  before=$(date +%s%N)
  painted=$(./build/app/ruvowf | awk '/^first-paint/ {print $2}')
  times+=($(( (painted - before) / 1000000 )))
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "start to first paint over $starts starts (ms): $(echo "$sorted" | tr '\n' ' ')"
echo "median: $(echo "$sorted" | sed -n "$(( (starts + 1) / 2 ))p") ms"
