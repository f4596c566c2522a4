#!/usr/bin/env bash
# Builds the Debian package build/ruvowf_<version>_<arch>.deb with CPack from
# this tree and checks it with lintian. Installs what it needs first.
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev file lintian
scripts/build.sh build
rm -f build/ruvowf_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/ruvowf_*.deb)
echo "lintian:"
# Errors fail the build; warnings and notes are listed.
lintian --display-info --fail-on error "$deb" | sed 's/^/  /'
echo "Package written to $deb"
