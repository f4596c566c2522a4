#!/usr/bin/env bash
# Installs what is missing, builds and starts the program from the place
# where it installs itself for the user. Arguments go to the program (a WAV
# or MP3 file to open and play).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: start this from a desktop session, or under a virtual one with: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
exec "$(scripts/install-built.sh)" "$@"
