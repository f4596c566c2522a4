#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# and any more named as arguments (scripts/package.sh adds its own).
# Safe to run again: it only touches apt when something is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-l10n-tools libsdl2-dev libmpg123-dev libsoxr-dev libsndfile1-dev libebur128-dev libjpeg62-turbo-dev
  libfftw3-dev
  desktop-file-utils shared-mime-info appstream man-db groff-base bash-completion
  fonts-ipafont-gothic xvfb xauth xdotool pulseaudio pulseaudio-utils sox
  parallel rsync openssh-server dbus-daemon
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
