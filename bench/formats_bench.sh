#!/usr/bin/env bash
# The formats libsndfile decodes: times `ruvowf-cli convert` of a 10-minute
# music-like FLAC (44100 Hz stereo, 16 bits) against ffmpeg with a bass and
# treble lift on one filter thread, prints the tool's peak memory, then
# converts a short file of each kind (24-bit 48000 Hz WAV, 32-bit float
# WAV, broadcast WAV with "bext" before "fmt ", RF64, FLAC, Ogg Vorbis, Opus,
# AIFF) and prints what opened and how many frames came out.
#
#   bench/formats_bench.sh [build-folder]      (default: build)
#   RUNS=5 bench/formats_bench.sh              (runs per command, default 10)
#
# Installs sox, ffmpeg, hyperfine and GNU time with apt-get when they are
# missing; the tests never need them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-10}
seconds=600

source bench/bench_tools.sh
install_missing sox ffmpeg hyperfine time

scripts/build.sh "$build"
cli=$build/tools/ruvowf-cli

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvowf-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Generating $seconds seconds of test signal and its FLAC ..."
"$build/bench/make_bench_wav" "$work/in.wav" --seconds "$seconds"
flac=$work/in.flac
sox "$work/in.wav" "$flac"

echo "Timing the conversion ($runs runs each) ..."
hyperfine -N --warmup 2 --runs "$runs" --style basic --export-csv "$work/flac.csv" \
  -n ruvowf-flac "$cli convert $flac $work/out-ruvowf.wav --force" \
  -n ffmpeg-flac "ffmpeg -nostdin -loglevel error -y -filter_threads 1 -i $flac -af bass=g=6,treble=g=6 $work/out-ffmpeg.wav"

c=$work/flac.csv
ruvowf=$(mean "$c" ruvowf-flac)
ffmpeg=$(mean "$c" ffmpeg-flac)
memory=$(/usr/bin/time -f %M "$cli" convert "$flac" "$work/out-memory.wav" --force 2>&1 >/dev/null | tail -1)
frames=$("$cli" info "$work/out-ruvowf.wav" | awk -F: '/^SampleCount/ { print $2 }')

echo
echo "Results for $seconds s of 44100 Hz stereo FLAC, $(du -k "$flac" | cut -f1) kB (mean of $runs runs):"
printf '  %-34s %7.3f s wall %7.3f s cpu  %sx real time\n' "ruvowf-cli convert" "$ruvowf" \
  "$(cpu "$c" ruvowf-flac)" "$(ratio "$seconds" "$ruvowf")"
printf '  %-34s %7.3f s wall %7.3f s cpu  ruvowf-cli %sx faster (cpu %sx), goal above 1\n' \
  "ffmpeg -filter_threads 1 bass treble" "$ffmpeg" "$(cpu "$c" ffmpeg-flac)" "$(ratio "$ffmpeg" "$ruvowf")" \
  "$(ratio "$(cpu "$c" ffmpeg-flac)" "$(cpu "$c" ruvowf-flac)")"
printf '  %-34s %s frames written (the source has %s)\n' "" "$frames" "$((seconds * 44100))"
printf '  peak memory of convert: %s kB (goal: under 10240 kB)\n' "$memory"

echo
echo "Preparing one short file of each kind ..."
short=$work/short.wav
sox "$work/in.wav" "$short" trim 0 10
k=$work/kinds
mkdir -p "$k"
sox "$short" -b 24 -r 48000 "$k/pcm24_48k.wav"
sox "$short" -e floating-point -b 32 "$k/float32.wav"
# A broadcast WAV as recorders write it: a 602-byte "bext" chunk right after
# the form type, then the 16-bit file's own chunks.
{
  size=$(($(stat -c %s "$short") - 8 + 610))
  printf 'RIFF'
  printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size >> 8 & 255)))"
  printf "\\x$(printf %02x $((size >> 16 & 255)))\\x$(printf %02x $((size >> 24 & 255)))"
  printf 'WAVEbext\x5a\x02\x00\x00'
  head -c 602 /dev/zero
  tail -c +13 "$short"
} >"$k/broadcast_bext_first.wav"
ffmpeg -nostdin -loglevel error -y -i "$short" -rf64 always "$k/rf64.wav"
sox "$short" "$k/tone.flac"
ffmpeg -nostdin -loglevel error -y -i "$short" -c:a libvorbis "$k/tone.ogg"
ffmpeg -nostdin -loglevel error -y -i "$short" -c:a libopus -b:a 128k "$k/tone.opus"
sox "$short" "$k/tone.aiff"

echo
echo "ruvowf-cli convert on each kind (10 s of sound, 441000 frames at 44100 Hz):"
for file in "$k"/*; do
  name=$(basename "$file")
  out=$work/out-$name.wav
  if "$cli" convert "$file" "$out" --force >/dev/null 2>"$work/err"; then
    format=$("$cli" info "$file" | sed -n '3,5p' | tr '\n' ' ')
    written=$("$cli" info "$out" | awk -F: '/^SampleCount/ { print $2 }')
    printf '  %-26s ok: %s-> %s frames\n' "$name" "$format" "$written"
  else
    printf '  %-26s FAILED: %s\n' "$name" "$(tr '\n' ' ' <"$work/err")"
  fi
done
