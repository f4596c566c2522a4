#!/usr/bin/env bash
# Times `ruvowf-cli convert` on a 10-minute music-like 44100 Hz stereo WAV
# against sox and ffmpeg doing a comparable bass and treble lift, and
# against a plain copy, and prints the ratios and the tool's peak memory.
#
#   bench/convert_bench.sh [build-folder]      (default: build)
#   RUNS=5 bench/convert_bench.sh              (runs per command, default 10)
#
# Installs sox, ffmpeg and hyperfine with apt-get when they are missing;
# the tests never need them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-10}
seconds=600

missing=()
for tool in sox ffmpeg hyperfine; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "Installing ${missing[*]} ..."
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

scripts/build.sh "$build"
cli=$build/tools/ruvowf-cli

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvowf-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
in=$work/in.wav
echo "Generating $seconds seconds of test signal ..."
"$build/bench/make_bench_wav" "$in" --seconds "$seconds"

# Mean seconds of the command named $2 in hyperfine's CSV $1.
mean() { awk -F, -v name="$2" '$1 == name { print $2 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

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
ruvowf=$(mean "$c" ruvowf)
auto=$(mean "$l" ruvowf-auto)
echo
echo "Results for $seconds s of 44100 Hz stereo (mean of $runs runs):"
printf '  %-32s %8.3f s  %6.0fx real time\n' "ruvowf-cli convert" "$ruvowf" "$(ratio "$seconds" "$ruvowf")"
printf '  %-32s %8.3f s  ruvowf-cli is %sx faster (goal: at least 2)\n' "sox bass +6 treble +6" \
  "$(mean "$c" sox)" "$(ratio "$(mean "$c" sox)" "$ruvowf")"
printf '  %-32s %8.3f s  ruvowf-cli is %sx faster (goal: at least 1.3)\n' "ffmpeg -filter_threads 1" \
  "$(mean "$c" ffmpeg)" "$(ratio "$(mean "$c" ffmpeg)" "$ruvowf")"
printf '  %-32s %8.3f s  ruvowf-cli takes %sx the time of the copy\n' "cp" \
  "$(mean "$c" cp)" "$(ratio "$ruvowf" "$(mean "$c" cp)")"
printf '  %-32s %8.3f s\n' "ruvowf-cli convert --auto-level" "$auto"
printf '  %-32s %8.3f s  ruvowf-cli is %sx faster (goal: at least 2)\n' "sox ... gain -n" \
  "$(mean "$l" sox-gain-n)" "$(ratio "$(mean "$l" sox-gain-n)" "$auto")"
printf '  peak memory: convert %s kB, convert --auto-level %s kB (goal: under 10240 kB)\n' "$memory" "$memory_auto"
