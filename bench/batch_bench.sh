#!/usr/bin/env bash
# Times a batch: 40 one-minute 44100 Hz stereo WAV files converted by
# `ruvowf-cli convert ... --out-dir` with -j 1 and -j 2, against GNU
# parallel running sox and single-thread ffmpeg two at a time on the same
# files with a comparable bass and treble lift.
#
#   bench/batch_bench.sh [build-folder]      (default: build)
#   RUNS=5 bench/batch_bench.sh              (runs per command, default 5)
#
# Installs sox, ffmpeg, hyperfine and GNU parallel with apt-get when they
# are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-5}
files=40

source bench/bench_tools.sh
install_missing sox ffmpeg hyperfine parallel

scripts/build.sh "$build"
cli=$(realpath "$build/tools/ruvowf-cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvowf-batch-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/ruvowf" "$work/sox" "$work/ffmpeg"
echo "Generating $files one-minute files ..."
"$build/bench/make_bench_wav" "$work/long.wav" --seconds $((files * 60)) >/dev/null
# One minute each: track001.wav, track002.wav, ...
sox "$work/long.wav" "$work/in/track.wav" trim 0 60 : newfile : restart
rm "$work/long.wav"

echo "Timing ($runs runs each) ..."
cd "$work"
hyperfine -N --warmup 1 --runs "$runs" --style basic --export-csv batch.csv \
  -n ruvowf-j1 "$cli convert $(echo in/*.wav) --out-dir ruvowf -j 1 --force" \
  -n ruvowf-j2 "$cli convert $(echo in/*.wav) --out-dir ruvowf -j 2 --force" \
  -n sox-parallel "parallel --will-cite -j2 sox {} sox/{/} bass +6 treble +6 ::: $(echo in/*.wav)" \
  -n ffmpeg-parallel "parallel --will-cite -j2 ffmpeg -nostdin -loglevel error -y -filter_threads 1 -i {} -af bass=g=6,treble=g=6 ffmpeg/{/} ::: $(echo in/*.wav)"

c=batch.csv
echo
echo "Results for $files one-minute files (mean of $runs runs, $(nproc) cores):"
for name in ruvowf-j1 ruvowf-j2 sox-parallel ffmpeg-parallel; do
  printf '  %-18s %7.3f s wall %7.3f s cpu\n' "$name" "$(mean "$c" "$name")" "$(cpu "$c" "$name")"
done
j2=$(mean "$c" ruvowf-j2)
printf '  ruvowf-cli -j 2 is %sx as fast as -j 1, %sx as fast as parallel -j2 sox, %sx as fast as parallel -j2 ffmpeg\n' \
  "$(ratio "$(mean "$c" ruvowf-j1)" "$j2")" "$(ratio "$(mean "$c" sox-parallel)" "$j2")" \
  "$(ratio "$(mean "$c" ffmpeg-parallel)" "$j2")"
