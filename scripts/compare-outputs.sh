#!/usr/bin/env bash
# Records everything the program puts out for a fixed set of inputs and
# options, so that a refactor can be shown to change no byte of it.
#
#   scripts/compare-outputs.sh BIN_DIR OUT_DIR            record (BIN_DIR holds ruvowf-cli and ruvowf)
#   scripts/compare-outputs.sh --compare OLD_OUT NEW_OUT  same/different per combination; exit 1 on any difference
#
# Run it once with the old binaries and once with the new ones, then compare
# the two folders (`--compare`, or plain `diff -r`). OUT_DIR holds only what
# must be identical between runs; the things that vary with timing (silence
# around a playback, how long it took) are printed on the terminal instead.
#
# Environment knobs: PLAYBACK=0 skips the window's playback runs;
# PLAYBACK_MARGIN (seconds, default 8) is the wait added to a file's length;
# KEEP_WORK=1 keeps the temporary work folder; FIXTURES names the folder of
# the project's small test files (default: tests/data; give a copy made
# before a change that touches them).
set -euo pipefail

usage() { sed -n '5,6p' "$0" | sed 's/^#  */usage: /' >&2; exit 2; }

# ---------------------------------------------------------------- compare mode
if [ "${1:-}" = --compare ]; then
  [ $# -eq 3 ] || usage
  old=$2 new=$3
  [ -d "$old" ] && [ -d "$new" ] || { echo "compare: both folders must exist" >&2; exit 2; }
  differences=0
  # One line per combination: the inputs' checksums, each CLI case, each playback.
  items=$( { (cd "$old" && ls -d inputs.sha256 combinations.txt cases/* playback/* 2>/dev/null) || true
             (cd "$new" && ls -d inputs.sha256 combinations.txt cases/* playback/* 2>/dev/null) || true; } | sort -u)
  for item in $items; do
    if [ ! -e "$old/$item" ] || [ ! -e "$new/$item" ]; then
      printf 'MISSING    %s (only in %s)\n' "$item" "$([ -e "$old/$item" ] && echo "$old" || echo "$new")"
      differences=$((differences + 1))
    elif diff -r -q "$old/$item" "$new/$item" >/dev/null; then
      printf 'same       %s\n' "$item"
    else
      printf 'DIFFERENT  %s\n' "$item"
      diff -r -q "$old/$item" "$new/$item" | sed 's/^/           /' || true
      differences=$((differences + 1))
    fi
  done
  # Anything outside the listed items (should be nothing) still counts.
  if ! diff -r -q "$old" "$new" >/dev/null; then
    [ "$differences" -gt 0 ] || { echo "DIFFERENT  (outside the combinations)"; diff -r -q "$old" "$new" || true; differences=1; }
  fi
  echo "compare: $(echo "$items" | wc -l) items, $differences different"
  [ "$differences" -eq 0 ]
  exit
fi

# ---------------------------------------------------------------- record mode
[ $# -eq 2 ] || usage
bin_dir=$(cd "$1" && pwd)
out=$2
for program in ruvowf-cli ruvowf; do
  [ -x "$bin_dir/$program" ] || { echo "no executable $bin_dir/$program" >&2; exit 2; }
done
[ ! -e "$out" ] || [ -z "$(ls -A "$out")" ] || { echo "$out exists and is not empty: give a new folder" >&2; exit 2; }
mkdir -p "$out/cases" "$out/playback"
out=$(cd "$out" && pwd)

# The same locale and time zone for every run: messages and the window's
# translation depend on them.
export LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC

music=/usr/share/games/wesnoth/1.16/data/core/music
# The project's small test files, read only.
here=$(cd "$(dirname "$0")" && pwd)
fixtures=${FIXTURES:-$here/../tests/data}
# The tools that make the inputs (and Debian's free game music to derive them from).
missing=()
for tool in sox:sox lame:lame flac:flac ffmpeg:ffmpeg python3:python3; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
[ -d "$music" ] || missing+=(wesnoth-1.16-music)
sox -h 2>/dev/null | grep -qw vorbis || missing+=(libsox-fmt-all)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}" >&2
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Everything runs from the work folder with relative paths, so that no
# absolute path (which differs between runs) reaches a message.
work=$(mktemp -d /tmp/ruvowf-compare.XXXXXX)
player=""   # the window while it plays, ended if this script is interrupted
cleanup() {
  [ -z "$player" ] || kill -KILL "$player" 2>/dev/null || true
  [ "${KEEP_WORK:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/in" "$work/bin"
cp "$bin_dir/ruvowf-cli" "$bin_dir/ruvowf" "$work/bin/"
cd "$work"

# ---------------------------------------------------------------- inputs
# Deterministic: sox -R seeds its dither with a fixed number and writes a
# fixed AIFF time stamp; ffmpeg -bitexact leaves out its version; lame and
# flac write the same bytes for the same samples. The checksums go into
# OUT_DIR, so a change in the inputs themselves shows up too.
echo "making inputs in $work/in" >&2
master=in/master.wav   # 30 s of orchestral music, 16-bit 44100 Hz stereo
sox -R "$music/battle-epic.ogg" -b 16 "$master" trim 10 30
cp "$master" in/music44s16.wav                                  # read directly by the program
sox -R "$master" in/music44m16.wav trim 0 25 remix 1-2          # 16-bit mono
sox -R "$music/sad.ogg" -b 24 in/music48s24.wav trim 5 30 rate 48000   # 24-bit 48000 Hz
sox -R "$master" -b 8 in/music22s8.wav trim 5 20 rate 22050     # 8-bit 22050 Hz
lame --quiet -b 192 "$master" in/music.mp3
flac --silent -o in/music.flac "$master"
cp "$music/elf-land.ogg" in/elf-land.ogg                        # the Ogg itself, 26.8 s
sox -R "$master" in/music.aiff trim 0 28
# Loud and synthetic: a sine pair driven 6 dB past full scale, hard clipped to 16 bits.
ffmpeg -loglevel error -y -f lavfi -i "aevalsrc=1.9*sin(2*PI*110*t)+0.6*sin(2*PI*2500*t)|1.6*sin(2*PI*165*t):s=44100:d=20" \
  -bitexact -c:a pcm_s16le in/loud.wav
# The project's small fixtures (copied; the originals are read-only).
for fixture in float_overs_stereo.wav tone44k_mono_rf64.wav junk_first.wav tone44k_stereo.aifc \
               tone48k_stereo.opus tone22k_mono.mp3 tone44k_stereo_notag.mp3 sine24_48k_mono.wav; do
  cp "$fixtures/$fixture" in/
done
# Damaged inputs: a FLAC cut off in the middle of a frame, a WAV whose header
# promises 30 s but holds 100 bytes, and text posing as an MP3.
head -c 300001 in/music.flac > in/damaged.flac
head -c 100 "$master" > in/truncated.wav
for _ in $(seq 64); do echo "this is not a sound file"; done > in/notsound.mp3
# A second file named "music" for the batch's duplicate-name refusal.
mkdir -p in/other && cp in/music.flac in/other/music.flac
(cd in && find . -type f | sort | xargs sha256sum) > "$out/inputs.sha256"

# ---------------------------------------------------------------- CLI cases
# run_case NAME ARGS...: runs `ruvowf-cli ARGS` and keeps its stdout,
# stderr, exit status and whatever it wrote (out.wav, the batch folder
# batch/). With existing=1 an out.wav with known bytes is there beforehand.
cli=bin/ruvowf-cli
run_case() {
  local name=$1; shift
  local dir=$out/cases/$name status=0
  mkdir -p "$dir"
  rm -rf out.wav batch
  [ "${existing:-0}" = 1 ] && echo "an earlier output" > out.wav
  printf '%s\n' "ruvowf-cli $*" > "$dir/command"
  printf '%-28s ruvowf-cli %s%s\n' "$name" "$*" "$([ "${unordered:-0}" = 1 ] && echo "  (lines sorted)")" >> "$out/combinations.txt"
  timeout 600 "$cli" "$@" > "$dir/stdout" 2> "$dir/stderr" < /dev/null || status=$?
  echo "$status" > "$dir/status"
  # A path of the work folder would differ between runs: name it <work>.
  sed -i "s|$work|<work>|g" "$dir/stdout" "$dir/stderr"
  # With -j 2 each file's lines come out when that file is done, so their
  # order varies from run to run: keep them sorted by the file's name (a
  # stable sort, so one file's own lines keep their order). The -j 1 cases
  # keep the order as printed.
  if [ "${unordered:-0}" = 1 ]; then
    local stream
    for stream in stdout stderr; do
      LC_ALL=C sort -s -k1,1 "$dir/$stream" > "$dir/$stream.sorted" && rm "$dir/$stream"
    done
  fi
  [ ! -e out.wav ] || mv out.wav "$dir/out.wav"
  [ ! -e batch ] || mv batch "$dir/batch"
  echo "  $name: exit $status" >&2
}

echo "running ruvowf-cli cases" >&2
: > "$out/combinations.txt"
run_case 01-help               --help
run_case 02-version            --version
run_case 03-info-wav16         info in/music44s16.wav
run_case 04-info-wav24-48k     info in/music48s24.wav
run_case 05-info-wav8-22k      info in/music22s8.wav
run_case 06-info-mp3           info in/music.mp3
run_case 07-info-ogg           info in/elf-land.ogg
run_case 08-info-aiff          info in/music.aiff
run_case 09-info-opus          info in/tone48k_stereo.opus
run_case 10-info-rf64          info in/tone44k_mono_rf64.wav
run_case 11-convert-defaults   convert in/music44s16.wav out.wav
run_case 12-convert-hot        convert in/music44s16.wav out.wav --level 80 --tesvia 5 --balance -60
run_case 13-convert-mono-in    convert in/music44m16.wav out.wav --tesvia 1 --balance 100 --channels stereo
run_case 14-convert-24bit      convert in/music48s24.wav out.wav --mode 2 --channels mono --tesvia 4
run_case 15-convert-8bit-off   convert in/music22s8.wav out.wav --filter off --level 30
run_case 16-convert-mp3-auto   convert in/music.mp3 out.wav --auto-level --measure
run_case 17-convert-flac       convert in/music.flac out.wav --tesvia 4 --balance 35 --measure --mode 1
run_case 18-convert-ogg-lufs   convert in/elf-land.ogg out.wav --loudness -16
run_case 19-convert-aiff-lufs  convert in/music.aiff out.wav --loudness -10 --true-peak -2 --channels mono
run_case 20-convert-clipping   convert in/loud.wav out.wav --level 100 --tesvia 5 --balance 100 --measure
run_case 21-convert-float-over convert in/float_overs_stereo.wav out.wav --mode 2 --auto-level
run_case 22-convert-rf64-off   convert in/tone44k_mono_rf64.wav out.wav --filter off --channels mono --level 0
run_case 23-convert-junk-first convert in/junk_first.wav out.wav --balance -100 --level 100
run_case 24-level-wav          level in/music44s16.wav
run_case 25-level-mp3-mono     level in/music.mp3 --tesvia 5 --balance -100 --channels mono --measure
run_case 26-level-many-j1      level in/music48s24.wav in/music22s8.wav in/elf-land.ogg in/loud.wav -j 1 --measure
unordered=1 run_case 27-level-many-j2 level in/music48s24.wav in/music22s8.wav in/elf-land.ogg in/loud.wav \
                                 -j 2 --tesvia 2 --balance 50
unordered=1 run_case 28-batch-j2 convert in/music.flac in/elf-land.ogg in/tone48k_stereo.opus in/tone22k_mono.mp3 \
                                 in/music22s8.wav --out-dir batch -j 2 --tesvia 2 --balance 20
unordered=1 run_case 29-batch-j2-fails convert in/music44m16.wav in/notsound.mp3 in/missing.wav \
                                 in/sine24_48k_mono.wav --out-dir batch -j 2 --auto-level --measure
run_case 30-batch-j1-fails     convert in/truncated.wav in/notsound.mp3 in/music.aiff in/tone44k_stereo.aifc \
                                 --out-dir batch -j 1 --mode 2 --channels mono --measure
run_case 31-batch-same-name    convert in/music.flac in/other/music.flac --out-dir batch -j 2
run_case 32-fail-missing-info  info in/missing.wav
run_case 33-fail-missing-conv  convert in/missing.wav out.wav
run_case 34-damaged-flac       convert in/damaged.flac out.wav
run_case 35-truncated-wav      convert in/truncated.wav out.wav --measure
run_case 36-fail-not-sound     convert in/notsound.mp3 out.wav
run_case 37-fail-info-not-sound info in/notsound.mp3
existing=1 run_case 38-fail-exists convert in/music44s16.wav out.wav --tesvia 2
existing=1 run_case 39-exists-force convert in/music44s16.wav out.wav --tesvia 2 --force
run_case 40-fail-bad-tesvia    convert in/music44s16.wav out.wav --tesvia 9
run_case 41-fail-auto-and-lufs convert in/music44s16.wav out.wav --auto-level --loudness -14
run_case 42-fail-peak-alone    convert in/music44s16.wav out.wav --true-peak -1
run_case 43-fail-level-option  level in/music44s16.wav --level 20

# ---------------------------------------------------------------- playback
# The window plays the file named on its command line through SDL's disk
# driver, which writes the samples to a file in real time. Each run gets a
# fresh private home with the program copied to its installed place
# ($XDG_DATA_HOME/Korvane/ruvowf/ruvowf), as the project's own scripts do,
# so that it shows the window and not the setup dialog; the private runtime
# folder also keeps its single-instance lock away from any other copy.
running() {  # PID: alive and not yet a zombie waiting to be reaped
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]
}
play() {  # NAME FILE SECONDS
  local name=$1 file=$2 seconds=$3
  local dir=$out/playback/$name root status=0 size=-1 stable=0 waited=0
  root=$(mktemp -d "$work/play.XXXXXX")
  mkdir -p "$dir" "$root/home" "$root/config" "$root/data/Korvane/ruvowf" "$root/cache" "$root/run"
  chmod 700 "$root/run"
  cp bin/ruvowf "$root/data/Korvane/ruvowf/ruvowf"
  printf '%-28s ruvowf %s (played to its end, then SIGTERM)\n' "playback/$name" "$file" >> "$out/combinations.txt"
  HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache \
    XDG_RUNTIME_DIR=$root/run QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$root/heard.raw \
    "$root/data/Korvane/ruvowf/ruvowf" "$file" > "$dir/stdout" 2> "$dir/stderr" < /dev/null &
  local pid=$!
  player=$pid
  sleep $((seconds + ${PLAYBACK_MARGIN:-8}))
  # A loaded machine may play late: wait on until the capture has stopped
  # growing for three seconds (the device closes when the file has played).
  while [ "$stable" -lt 3 ] && [ "$waited" -lt 120 ]; do
    local now; now=$(stat -c %s "$root/heard.raw" 2>/dev/null || echo 0)
    if [ "$now" = "$size" ]; then stable=$((stable + 1)); else stable=0; size=$now; fi
    sleep 1; waited=$((waited + 1))
  done
  # A session end: the window closes and saves its settings. One that has
  # not ended 30 s later is killed (its status then shows 137).
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 30); do running "$pid" || break; sleep 1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  player=""
  echo "$status" > "$dir/status"
  # The settings it saved at the end; the file's absolute path names the work folder.
  if [ -e "$root/data/Korvane/ruvowf/ruvowf.sys" ]; then
    sed "s|$work|<work>|g" "$root/data/Korvane/ruvowf/ruvowf.sys" > "$dir/settings.sys"
  fi
  sed -i "s|$work|<work>|g" "$dir/stdout" "$dir/stderr"
  # The silence before the first block depends on when the device started,
  # and the silence after the last one on when it closed: keep the samples
  # from the first non-zero one to the last (16-bit little-endian samples).
  python3 - "$root/heard.raw" "$dir/heard.trimmed.raw" <<'EOF'
import os, sys
data = open(sys.argv[1], 'rb').read() if os.path.exists(sys.argv[1]) else b''
samples = len(data) // 2
first = next((i for i in range(samples) if data[2*i:2*i+2] != b'\0\0'), samples)
last = next((i for i in range(samples - 1, first - 1, -1) if data[2*i:2*i+2] != b'\0\0'), first - 1)
open(sys.argv[2], 'wb').write(data[2*first:2*(last + 1)])
print(f"captured {samples} samples, {first} silent before, {samples - 1 - last if last >= first else 0} after", file=sys.stderr)
EOF
  echo "  playback/$name: exit $status" >&2
  rm -rf "$root"
}

if [ "${PLAYBACK:-1}" != 0 ]; then
  echo "playing through the window (about two minutes)" >&2
  play wav in/music44s16.wav 30
  play mp3 in/music.mp3 30
  play ogg in/elf-land.ogg 27
fi
echo "recorded in $out" >&2
