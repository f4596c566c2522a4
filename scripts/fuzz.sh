#!/usr/bin/env bash
# Fuzzes the file readers and text parsers: builds the targets of
# tests/fuzz with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, then runs each target for the
# given number of seconds (default 60), one after the other.
#
#   scripts/fuzz.sh [seconds per target] [target ...]
#
# Each target starts from its committed seeds (tests/fuzz/corpus/<target>)
# and grows a working corpus in build-fuzz/corpus/<target>. A finding stops
# that target and is kept in build-fuzz/findings/<target>/; once the fault is
# fixed, copy the input to tests/fuzz/reproducers/<target>/ so that the test
# command replays it from then on. Exits non-zero when any target found
# something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(wave_file converting_input mp3_frame_search sndfile_decoder settings_text mimeapps_list cli_options
    rf64_sparse_file mp3_stream_decoding)
fi

scripts/setup.sh
if ! command -v clang++ >/dev/null || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing clang and its libFuzzer runtime"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DRUVOWF_FUZZ=ON -DRUVOWF_UNIT_TESTS_ONLY=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/logs
found=()
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  dict=()
  if [ -f "tests/fuzz/$target.dict" ]; then dict=(-dict="tests/fuzz/$target.dict"); fi
  echo "== $target: ${seconds} s"
  # No single allocation may reach 50 MB: the readers' memory is bounded
  # whatever a header says.
  if ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=tests/fuzz/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/tests/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=30 \
    -malloc_limit_mb=50 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "tests/fuzz/corpus/$target" >"build-fuzz/logs/$target.log" 2>&1; then
    :
  else
    found+=("$target")
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "build-fuzz/logs/$target.log" | sed "s/^/   /" || true
done

if ((${#found[@]})); then
  echo "Findings in: ${found[*]} (see build-fuzz/logs and build-fuzz/findings)"
  exit 1
fi
echo "No findings."
