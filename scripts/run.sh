#!/usr/bin/env bash
# Installs what is missing, builds and runs the program. Until the window
# lands, "running" means converting a demo sound with the command-line tool:
# the result is written next to the demo in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
mkdir -p build/demo
./build/bench/make_bench_wav build/demo/demo.wav --demo
./build/tools/ruvowf-cli info build/demo/demo.wav
./build/tools/ruvowf-cli convert build/demo/demo.wav build/demo/demo-enhanced.wav --auto-level --force
./build/tools/ruvowf-cli info build/demo/demo-enhanced.wav
echo "Enhanced demo written to build/demo/demo-enhanced.wav"
