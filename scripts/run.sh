#!/usr/bin/env bash
# Installs what is missing, builds and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
./build/bench/filter_bench
