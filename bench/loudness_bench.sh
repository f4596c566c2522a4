#!/usr/bin/env bash
# Checks the loudness `ruvowf-cli` reports and what the measurement and a
# loudness goal cost, on real recordings:
#  1. for three of Debian's desktop sounds, the loudness, range and true
#     peak `convert --measure` reports for its output, next to what ffmpeg's
#     ebur128 filter measures on the same output file;
#  2. the wall time of a plain conversion of 10 minutes of real music (game
#     music from Debian's wesnoth-1.16-music, decoded to WAV) and of the same
#     conversion with --measure (medians);
#  3. `convert --loudness -16 --true-peak -1` on three of those recordings:
#     the loudness and true peak reached, the limiting it took and the wall
#     time, next to ffmpeg's ebur128 on the output and next to ffmpeg's
#     two-pass loudnorm aiming at the same goal.
#
#   bench/loudness_bench.sh [build-folder]     (default: build)
#   RUNS=3 bench/loudness_bench.sh             (runs per timing, default 5)
#
# Installs ffmpeg, hyperfine, sound-theme-freedesktop and
# wesnoth-1.16-music with apt-get when they are missing; the tests never
# need them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-5}
seconds=600
sounds=/usr/share/sounds/freedesktop/stereo
music=/usr/share/games/wesnoth/1.16/data/core/music
tracks=(battle-epic heroes_rite the_city_falls)

source bench/bench_tools.sh
install_missing ffmpeg hyperfine
for wanted in "$sounds:sound-theme-freedesktop" "$music:wesnoth-1.16-music"; do
  if [[ ! -d ${wanted%%:*} ]]; then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${wanted#*:}" >/dev/null
  fi
done

scripts/build.sh "$build"
cli=$build/tools/ruvowf-cli

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvowf-loudness-XXXXXX")
trap 'rm -rf "$work"' EXIT

# ffmpeg's ebur128 summary of FILE as "I LRA TP" (true peak the highest of
# the channels).
ffmpeg_measure() {
  ffmpeg -nostdin -hide_banner -nostats -i "$1" -af ebur128=peak=true -f null - 2>&1 |
    awk '/Summary:/ { summary = 1 }
         summary && /^ *I:/ { i = $2 }
         summary && /^ *LRA:/ && !lra { lra = $2 }
         summary && /^ *Peak:/ { tp = $2 }
         END { print i, lra, tp }'
}
# Our report's "loudness=I LUFS range=R LU true-peak=T dBTP" as "I R T".
ours() { sed -E 's/.*loudness=([-0-9.]+) LUFS range=([-0-9.]+) LU true-peak=([-0-9.]+) dBTP.*/\1 \2 \3/'; }

echo
echo "Loudness of the output of convert --measure, ours | ffmpeg ebur128=peak=true on the same file:"
printf '  %-28s %9s %9s %9s | %9s %9s %9s\n' file "I LUFS" "LRA LU" "TP dBTP" "I LUFS" "LRA LU" "TP dBTP"
for name in alarm-clock-elapsed phone-outgoing-busy service-login; do
  out=$work/$name.wav
  read -r i r t < <("$cli" convert "$sounds/$name.oga" "$out" --measure --force 2>/dev/null | ours)
  read -r fi fr ft < <(ffmpeg_measure "$out")
  printf '  %-28s %9s %9s %9s | %9s %9s %9s  (I differs by %s LU)\n' "$name.oga" "$i" "$r" "$t" "$fi" "$fr" "$ft" \
    "$(awk -v a="$i" -v b="$fi" 'BEGIN { d = a - b; if (d < 0) d = -d; printf "%.1f", d }')"
done

# Median wall seconds of the command named $2 in hyperfine's CSV $1.
median() { awk -F, -v name="$2" '$1 == name { print $4 }' "$1"; }

in=$work/in.wav
echo
echo "Decoding $seconds seconds of real music ..."
inputs=()
for track in heroes_rite the_city_falls legends_of_the_north battle-epic; do inputs+=(-i "$music/$track.ogg"); done
ffmpeg -nostdin -loglevel error -y "${inputs[@]}" -filter_complex "concat=n=4:v=0:a=1" -t "$seconds" -ar 44100 \
  -ac 2 -c:a pcm_s16le "$in"

echo "Timing ($runs runs each) ..."
hyperfine -N --warmup 1 --runs "$runs" --style basic --export-csv "$work/measure.csv" \
  -n plain "$cli convert $in $work/out-plain.wav --force" \
  -n measure "$cli convert $in $work/out-measure.wav --measure --force"
t=$work/measure.csv
echo
echo "Results for $seconds s of real music, 44100 Hz stereo (median of $runs runs):"
printf '  %-40s %7.3f s wall\n' "convert" "$(median "$t" plain)"
printf '  %-40s %7.3f s wall  (%sx the plain conversion)\n' "convert --measure" "$(median "$t" measure)" \
  "$(ratio "$(median "$t" measure)" "$(median "$t" plain)")"

# ffmpeg's two passes for file $1 into $2: measure, then normalise with the
# measured figures.
cat >"$work/loudnorm.sh" <<'EOF2'
#!/usr/bin/env bash
set -euo pipefail
json=$(ffmpeg -nostdin -hide_banner -nostats -i "$1" -af loudnorm=I=-16:TP=-1:print_format=json -f null - 2>&1 |
  sed -n '/^{/,/^}/p')
get() { echo "$json" | sed -nE "s/.*\"$1\" : \"([^\"]+)\".*/\\1/p"; }
ffmpeg -nostdin -loglevel error -y -i "$1" -af "loudnorm=I=-16:TP=-1:linear=true:measured_I=$(get input_i):measured_TP=$(get input_tp):measured_LRA=$(get input_lra):measured_thresh=$(get input_thresh):offset=$(get target_offset)" -ar 44100 -c:a pcm_s16le "$2"
EOF2
chmod +x "$work/loudnorm.sh"

echo
echo "convert --loudness -16 --true-peak -1 on real music, ours | ffmpeg ebur128 on our output | two-pass loudnorm:"
for track in "${tracks[@]}"; do
  wav=$work/$track.wav
  ffmpeg -nostdin -loglevel error -y -i "$music/$track.ogg" -ar 44100 -ac 2 -c:a pcm_s16le "$wav"
  hyperfine -N --warmup 1 --runs "$runs" --style none --export-csv "$work/$track.csv" \
    -n goal "$cli convert $wav $work/$track-goal.wav --loudness -16 --true-peak -1 --force" \
    -n loudnorm "$work/loudnorm.sh $wav $work/$track-loudnorm.wav" >/dev/null
  report=$("$cli" convert "$wav" "$work/$track-goal.wav" --loudness -16 --true-peak -1 --force 2>&1 | tail -n 1)
  read -r gi _ gt < <(ffmpeg_measure "$work/$track-goal.wav")
  read -r li _ lt < <(ffmpeg_measure "$work/$track-loudnorm.wav")
  echo "  $track.ogg ($(ffprobe -v error -show_entries format=duration -of csv=p=0 "$wav" | cut -d. -f1) s):"
  echo "    ours:     $report"
  printf '    ffmpeg ebur128 of ours:     I %s LUFS, TP %s dBTP\n' "$gi" "$gt"
  printf '    time: ours %.2f s, two-pass loudnorm %.2f s (I %s LUFS, TP %s dBTP)\n' "$(median "$work/$track.csv" goal)" \
    "$(median "$work/$track.csv" loudnorm)" "$li" "$lt"
done
