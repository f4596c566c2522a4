# Sourced by the benchmarks that play through a real PulseAudio server: one
# of their own, only for the run. Its socket and FIFO live in $work (from
# scripts/virtual-display.sh), and it loads nothing but the two modules, so
# no other sink can take the stream. The pipe sink paces itself by the
# system clock, as a sound card would by its own; whatever reads the FIFO
# gets the sound as it is played. Root is fine for a server in user mode; it
# warns, that is all.

# Starts the server with its sink writing to the FIFO $1 (made here); its
# pid is in $private_pulse, its log in $work/pulseaudio.log.
private_pulse_start() {
  export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse-native
  mkfifo "$1"
  env -u DISPLAY pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --log-target="file:$work/pulseaudio.log" \
    -L "module-native-protocol-unix socket=${PULSE_SERVER#unix:} auth-anonymous=1" \
    -L "module-pipe-sink file=$1 sink_name=heard rate=44100 channels=2 format=s16le use_system_clock_for_timing=yes" &
  private_pulse=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink heard
  # A desktop server's sink thread runs at real-time priority (rtkit grants
  # it); the pipe sink does not ask for it, so it is given here.
  local task
  for task in /proc/"$private_pulse"/task/*; do
    [ "$(cat "$task/comm")" != pipe-sink ] || chrt -r -p 5 "${task##*/}"
  done
}

# What the server holds of the stream (Buffer Latency) and what its sink
# holds ahead of that (Sink Latency). Both move as the stream refills: the
# largest of ten looks, 0.1 s apart. $1 says when, for the line printed.
private_pulse_show_buffer() {
  for _ in $(seq 10); do pactl list sink-inputs; sleep 0.1; done |
    awk -v when="$1" '/Buffer Latency:/ && $3 > b { b = $3 } /Sink Latency:/ && $3 > s { s = $3 }
      END { if (b == 0) print "no stream " when; else printf "buffer granted by the server %s: %.1f ms for the stream, %.1f ms in the sink\n", when, b / 1000, s / 1000 }'
}
