#!/usr/bin/env bash
# Installs what is missing, checks that the source folders include each
# other only as the layers allow, builds, runs the whole test suite, then builds
# the unit tests again with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them once more, and runs the filter tests and the loudness tests
# once more with only the portable kernels (as on processors other than x86
# or without fused multiply-add).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
bash scripts/check-layers.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"

scripts/build.sh build-sanitize -DRUVOWF_SANITIZE=ON -DRUVOWF_UNIT_TESTS_ONLY=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize -L unit --output-on-failure -j "$(nproc)"

cmake -S . -B build-portable -G Ninja -DRUVOWF_PORTABLE_KERNELS=ON -DRUVOWF_UNIT_TESTS_ONLY=ON >/dev/null
cmake --build build-portable --target filter_tests engine_tests
build-portable/tests/filter/filter_tests --gtest_brief=1
build-portable/tests/engine/engine_tests --gtest_brief=1 --gtest_filter='*Reference*:*TruePeak*:Loudness*:*LoudnessGoal*'
