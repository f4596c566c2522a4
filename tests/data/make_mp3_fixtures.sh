#!/usr/bin/env bash
# Makes the short MP3 files the audio tests read. Not run by the build or the
# tests; run it again only to change the fixtures (needs ffmpeg and lame).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

tone() {  # rate channels seconds out.wav
  local expr="0.5*sin(2*PI*440*t)"
  [ "$2" = 2 ] && expr="0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t)"
  ffmpeg -loglevel error -y -f lavfi -i "aevalsrc=${expr}:s=$1:d=$3" -c:a pcm_s16le "$4"
}

tone 44100 2 1 "$tmp/s44.wav"
tone 22050 1 1 "$tmp/m22.wav"
tone 48000 2 1 "$tmp/s48.wav"
tone 8000 1 1 "$tmp/m8.wav"

# MPEG-1, 44100 Hz stereo, with the encoder's info header (exact length).
lame --quiet -b 64 --resample 44.1 "$tmp/s44.wav" tone44k_stereo.mp3
# The same without the info header: the decoder cannot know the padding.
lame --quiet -b 64 --resample 44.1 -t "$tmp/s44.wav" tone44k_stereo_notag.mp3
# MPEG-2, 22050 Hz mono.
lame --quiet -b 64 --resample 22.05 -m m "$tmp/m22.wav" tone22k_mono.mp3
# MPEG-1, 48000 Hz stereo: decoded at 48000 Hz, then converted to 44100.
lame --quiet -b 64 --resample 48 "$tmp/s48.wav" tone48k_stereo.mp3
# MPEG 2.5, 8000 Hz mono (voice memos and old speech recordings).
lame --quiet -b 16 --resample 8 -m m "$tmp/m8.wav" tone8k_mono.mp3
