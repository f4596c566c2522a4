# Sourced by the scripts that run the program on a virtual X display: a
# private home (a first start, the user's own settings untouched) with the
# built program installed in it, and an Xvfb server, all removed when the
# sourcing script exits. Sets $work and $program.
work=$(mktemp -d)
virtual_display_stop() {
  local pid
  for pid in ${virtual_display_programs:-} ${virtual_display_server:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap virtual_display_stop EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

virtual_display_number=99
while [ -e "/tmp/.X11-unix/X$virtual_display_number" ]; do virtual_display_number=$((virtual_display_number + 1)); done
export DISPLAY=:$virtual_display_number
Xvfb "$DISPLAY" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
virtual_display_server=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$virtual_display_number" ] && break; sleep 0.1; done

# The built program (of $build_dir when the sourcing script sets it, else of
# build/), installed in the private home, so it shows its window rather than
# the setup dialog.
program=$(scripts/install-built.sh "${build_dir:-build}")

# Starts a program in the background on the display; it is stopped at exit.
# The pid is in $!.
virtual_display_start() {
  "$@" &
  virtual_display_programs="${virtual_display_programs:-} $!"
}

# Waits up to ten seconds for a shown window whose title is exactly $1 and
# prints its id; fails when none appears.
virtual_display_wait_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] && echo "$id"
}
