#!/usr/bin/env bash
# Calls the bash completion of ruvowf-cli as bash does (COMP_WORDS,
# COMP_CWORD, COMP_LINE, COMP_POINT) on a table of command lines, once on
# its own (file names from compgen) and once with bash-completion loaded
# (file names from _filedir), and holds what it offers to the program:
# after each command exactly the options that command accepts, and for the
# options with a fixed set of values exactly the values --help gives, each
# one accepted.
#
#   tests/packaging/bash_completion_test.sh COMPLETION-FILE RUVOWF-CLI
#
# Needs bash-completion (Debian package bash-completion).
set -uo pipefail

completion="$(realpath "$1")"
cli="$(realpath "$2")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source-path=SCRIPTDIR source=help_text.sh
source "$here/help_text.sh"

bash_completion=/usr/share/bash-completion/bash_completion
if [[ ! -f $bash_completion ]]; then
  echo "bash_completion_test: $bash_completion is missing (Debian package bash-completion);" \
    "scripts/setup.sh installs it" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
files="$work/files"
mkdir -p "$files/sub folder" "$files/sub2" "$work/probe"
touch "$files/song one.wav" "$files/second.mp3" "$files/-odd.wav"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

help="$("$cli" --help)" || {
  echo "bash_completion_test: $cli --help failed" >&2
  exit 1
}
help_entries="$(help_option_entries <<<"$help")"
commands="$(help_commands <<<"$help")"
# Accepted by every command, and ending it at once.
global_options=$'--help\n--version'

# --- What the program accepts ------------------------------------------------

# A value each option that takes one accepts.
sample_value() {
  case $1 in
    --level) echo 50 ;;
    --tesvia) echo 3 ;;
    --balance) echo 0 ;;
    --filter) echo on ;;
    --mode) echo 1 ;;
    --channels) echo stereo ;;
    --loudness) echo -16 ;;
    --true-peak) echo -1 ;;
    --out-dir) echo "$work/probe/out" ;;
    --jobs | -j) echo 1 ;;
    *) return 1 ;;
  esac
}

# Whether --help shows OPTION with a value ("--level PCT", "-j N").
takes_value() {
  local names column
  while IFS=$'\t' read -r names column _; do
    if [[ " $names " == *" $1 "* ]]; then
      local shown="(^|, )$1 [^,]"
      [[ $column =~ $shown ]]
      return
    fi
  done <<<"$help_entries"
  return 1
}

# accepts COMMAND OPTION [VALUE]: whether COMMAND understands OPTION (with
# VALUE, or a sample value) on an otherwise right command line. The files
# do not exist, so an understood line ends with 1, one not understood with 2.
accepts() {
  local command="$1" option="$2" value="${3-}" args=("$1")
  if takes_value "$option"; then
    [[ -n $value ]] || value="$(sample_value "$option")" || {
      fail "no sample value for $option: add one to sample_value"
      return 1
    }
    args+=("$option" "$value")
  else
    args+=("$option")
  fi
  [[ $option == --true-peak ]] && args+=(--loudness -16)
  args+=("$work/probe/missing.wav")
  [[ $command == convert && $option != --out-dir ]] && args+=("$work/probe/out.wav")
  (cd "$work/probe" && "$cli" "${args[@]}" </dev/null >/dev/null 2>&1)
  [[ $? -ne 2 ]]
}

# The options each command accepts, --help among them.
declare -A accepted
for command in $commands; do
  list="--help"
  for option in $(help_options <<<"$help"); do
    grep -qxF -- "$option" <<<"$global_options" && continue
    accepts "$command" "$option" && list+=$'\n'"$option"
  done
  accepted[$command]="$(sort <<<"$list")"
done
[[ ${accepted[convert]-} == *--out-dir* ]] || fail "the probe finds no --out-dir for convert: is the probe broken?"

# The values --help gives an option: "--filter on|off", or a range of ten
# numbers or fewer ("1 to 5"); a wider range is a number to type.
help_values() {
  local names column description
  local choices=' ([a-z0-9]+(\|[a-z0-9]+)+)' range='(^|[ (])(-?[0-9]+) to (-?[0-9]+)'
  while IFS=$'\t' read -r names column description; do
    [[ " $names " == *" $1 "* ]] || continue
    if [[ $column =~ $choices ]]; then
      tr '|' '\n' <<<"${BASH_REMATCH[1]}"
    elif [[ $description =~ $range ]] && ((BASH_REMATCH[3] - BASH_REMATCH[2] < 10)); then
      seq "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}"
    fi
    return
  done <<<"$help_entries"
}

# --- The completion ----------------------------------------------------------

# complete_words WORD...: what the completion offers for the last word, one
# a line, sorted; what it prints goes to $work/printed.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]-}" \
    >"$work/printed" 2>&1
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect DESCRIPTION EXPECTED WORD...: EXPECTED is the offers separated by
# ";", in any order.
expect() {
  local description="$1" expected="$2" offered
  shift 2
  offered="$(complete_words "$@")"
  expected="$(tr ';' '\n' <<<"$expected" | sed '/^$/d' | sort)"
  [[ $offered == "$expected" ]] ||
    fail "$mode: $description: for \"$*\" offers [${offered//$'\n'/;}], expected [${expected//$'\n'/;}]"
  [[ ! -s $work/printed ]] || fail "$mode: $description: printed $(cat "$work/printed")"
}

# expect_absent DESCRIPTION OFFER WORD...: OFFER is not among the offers.
expect_absent() {
  local description="$1" offer="$2"
  shift 2
  complete_words "$@" | grep -qxF -- "$offer" && fail "$mode: $description: \"$*\" offers $offer"
}

# The list without what is in the rest of the arguments, ";"-separated.
without() {
  local list="$1"
  shift
  grep -vxF -f <(printf '%s\n' "$@") <<<"$list" | tr '\n' ';'
}
long_ones() { grep -- '^--' <<<"$1" | tr '\n' ';'; }

run_cases() {
  mode="$1"
  set +u
  if [[ $mode == bash-completion ]]; then
    # shellcheck disable=SC1090
    source "$bash_completion"
    declare -F _filedir >/dev/null || fail "$mode: $bash_completion defines no _filedir"
  else
    declare -F _filedir >/dev/null && fail "$mode: _filedir is defined without bash-completion"
  fi
  # shellcheck disable=SC1090
  source "$completion"
  function="$(complete -p ruvowf-cli 2>/dev/null | sed -nE 's/.*-F ([^ ]+).*/\1/p')"
  [[ -n $function ]] || {
    fail "$mode: $completion registers no function for ruvowf-cli (complete -F)"
    return
  }
  cd "$files" || return

  # The command.
  expect "first word: the commands" "convert;info;level;--help;--version" ruvowf-cli ""
  expect "first word: a command by its start" "level" ruvowf-cli le
  expect "first word: the options" "--help;--version" ruvowf-cli --
  expect "nothing after --help" "" ruvowf-cli --help ""
  expect "nothing after an unknown command" "" ruvowf-cli play -

  # Each command's options.
  expect "convert: its long options" "$(long_ones "${accepted[convert]}")" ruvowf-cli convert --
  expect "convert: its options by their start" "--filter;--force" ruvowf-cli convert --f
  expect "level: its options" "$(tr '\n' ';' <<<"${accepted[level]}")" ruvowf-cli level -
  expect "level: its long options" "$(long_ones "${accepted[level]}")" ruvowf-cli level x.wav --
  expect "info: only --help" "--help" ruvowf-cli info -
  for option in --out-dir --level --loudness --auto-level; do
    expect_absent "level takes no $option" "$option" ruvowf-cli level --
  done
  expect "an option given is not offered again" "$(without "${accepted[convert]}" --force)" \
    ruvowf-cli convert a.wav b.wav --force -
  expect "-j given: neither -j nor --jobs again" "$(without "${accepted[convert]}" -j --jobs)" \
    ruvowf-cli convert -j 2 -
  expect "--jobs=2 given: neither -j nor --jobs again" "$(without "${accepted[convert]}" -j --jobs)" \
    ruvowf-cli convert --jobs=2 -
  expect "--filter=on given (split at =): not offered again" "$(without "${accepted[convert]}" --filter)" \
    ruvowf-cli convert --filter = on -

  # Fixed values.
  expect "--filter: on and off" "on;off" ruvowf-cli convert x.wav --filter ""
  expect "--filter: by the start" "off" ruvowf-cli convert --filter of
  expect "--filter=: on and off" "on;off" ruvowf-cli convert --filter =
  expect "--filter=o: on and off" "on;off" ruvowf-cli convert --filter = o
  expect "--filter=o as one word" "--filter=on;--filter=off" ruvowf-cli convert --filter=o
  expect "--channels: stereo and mono" "stereo;mono" ruvowf-cli convert --channels ""
  expect "level --channels: by the start" "mono" ruvowf-cli level x.wav --channels m
  expect "--mode: 1 and 2" "1;2" ruvowf-cli convert --mode ""
  expect "--tesvia: 1 to 5" "1;2;3;4;5" ruvowf-cli convert --tesvia ""
  expect "level --tesvia: 1 to 5" "1;2;3;4;5" ruvowf-cli level --tesvia ""
  # Numbers: no values to offer, and no file names either.
  expect "--loudness: the presets" "podcast;streaming;broadcast" ruvowf-cli convert x.wav --loudness ""
  for option in --level --balance --true-peak --jobs -j; do
    expect "$option: nothing" "" ruvowf-cli convert x.wav "$option" ""
  done
  expect "level -j: nothing" "" ruvowf-cli level -j ""

  # Files and folders.
  expect "a file by its start" "song one.wav" ruvowf-cli convert so
  expect "every name in the folder" "-odd.wav;second.mp3;song one.wav;sub folder;sub2" ruvowf-cli convert ""
  expect "a file by its path" "$files/second.mp3" ruvowf-cli info "$files/sec"
  expect "files again after an option's value" "second.mp3;song one.wav;sub folder;sub2" \
    ruvowf-cli convert --filter on s
  expect "after --, a name with a dash is a file" "-odd.wav" ruvowf-cli level a.wav -- -
  expect "--out-dir: folders only" "sub folder;sub2" ruvowf-cli convert a.wav --out-dir ""
  expect "--out-dir: folders by their path" "$files/sub folder;$files/sub2" ruvowf-cli convert --out-dir "$files/s"
  expect "--out-dir=: folders only" "sub folder;sub2" ruvowf-cli convert --out-dir =
  expect "--out-dir=s: folders only" "sub folder;sub2" ruvowf-cli convert --out-dir = s
  expect "--out-dir=s as one word" "--out-dir=sub folder;--out-dir=sub2" ruvowf-cli convert --out-dir=s
}

for mode in compgen bash-completion; do
  # Each in a shell of its own: bash-completion stays loaded once sourced.
  # shellcheck disable=SC2030,SC2031 # counted again from the output
  output="$(
    failures=0
    run_cases "$mode"
    exit $((failures > 0))
  )"
  status=$?
  [[ -n $output ]] && echo "$output"
  ((status == 0)) || failures=$((failures + $(grep -c '^FAIL' <<<"$output")))
done

# --- What it offers, against the program -------------------------------------

# Without bash-completion: the offers of options do not depend on it.
# shellcheck disable=SC1090
source "$completion"
function="$(complete -p ruvowf-cli | sed -nE 's/.*-F ([^ ]+).*/\1/p')"
mode=compgen
for command in $commands; do
  offered="$(complete_words ruvowf-cli "$command" -)"
  for option in $(comm -23 <(echo "$offered") <(echo "${accepted[$command]}")); do
    fail "$command: offers $option, which it refuses"
  done
  for option in $(comm -13 <(echo "$offered") <(echo "${accepted[$command]}")); do
    fail "$command: accepts $option, which is not offered"
  done
  [[ "$("$cli" "$command" --help 2>&1)" == "$help" ]] || fail "$command --help does not print the help"
done

for option in $(help_options <<<"$help"); do
  values="$(help_values "$option" | sort)"
  [[ -n $values ]] || continue
  command=""
  for candidate in $commands; do
    grep -qxF -- "$option" <<<"${accepted[$candidate]}" && command="$candidate" && break
  done
  [[ -n $command ]] || continue
  offered="$(complete_words ruvowf-cli "$command" "$option" "")"
  [[ $offered == "$values" ]] ||
    fail "$option: offers [${offered//$'\n'/;}], --help gives [${values//$'\n'/;}]"
  for value in $values; do
    accepts "$command" "$option" "$value" || fail "$command $option $value is refused"
  done
  # A range offered whole: its neighbours are refused.
  if ! grep -qvE '^-?[0-9]+$' <<<"$values"; then
    for value in $(($(sort -n <<<"$values" | head -1) - 1)) $(($(sort -n <<<"$values" | tail -1) + 1)); do
      accepts "$command" "$option" "$value" && fail "$command $option $value is accepted but not offered"
    done
  fi
done
[[ -n "$(help_values --filter)" ]] || fail "found no values of --filter in --help: is help_values broken?"

if ((failures)); then
  echo "bash_completion_test: $failures check(s) failed"
  exit 1
fi
echo "bash_completion_test: all cases passed"
