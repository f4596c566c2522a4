#!/usr/bin/env bash
# Times `ruvowf-cli convert` on a 10-minute music-like 44100 Hz stereo WAV
# against sox and ffmpeg doing a comparable bass and treble lift, and
# against a plain copy, and prints the ratios and the tool's peak memory.
# Then the same for decoded sources: a 10-minute 128 kbit/s MP3 (against
# mpg123 decoding alone and ffmpeg) and a 10-minute 48000 Hz WAV (against
# sox converting the rate as well).
#
#   bench/convert_bench.sh [build-folder]      (default: build)
#   RUNS=5 bench/convert_bench.sh              (runs per command, default 10)
#
# Installs sox, ffmpeg, hyperfine, lame and mpg123 with apt-get when they
# are missing;
# the tests never need them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-10}
seconds=600

source bench/bench_tools.sh
install_missing sox ffmpeg hyperfine lame mpg123

scripts/build.sh "$build"
cli=$build/tools/ruvowf-cli

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvowf-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
in=$work/in.wav
echo "Generating $seconds seconds of test signal ..."
"$build/bench/make_bench_wav" "$in" --seconds "$seconds"

echo "Timing the conversion ($runs runs each) ..."
hyperfine -N --warmup 2 --runs "$runs" --style basic --export-csv "$work/convert.csv" \
  -n ruvowf "$cli convert $in $work/out-ruvowf.wav --force" \
  -n sox "sox $in $work/out-sox.wav bass +6 treble +6" \
  -n ffmpeg "ffmpeg -nostdin -loglevel error -y -filter_threads 1 -i $in -af bass=g=6,treble=g=6 $work/out-ffmpeg.wav" \
  -n cp "cp $in $work/out-cp.wav"

echo "Timing the automatic level ($runs runs each) ..."
hyperfine -N --warmup 2 --runs "$runs" --style basic --export-csv "$work/level.csv" \
  -n ruvowf-auto "$cli convert $in $work/out-auto.wav --auto-level --force" \
  -n sox-gain-n "sox $in $work/out-sox-n.wav bass +6 treble +6 gain -n"

# Peak resident memory of one conversion, in kB.
peak_kb() {
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
  else
    "$@" >/dev/null 2>&1 &
    local pid=$! peak=0 now
    while now=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null) && [[ -n $now ]]; do
      ((now > peak)) && peak=$now
      sleep 0.005
    done
    wait "$pid"
    echo "$peak"
  fi
}
memory=$(peak_kb "$cli" convert "$in" "$work/out-memory.wav" --force)
memory_auto=$(peak_kb "$cli" convert "$in" "$work/out-memory.wav" --auto-level --force)

c=$work/convert.csv
l=$work/level.csv
# Wall time decides; CPU time (user + system) is printed beside it because it
# suffers less when other work shares the machine.
line() {  # label csv name [reference-name goal]
  local wall cpu_time
  wall=$(mean "$2" "$3")
  cpu_time=$(cpu "$2" "$3")
  printf '  %-32s %7.3f s wall %7.3f s cpu' "$1" "$wall" "$cpu_time"
  if [[ $# -gt 3 ]]; then
    printf '  ruvowf-cli %sx faster (cpu %sx)%s' "$(ratio "$wall" "$(mean "$2" "$4")")" \
      "$(ratio "$cpu_time" "$(cpu "$2" "$4")")" "$5"
  fi
  echo
}
ruvowf=$(mean "$c" ruvowf)
echo
echo "Results for $seconds s of 44100 Hz stereo (mean of $runs runs):"
line "ruvowf-cli convert" "$c" ruvowf
printf '  %-32s %sx real time\n' "" "$(ratio "$seconds" "$ruvowf")"
line "sox bass +6 treble +6" "$c" sox ruvowf ", goal at least 2"
line "ffmpeg -filter_threads 1" "$c" ffmpeg ruvowf ", goal at least 2.5"
line "cp" "$c" cp
printf '  %-32s ruvowf-cli takes %sx the time of the copy\n' "" "$(ratio "$ruvowf" "$(mean "$c" cp)")"
line "ruvowf-cli convert --auto-level" "$l" ruvowf-auto
line "sox ... gain -n" "$l" sox-gain-n ruvowf-auto ", goal at least 2"
printf '  peak memory: convert %s kB, convert --auto-level %s kB (goal: under 10240 kB)\n' "$memory" "$memory_auto"

echo
echo "Preparing the decoded sources ..."
mp3=$work/in.mp3
wav48=$work/in48.wav
lame --quiet -b 128 "$in" "$mp3"
sox "$in" -r 48000 "$wav48"

echo "Timing decoded sources ($runs runs each) ..."
hyperfine -N --warmup 2 --runs "$runs" --style basic --export-csv "$work/decoded.csv" \
  -n ruvowf-mp3 "$cli convert $mp3 $work/out-mp3.wav --force" \
  -n mpg123 "mpg123 -q -w $work/out-mpg123.wav $mp3" \
  -n ffmpeg-mp3 "ffmpeg -nostdin -loglevel error -y -filter_threads 1 -i $mp3 -af bass=g=6,treble=g=6 $work/out-ffmpeg-mp3.wav" \
  -n ruvowf-48k "$cli convert $wav48 $work/out-48k.wav --force" \
  -n sox-48k "sox $wav48 -r 44100 $work/out-sox-48k.wav bass +6 treble +6"

d=$work/decoded.csv
frames=$("$cli" info "$work/out-mp3.wav" | awk -F: '/^SampleCount/ { print $2 }')
mp3_ruvowf=$(mean "$d" ruvowf-mp3)
echo
echo "Results for decoded sources (mean of $runs runs):"
line "ruvowf-cli convert (MP3)" "$d" ruvowf-mp3
printf '  %-32s %s frames written (the source has %s)\n' "" "$frames" "$((seconds * 44100))"
line "ffmpeg -filter_threads 1 (MP3)" "$d" ffmpeg-mp3 ruvowf-mp3 ", goal above 1"
line "mpg123 -w (decoding alone)" "$d" mpg123
printf '  %-32s ruvowf-cli takes %sx the time of mpg123 (goal below 1)\n' "" \
  "$(ratio "$mp3_ruvowf" "$(mean "$d" mpg123)")"
line "ruvowf-cli convert (48000 Hz)" "$d" ruvowf-48k
line "sox -r 44100 bass treble" "$d" sox-48k ruvowf-48k ", goal at least 2"
