#!/usr/bin/env bash
# Makes the short sound files of the formats libsndfile decodes for the
# audio tests, and the 16-bit copies SoX makes of two of them without dither
# (the rounding the tests compare with). Not run by the build or the tests;
# run it again only to change the fixtures (needs ffmpeg and sox).
set -euo pipefail
cd "$(dirname "$0")"

# A tone of amplitude 0.5 (left) and 0.4 (right, 660 Hz).
tone() {  # rate channels seconds codec-options... out
  local rate=$1 channels=$2 seconds=$3
  shift 3
  local expr="0.5*sin(2*PI*440*t)"
  [ "$channels" = 2 ] && expr="0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t)"
  ffmpeg -loglevel error -y -f lavfi -i "aevalsrc=${expr}:s=${rate}:d=${seconds}" -bitexact "$@"
}

# FLAC, 16 bits, 44100 Hz stereo, 22050 frames (written by sox, which adds
# no padding block).
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tone 44100 2 0.5 -c:a pcm_s16le "$tmp/tone.wav"
sox "$tmp/tone.wav" -b 16 tone44k_stereo.flac
# Ogg Vorbis, 44100 Hz stereo, 11025 frames.
tone 44100 2 0.25 -c:a libvorbis -q:a 3 tone44k_stereo.ogg
# Opus (always 48000 Hz inside), stereo, 12000 frames.
tone 48000 2 0.25 -c:a libopus -b:a 64k tone48k_stereo.opus
# AIFF, 16 bits big-endian, 44100 Hz stereo, 2205 frames.
tone 44100 2 0.05 -c:a pcm_s16be tone44k_stereo.aiff
# AIFF-C of the same sound, uncompressed ("NONE"), as sox writes it.
sox tone44k_stereo.aiff tone44k_stereo.aifc
# RF64 (ds64 chunk, 0xFFFFFFFF sizes), 16 bits, 44100 Hz mono, 2205 frames.
tone 44100 1 0.05 -c:a pcm_s16le -rf64 always tone44k_mono_rf64.wav
# How ffmpeg leaves room for an RF64 header it may need: a "JUNK" chunk
# before "fmt " (and "bext" after it); 16 bits, 44100 Hz mono, 2205 frames.
tone 44100 1 0.05 -c:a pcm_s16le -rf64 auto -write_bext 1 -metadata description=fixture junk_first.wav

# A full-scale 24-bit sine at 48000 Hz (extensible format, as sox writes
# wide samples), 2400 frames: its top samples round beyond 16 bits.
sox -n -r 48000 -b 24 -c 1 sine24_48k_mono.wav synth 0.05 sine 997
sox -D sine24_48k_mono.wav -b 16 sine24_48k_mono.sox16.wav
# 32-bit float stereo at 44100 Hz (extensible format), 2205 frames, the left
# channel 20 % over full scale: the overs must clip.
ffmpeg -loglevel error -y -f lavfi -i "aevalsrc=1.2*sin(2*PI*440*t)|0.3*sin(2*PI*1000*t+1):s=44100:d=0.05" \
  -bitexact -c:a pcm_f32le float_overs_stereo.wav
sox -D float_overs_stereo.wav -b 16 float_overs_stereo.sox16.wav 2>/dev/null
