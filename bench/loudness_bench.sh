#!/usr/bin/env bash
# Checks the loudness `ruvowf-cli` reports and what the measurement and a
# loudness goal cost:
#  1. for three of Debian's desktop sounds, the loudness, range and true
#     peak `convert --measure` reports for its output, next to what ffmpeg's
#     ebur128 filter measures on the same output file;
#  2. the wall time of a plain conversion of a 10-minute music-like WAV and
#     of the same conversion with --measure;
#  3. `convert --loudness -16 --true-peak -1` on that file: the loudness and
#     true peak reached and the wall time, next to ffmpeg's two-pass loudnorm
#     aiming at the same goal.
#
#   bench/loudness_bench.sh [build-folder]     (default: build)
#   RUNS=3 bench/loudness_bench.sh             (runs per timing, default 5)
#
# Installs ffmpeg, hyperfine and sound-theme-freedesktop with apt-get when
# they are missing; the tests never need them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-5}
seconds=600
sounds=/usr/share/sounds/freedesktop/stereo

source bench/bench_tools.sh
install_missing ffmpeg hyperfine
if [[ ! -d $sounds ]]; then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq sound-theme-freedesktop >/dev/null
fi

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

in=$work/in.wav
echo
echo "Generating $seconds seconds of test signal ..."
"$build/bench/make_bench_wav" "$in" --seconds "$seconds"

echo "Timing ($runs runs each) ..."
cat >"$work/loudnorm.sh" <<EOF
#!/usr/bin/env bash
# ffmpeg's two passes: measure, then normalise with the measured figures.
set -euo pipefail
json=\$(ffmpeg -nostdin -hide_banner -nostats -i "$in" -af loudnorm=I=-16:TP=-1:print_format=json -f null - 2>&1 |
  sed -n '/^{/,/^}/p')
get() { echo "\$json" | sed -nE "s/.*\"\$1\" : \"([^\"]+)\".*/\\\\1/p"; }
ffmpeg -nostdin -loglevel error -y -i "$in" -af "loudnorm=I=-16:TP=-1:linear=true:measured_I=\$(get input_i):measured_TP=\$(get input_tp):measured_LRA=\$(get input_lra):measured_thresh=\$(get input_thresh):offset=\$(get target_offset)" -ar 44100 -c:a pcm_s16le "$work/out-loudnorm.wav"
EOF
chmod +x "$work/loudnorm.sh"
hyperfine -N --warmup 1 --runs "$runs" --style basic --export-csv "$work/times.csv" \
  -n plain "$cli convert $in $work/out-plain.wav --force" \
  -n measure "$cli convert $in $work/out-measure.wav --measure --force" \
  -n goal "$cli convert $in $work/out-goal.wav --loudness -16 --true-peak -1 --force" \
  -n loudnorm "$work/loudnorm.sh"

t=$work/times.csv
report=$("$cli" convert "$in" "$work/out-goal.wav" --loudness -16 --true-peak -1 --force 2>&1 | tail -n 3)
read -r gi _ gt < <(ffmpeg_measure "$work/out-goal.wav")
read -r li _ lt < <(ffmpeg_measure "$work/out-loudnorm.wav")
echo
echo "Results for $seconds s of 44100 Hz stereo (mean of $runs runs):"
printf '  %-40s %7.3f s wall\n' "convert" "$(mean "$t" plain)"
printf '  %-40s %7.3f s wall  (%sx the plain conversion)\n' "convert --measure" "$(mean "$t" measure)" \
  "$(ratio "$(mean "$t" measure)" "$(mean "$t" plain)")"
printf '  %-40s %7.3f s wall\n' "convert --loudness -16 --true-peak -1" "$(mean "$t" goal)"
printf '  %-40s %s\n' "  its report:" "$(echo "$report" | tr '\n' ' ')"
printf '  %-40s I %s LUFS, TP %s dBTP\n' "  ffmpeg ebur128 of its output:" "$gi" "$gt"
printf '  %-40s %7.3f s wall  (ruvowf-cli %sx faster)\n' "ffmpeg two-pass loudnorm (same goal)" "$(mean "$t" loudnorm)" \
  "$(ratio "$(mean "$t" loudnorm)" "$(mean "$t" goal)")"
printf '  %-40s I %s LUFS, TP %s dBTP\n' "  ffmpeg ebur128 of its output:" "$li" "$lt"
