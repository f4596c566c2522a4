#!/usr/bin/env bash
# The package's desktop entry and software-centre description, as the build
# writes them: both validate, and both name every sound file type the
# program opens (the table in product/SoundFileTypes.h), the same ones.
#   package_files_test.sh DESKTOP_ENTRY METAINFO TYPES_HEADER
set -euo pipefail
desktop=$1 metainfo=$2 header=$3
fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }

out=$(desktop-file-validate "$desktop" 2>&1) || problem "desktop-file-validate: $out"
[ -z "$out" ] || problem "desktop-file-validate says: $out"
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || problem "appstreamcli validate: $out"

desktop_types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d')
meta_types=$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$metainfo")
table_types=$(grep -o '"audio/[^"]*"' "$header" | tr -d '"')
[ "$desktop_types" = "$table_types" ] || problem "desktop entry types differ from the table: $desktop_types"
[ "$meta_types" = "$table_types" ] || problem "metainfo types differ from the table: $meta_types"
for type in audio/x-wav audio/mpeg audio/flac audio/x-vorbis+ogg audio/x-opus+ogg audio/x-aiff; do
  grep -qx "$type" <<<"$desktop_types" || problem "the desktop entry does not offer $type"
done
grep -q '^Exec=ruvowf %f$' "$desktop" || problem "Exec is not the packaged program"
grep -q '^Icon=ruvowf$' "$desktop" || problem "Icon is not the packaged icon"
grep -q '<launchable type="desktop-id">ruvowf.desktop</launchable>' "$metainfo" || problem "no launchable"
grep -q '@' "$desktop" "$metainfo" && problem "a placeholder was left: $(grep -h '@' "$desktop" "$metainfo")"
exit $fail
