#!/usr/bin/env bash
# Peak memory of `ruvowf-cli convert` on four hostile WAV files: a 4 KB PCM
# file declaring 1,000,000,000 Hz, a 468-byte extensible file declaring
# 0xFFFFFFFF Hz and bytes per second, a file with the RIFF and data sizes
# 0xFFFFFFFF that a streaming writer leaves (4410 stereo frames), and a data
# chunk claiming 44100 mono frames that holds 22050. Prints the exit status,
# the peak resident memory (GNU time's %M) and the output's size for each.
#
#   bench/hostile_memory.sh [build-folder]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build}/tools/ruvowf-cli
[[ -x /usr/bin/time ]] || { echo "needs GNU time (apt-get install time)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
samples() { head -c "$1" /dev/zero | tr '\0' '\1'; }
# fmt chunk: tag channels rate byte-rate align bits
fmt16() { printf 'fmt '; le32 16; le16 "$1"; le16 "$2"; le32 "$3"; le32 "$4"; le16 "$5"; le16 "$6"; }
riff() { printf RIFF; le32 "$1"; printf WAVE; }

{ riff $((4 + 24 + 8 + 4096)); fmt16 1 2 1000000000 4000000000 4 16; printf data; le32 4096; samples 4096; } \
  >"$work/huge-rate.wav"
{ riff $((4 + 48 + 8 + 400)); printf 'fmt '; le32 40; le16 65534; le16 2; le32 4294967295; le32 4294967295
  le16 4; le16 16; le16 22; le16 16; le32 3; le16 1; le32 0; le16 16; le16 128; le16 43520; le16 14336; le16 29083
  printf data; le32 400; samples 400; } >"$work/extensible-huge-rate.wav"
{ riff 4294967295; fmt16 1 2 44100 176400 4 16; printf data; le32 4294967295; samples $((4 * 4410)); } \
  >"$work/streaming-sizes.wav"
{ riff $((4 + 24 + 8 + 44100)); fmt16 1 1 44100 88200 2 16; printf data; le32 88200; samples 44100; } \
  >"$work/data-beyond-the-end.wav"

for name in huge-rate extensible-huge-rate streaming-sizes data-beyond-the-end; do
  status=0
  /usr/bin/time -f %M -o "$work/peak" "$cli" convert "$work/$name.wav" "$work/out.wav" --force \
    >/dev/null 2>"$work/err" || status=$?
  size=$( [[ -f "$work/out.wav" ]] && stat -c %s "$work/out.wav" || echo none)
  printf '%-22s status %d  peak %6d KB  output %s bytes  (%s bytes in)\n' "$name" "$status" \
    "$(tail -n 1 "$work/peak")" "$size" "$(stat -c %s "$work/$name.wav")"
  rm -f "$work/out.wav"
done
