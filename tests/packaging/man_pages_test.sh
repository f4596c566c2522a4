#!/usr/bin/env bash
# Holds the manual pages to the programs they describe:
# - ruvowf-cli.1 against `ruvowf-cli --help`, the option table of
#   tools/CliOptions.cpp and the exit codes of tools/CliCommands.h: the
#   same commands, usage lines, options, values, ranges, defaults and exit
#   statuses, and examples the program understands;
# - ruvowf.1 against the window's sources: every key the window answers to,
#   and the names of its settings file, lock and channel;
# - both pages format without a warning (man, groff, and mandoc's lint
#   when it is installed), fit 80 columns, have their sections and a NAME
#   line that man-db reads.
#
#   tests/packaging/man_pages_test.sh RUVOWF-CLI SOURCE-DIR
#
# Needs man (Debian package man-db) and groff (groff-base).
set -uo pipefail

cli="$(realpath "$1")"
source_dir="$(realpath "$2")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source-path=SCRIPTDIR source=help_text.sh
source "$here/help_text.sh"

cli_page="$source_dir/packaging/man/ruvowf-cli.1"
window_page="$source_dir/packaging/man/ruvowf.1"

missing=()
command -v man >/dev/null || missing+=("man (Debian package man-db)")
command -v lexgrog >/dev/null || missing+=("lexgrog (Debian package man-db)")
command -v groff >/dev/null || missing+=("groff (Debian package groff-base)")
if ((${#missing[@]})); then
  printf 'man_pages_test: missing %s; scripts/setup.sh installs it\n' "${missing[@]}" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
current=""
fail() {
  echo "FAIL: $current: $*"
  failures=$((failures + 1))
}

# The page as plain ASCII text, each paragraph on one line.
render() {
  groff -man -Tascii -P-cbou -rLL=4000n -rcR=1 "$1" 2>/dev/null
}

# The lines of section NAME of a rendered page, as they are.
section_lines() {
  awk -v name="$2" '/^[^ \t]/ { inside = ($0 == name); next } inside' "$1"
}

# The tagged paragraphs (.TP, .TQ) of section NAME of a page, one a line:
# "TAG<TAB>TEXT", both as plain text with single spaces.
entries() {
  local page="$1" name="$2"
  awk -v want="$name" '
    function section_of(line) { sub(/^\.S[HS][ \t]*/, "", line); gsub(/"/, "", line); return line }
    BEGIN { print ".TH ENTRIES 1" }
    /^\.SH/ { inside = (section_of($0) == want); next }
    !inside { next }
    /^\.SS/ { print ".PP"; print "\\&@@S"; next }
    /^\.T[PQ]/ {
      print ".PP"
      print "\\&@@T"
      if ((getline tag) > 0) print tag
      print ".br"
      print "\\&@@B"
      next
    }
    { print }
    END { print ".PP"; print "\\&@@E" }
  ' "$page" | groff -man -Tascii -P-cbou -rLL=4000n -rcR=1 2>/dev/null | awk '
    function squeeze(s) { gsub(/[ \t]+/, " ", s); sub(/^ /, "", s); sub(/ $/, "", s); return s }
    function flush() { if (tag != "") print squeeze(tag) "\t" squeeze(body); tag = ""; body = ""; part = "" }
    { sub(/^[ \t]+/, "") }
    /^@@T/ { flush(); tag = substr($0, 4); part = "tag"; next }
    /^@@B/ { body = substr($0, 4); part = "body"; next }
    /^@@[SE]/ { flush(); next }
    part == "body" { body = body " " $0 }
  '
}

# The options a tag names (long ones and one-letter ones).
tag_options() {
  grep -oE -- '(^|[ ,])-{1,2}[a-z][a-z-]*' <<<"$1" | sed -E 's/^[ ,]+//'
}

# The text of the entry in ENTRIES whose tag names OPTION.
entry_for_option() {
  local entries="$1" option="$2" tag text
  while IFS=$'\t' read -r tag text; do
    if tag_options "$tag" | grep -qxF -- "$option"; then
      printf '%s\n' "$text"
      return 0
    fi
  done <<<"$entries"
  return 1
}

# Prints what is in list A (one item a line) and not in list B.
only_in() {
  comm -23 <(sort -u <<<"$1" | sed '/^$/d') <(sort -u <<<"$2" | sed '/^$/d')
}

help="$("$cli" --help)" || {
  echo "man_pages_test: $cli --help failed" >&2
  exit 1
}
render "$cli_page" >"$work/cli.txt"
render "$window_page" >"$work/window.txt"

# --- Both pages --------------------------------------------------------------

declare -A page_sections=(
  [ruvowf-cli]="NAME|SYNOPSIS|DESCRIPTION|COMMANDS|OPTIONS|EXIT STATUS|EXAMPLES|SEE ALSO"
  [ruvowf]="NAME|SYNOPSIS|DESCRIPTION|KEYS|FILES|ENVIRONMENT|SEE ALSO"
)
declare -A page_refers_to=([ruvowf-cli]="ruvowf(1)" [ruvowf]="ruvowf-cli(1)")

for name in ruvowf-cli ruvowf; do
  page="$source_dir/packaging/man/$name.1"
  text="$work/$([[ $name == ruvowf-cli ]] && echo cli || echo window).txt"

  current="$name.1 formats without warnings"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [[ -z $warnings ]] || fail "man --warnings says: $warnings"
  warnings="$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
  [[ -z $warnings ]] || fail "groff -ww says: $warnings"
  if command -v mandoc >/dev/null; then
    warnings="$(mandoc -T lint "$page" 2>&1)"
    [[ -z $warnings ]] || fail "mandoc -T lint says: $warnings"
  fi

  current="$name.1 fits 80 columns"
  long="$(groff -man -Tascii -P-cbou -rLL=78n "$page" 2>/dev/null | awk 'length > 80')"
  [[ -z $long ]] || fail "lines wider than 80 columns: $long"

  current="$name.1 has its sections"
  IFS='|' read -ra wanted <<<"${page_sections[$name]}"
  for section in "${wanted[@]}"; do
    grep -qxF "$section" "$text" || fail "no $section section"
  done

  current="$name.1 names itself as man-db reads it"
  grep -qE "^\.TH ${name^^} 1 " "$page" || fail "its .TH line does not name ${name^^} in section 1"
  whatis="$(lexgrog "$page" 2>&1)"
  [[ $whatis == *": \"$name - "?*'"' ]] || fail "lexgrog reads its NAME line as: $whatis"

  current="$name.1 refers to ${page_refers_to[$name]}"
  section_lines "$text" "SEE ALSO" | grep -qF "${page_refers_to[$name]}" ||
    fail "SEE ALSO does not name ${page_refers_to[$name]}"
done

# --- ruvowf-cli.1 against --help ---------------------------------------------

current="ruvowf-cli.1 SYNOPSIS is the usage --help prints"
synopsis="$(section_lines "$work/cli.txt" SYNOPSIS | awk 'NF { $1 = $1; print }')"
usage="$(help_usage_lines <<<"$help")"
[[ -n $usage ]] || fail "no usage lines found in --help"
for line in $(only_in "$usage" "$synopsis" | tr ' ' '\001'); do
  fail "usage line missing from SYNOPSIS: ${line//$'\001'/ }"
done
for line in $(only_in "$synopsis" "$usage" | tr ' ' '\001'); do
  fail "SYNOPSIS line --help does not print: ${line//$'\001'/ }"
done

current="ruvowf-cli.1 COMMANDS has every command"
command_entries="$(entries "$cli_page" COMMANDS)"
man_commands="$(cut -f1 <<<"$command_entries" | awk '{ print $1 }')"
help_command_list="$(help_commands <<<"$help")"
[[ -n $help_command_list ]] || fail "no commands found in --help"
for command in $(only_in "$help_command_list" "$man_commands"); do fail "no entry for $command"; done
for command in $(only_in "$man_commands" "$help_command_list"); do fail "$command is no command of --help"; done
batch_command="$(help_usage_lines <<<"$help" | awk '/--out-dir/ { print $2 }' | head -1)"
cut -f1 <<<"$command_entries" | grep -qE "^$batch_command .*--out-dir" ||
  fail "no entry for the batch form $batch_command ... --out-dir"

current="ruvowf-cli.1 OPTIONS is the options --help lists"
option_entries="$(entries "$cli_page" OPTIONS)"
man_options="$(while IFS=$'\t' read -r tag _; do tag_options "$tag"; done <<<"$option_entries" | sort -u)"
help_option_list="$(help_options <<<"$help")"
for option in $(only_in "$help_option_list" "$man_options"); do fail "no entry for $option"; done
for option in $(only_in "$man_options" "$help_option_list"); do fail "entry for $option, which --help does not list"; done

current="ruvowf-cli.1 mentions only options --help lists"
mentioned="$(grep -oE -- '(^|[^a-z0-9-])--[a-z][a-z-]*' "$work/cli.txt" | sed -E 's/^[^-]+//' | sort -u)"
for option in $(only_in "$mentioned" "$help_option_list"); do fail "mentions $option"; done

current="ruvowf-cli.1 gives each option its values and default as --help does"
while IFS=$'\t' read -r names column description; do
  option="${names##* }"
  text="$(entry_for_option "$option_entries" "$option")" || continue # reported above
  tag="$(grep -F -- "$option" <<<"$(cut -f1 <<<"$option_entries")" | head -1)"
  for choice in $(grep -oE '[a-z0-9]+(\|[a-z0-9]+)+' <<<"$column"); do
    [[ $tag == *"$choice"* ]] || fail "$option: the entry \"$tag\" does not show $choice"
  done
  default="$(sed -nE 's/.*\(default:? ([^)]*)\).*/\1/p' <<<"$description")"
  if [[ -n $default && $text != *"default is $default"* ]]; then
    fail "$option: --help gives the default \"$default\", the page does not (\"$text\")"
  fi
done < <(help_option_entries <<<"$help")

current="ruvowf-cli.1 gives the ranges and choices the option table enforces"
options_source="$source_dir/tools/CliOptions.cpp"
ranges="$(sed -nE 's/.*name == "(--[a-z-]+)".*(IntegerIn|NumberIn)\([^,]*, *value, *(-?[0-9.]+), *(-?[0-9.]+)\).*/\1 \3 \4/p' "$options_source")"
choices="$(sed -nE 's/.*name == "(--[a-z-]+)".*Choice\([^,]*, *value, *"([^"]*)", *"([^"]*)"\).*/\1 \2|\3/p' "$options_source")"
(($(wc -l <<<"$ranges") >= 5)) || fail "found only these ranges in $options_source: $ranges"
(($(wc -l <<<"$choices") >= 3)) || fail "found only these choices in $options_source: $choices"
while read -r option low high; do
  text="$(entry_for_option "$option_entries" "$option")" || { fail "no entry for $option"; continue; }
  [[ $text == *"$low to $high"* ]] || fail "$option: the table takes $low to $high, the page says \"$text\""
done <<<"$ranges"
while read -r option choice; do
  tag="$(cut -f1 <<<"$option_entries" | grep -F -- "$option" | head -1)"
  [[ $tag == *"$choice"* ]] || fail "$option: the table takes $choice, the entry is \"$tag\""
done <<<"$choices"

current="ruvowf-cli.1 EXIT STATUS is the statuses --help and the program give"
status_entries="$(entries "$cli_page" "EXIT STATUS")"
help_statuses="$(help_exit_statuses <<<"$help")"
[[ -n $help_statuses ]] || fail "no exit statuses found in --help"
code_statuses="$({
  echo 0
  sed -nE 's/.*constexpr int kExit[A-Za-z]+ = ([0-9]+);.*/\1/p' "$source_dir/tools/CliCommands.h"
} | sort -u)"
for status in $(only_in "$(cut -f1 <<<"$help_statuses")" "$code_statuses"); do
  fail "--help gives status $status, tools/CliCommands.h has no such code"
done
for status in $(only_in "$code_statuses" "$(cut -f1 <<<"$help_statuses")"); do
  fail "tools/CliCommands.h has status $status, --help does not give it"
done
for status in $(only_in "$(cut -f1 <<<"$status_entries")" "$(cut -f1 <<<"$help_statuses")"); do
  fail "the page gives status $status, --help does not"
done
while IFS=$'\t' read -r status meaning; do
  text="$(awk -F'\t' -v s="$status" '$1 == s { print $2 }' <<<"$status_entries")"
  if [[ -z $text ]]; then
    fail "no entry for status $status"
  elif [[ ${text,,} != *"${meaning,,}"* ]]; then
    fail "status $status: --help says \"$meaning\", the page says \"$text\""
  fi
done <<<"$help_statuses"
# What the program does agrees: help is done, nonsense is not understood, a
# missing file fails.
"$cli" --help >/dev/null 2>&1 || fail "--help does not end with 0"
"$cli" no-such-command >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "an unknown command does not end with 2"
"$cli" info "$work/no such file.wav" >/dev/null 2>&1
[[ $? -eq 1 ]] || fail "info on a missing file does not end with 1"

current="ruvowf-cli.1 EXAMPLES are command lines the program understands"
examples=()
while IFS= read -r example; do examples+=("$example"); done < <(
  section_lines "$work/cli.txt" EXAMPLES | awk '
    { sub(/^[ \t]+/, ""); continued = sub(/[ \t]*\\$/, "") }
    command != "" { command = command " " $0 }
    command == "" && /^ruvowf-cli / { command = $0 }
    command != "" && !continued { print command; command = "" }
  '
)
for command in $help_command_list; do
  printf '%s\n' "${examples[@]}" | grep -q "^ruvowf-cli $command " || fail "no example of $command"
done
printf '%s\n' "${examples[@]}" | grep -q -- "--out-dir" || fail "no example of a batch (--out-dir)"
printf '%s\n' "${examples[@]}" | grep -q -- "--loudness" || fail "no example of a loudness goal (--loudness)"
# Run in an empty folder, each finds no file to read: status 1 when the
# command line was understood, 2 when it was not.
mkdir -p "$work/bin" "$work/examples"
ln -s "$cli" "$work/bin/ruvowf-cli"
for example in "${examples[@]}"; do
  output="$(cd "$work/examples" && PATH="$work/bin:$PATH" bash -c "$example" </dev/null 2>&1)"
  [[ $? -ne 2 ]] || fail "\"$example\" is not understood: $output"
done

# --- ruvowf.1 against the window's sources -----------------------------------

key_name() {
  local key="${1#Qt::Key_}"
  case $key in
    PageUp) echo "Page Up" ;;
    PageDown) echo "Page Down" ;;
    *) echo "$key" ;;
  esac
}

current="ruvowf.1 KEYS has every key the window answers to"
shortcuts="$(grep -hoE 'setShortcut\(QKeySequence\([^;]*\)\)' "$source_dir"/app/*.cpp | while read -r line; do
  sequence=""
  for part in $(grep -oE 'Qt::[A-Za-z_0-9]+' <<<"$line"); do
    case $part in
      Qt::CTRL) sequence+="Ctrl+" ;;
      Qt::SHIFT) sequence+="Shift+" ;;
      Qt::ALT) sequence+="Alt+" ;;
      Qt::META) sequence+="Meta+" ;;
      Qt::Key_*) sequence+="$(key_name "$part")" ;;
    esac
  done
  echo "$sequence"
done
# The menu's table gives its items' keys as Qt's portable text.
sed -n '/kItems\[\] = {/,/^};/p' "$source_dir"/app/*.cpp | grep -oE '"((Ctrl|Shift|Alt|Meta)\+)*(F[0-9]+|[A-Z]|Del)"' |
  tr -d '"' | sed 's/^Del$/Delete/'
)"
shortcuts="$(sort -u <<<"$shortcuts")"
control_keys="$(grep -h 'Qt::Key_' "$source_dir"/app/*.cpp "$source_dir"/controls/*.cpp | grep -v setShortcut |
  grep -oE 'Qt::Key_[A-Za-z0-9]+' | while read -r key; do key_name "$key"; done | sort -u)"
(($(wc -l <<<"$shortcuts") >= 5)) || fail "found only these shortcuts in app/: $shortcuts"
[[ -n $control_keys ]] || fail "found no keys of the controls in app/ and controls/"
# Tab and Shift+Tab are Qt's own.
page_keys="$(entries "$window_page" KEYS | cut -f1 | sed 's/, /\n/g' | sort -u)"
for key in $(only_in "$shortcuts" "$page_keys" | tr ' ' '\001'); do fail "no entry for ${key//$'\001'/ }"; done
for key in $(only_in "$control_keys" "$page_keys" | tr ' ' '\001'); do fail "no entry for ${key//$'\001'/ }"; done
for key in $(only_in "$page_keys" "$(printf '%s\n' "$shortcuts" "$control_keys" Tab Shift+Tab)" | tr ' ' '\001'); do
  fail "entry for ${key//$'\001'/ }, a key the window does not answer to"
done

current="ruvowf.1 FILES names the files the window uses"
constant() { sed -nE "s/.*$1\[\] = \"([^\"]*)\";.*/\1/p" "$source_dir/product/rvfConst.h"; }
program="$(constant ProgramFileName)"
key_path="$(constant SettingsKeyName | sed 's/\\\\/\//g')"
lock="$(constant InstanceLockName)$(sed -nE 's/.*name \+ "(\.[a-z]+)".*/\1/p' "$source_dir/app/InstanceLock.cpp")"
channel="$(constant DdeServiceName)$(sed -nE 's/.*service\) \+ "(\.[a-z]+)".*/\1/p' "$source_dir/app/OpenChannel.cpp")"
settings="$program$(grep -oE '"\.[a-z]+"' "$source_dir/shell/SettingsStore.cpp" | tr -d '"' | head -1)"
help_file="$(constant DefaultHelpFile)"
file_entries="$(entries "$window_page" FILES)"
for path in "\$XDG_CONFIG_HOME/$key_path/$settings" "\$XDG_DATA_HOME/$key_path/$program" \
  "\$XDG_DATA_HOME/$key_path/$settings" "\$XDG_RUNTIME_DIR/$lock" "\$XDG_RUNTIME_DIR/$channel" "$help_file"; do
  cut -f1 <<<"$file_entries" | grep -qxF -- "$path" || fail "no entry for $path"
done
grep -qF "\$TMPDIR/$program-UID" <<<"$file_entries" || fail "the folder without XDG_RUNTIME_DIR, \$TMPDIR/$program-UID, is not named"

current="ruvowf.1 ENVIRONMENT names what chooses the language and the sound system"
environment="$(entries "$window_page" ENVIRONMENT | cut -f1 | sed 's/, /\n/g')"
for variable in LANGUAGE LANG SDL_AUDIODRIVER; do
  grep -qxF "$variable" <<<"$environment" || fail "no entry for $variable"
done

if ((failures)); then
  echo "man_pages_test: $failures check(s) failed"
  exit 1
fi
echo "man_pages_test: all checks passed"
