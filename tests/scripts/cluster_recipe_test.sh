#!/usr/bin/env bash
# Runs the recipes of docs/cluster.md, as they stand there, on files whose
# names hold spaces and quotes, and holds their outputs byte for byte to a
# batch on this machine alone:
# - the GNU parallel script with this machine as its only login (":"), run
#   twice (the second run converts nothing), and refusing two files that
#   would write one output;
# - the same script over ssh through two logins, served by an sshd of the
#   test's own on 127.0.0.1 (a throwaway host key, a key pair for each
#   login, made for the run; each login has a home folder of its own and
#   ruvowf-cli on its PATH). A file that fails, and outputs lost on their
#   way back (rsync taking parallel's quotes as part of the names when the
#   script's RSYNC_OLD_ARGS is left out), end the script with status 1 and
#   are named; the next run converts those files and no other;
# - the Slurm scripts, with stand-ins for scontrol (MaxArraySize 4) and
#   sbatch (runs each task of the array here, one after the other, and
#   refuses an array of MaxArraySize tasks or more, as Slurm does): the
#   files split into arrays of three, a failed task's reason in its output
#   file, a second submission of just the files without an output, and
#   --force.
# Which files each run converted is logged by a ruvowf-cli in front of the
# real one.
#
# The ssh part needs sshd (Debian package openssh-server), ssh and rsync;
# scripts/setup.sh installs them. Where sshd cannot be started the test
# says why and, once the other parts have passed, ends with status 77
# (skipped).
#
#   tests/scripts/cluster_recipe_test.sh RUVOWF-CLI MAKE-BENCH-WAV DOCS/cluster.md
set -uo pipefail

cli="$(realpath "$1")"
make_wav="$(realpath "$2")"
doc="$(realpath "$3")"
command -v parallel >/dev/null || { echo "GNU parallel is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work="$(mktemp -d)"
sshd_pid_file="$work/ssh/sshd.pid"
made_privsep_dir=""
cleanup() {
  if [[ -s $sshd_pid_file ]]; then kill "$(cat "$sshd_pid_file")" 2>/dev/null; fi
  if [[ -n $made_privsep_dir ]]; then rmdir /run/sshd 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- The recipes, taken from the page ----------------------------------------

# script SECTION N: the Nth sh block of section "## SECTION" that is a script
# (its first line is "#!/bin/bash").
script() {
  awk -v section="## $1" -v want="$2" '
    /^## / { inside = ($0 == section); next }
    inside && !block && /^```sh$/ { block = 1; text = ""; next }
    block && /^```$/ {
      block = 0
      if (text ~ /^#!\/bin\/bash\n/ && ++found == want) { printf "%s", text; exit }
      next
    }
    block { text = text $0 "\n" }
  ' "$doc"
}

script "GNU parallel" 1 >"$work/convert-parallel.sh"
script Slurm 1 >"$work/submit.sh"
script Slurm 2 >"$work/convert.sh"
grep -q '^todo | parallel ' "$work/convert-parallel.sh" || fail "no parallel script found in $doc"
grep -q 'sbatch ' "$work/submit.sh" || fail "no Slurm submission script found in $doc"
grep -q 'SLURM_ARRAY_TASK_ID' "$work/convert.sh" || fail "no Slurm task script found in $doc"
options=$(sed -n 's/^options="\(.*\)"$/\1/p' "$work/convert-parallel.sh")
[[ -n $options ]] || fail "no options found in the parallel script"
grep -qF -- " $options " "$work/convert.sh" || fail "the Slurm task script does not convert with \"$options\""
((failures == 0)) || exit 1

# --- Files, the conversions they should give, and a log of conversions ------

mkdir -p "$work/bin" "$work/music" "$work/reference"
"$make_wav" "$work/music/first.wav" --seconds 2 >/dev/null
"$make_wav" "$work/music/with space.wav" --seconds 3 >/dev/null
"$make_wav" "$work/music/it's \"quoted\".wav" --seconds 1 >/dev/null
"$make_wav" "$work/music/third.wav" --seconds 1 >/dev/null
# Converted where a broken file was, once it is mended.
"$make_wav" "$work/mended.wav" --seconds 1 >/dev/null
printf 'RIFF\4\0\0\0WAVE' >"$work/broken.wav"
# shellcheck disable=SC2086  # the options are words
"$cli" convert "$work/music"/* "$work/mended.wav" --out-dir "$work/reference" $options >/dev/null 2>&1 ||
  fail "the reference batch failed"

# Every machine's ruvowf-cli: the real one, after it logs the file it is
# given ("convert IN OUT ...").
cat >"$work/bin/ruvowf-cli" <<EOF
#!/bin/bash
if [[ \$1 == convert ]]; then printf '%s\n' "\$2" >>"$work/converted"; fi
exec "$cli" "\$@"
EOF
chmod +x "$work/bin/ruvowf-cli"

# converted DESCRIPTION NAME...: the files converted since the last call
# were exactly music/NAME...
converted() {
  local description="$1" got expected
  shift
  got=$(sort "$work/converted" 2>/dev/null)
  expected=$(printf 'music/%s\n' "$@" | sort | sed '/^music\/$/d')
  [[ $got == "$expected" ]] || fail "$description: converted [${got//$'\n'/; }], expected [${expected//$'\n'/; }]"
  rm -f "$work/converted"
}

# outputs DESCRIPTION FOLDER NAME...: FOLDER holds NAME.wav for each NAME,
# each as the reference batch wrote it, and nothing else.
outputs() {
  local description="$1" folder="$2" name got expected
  shift 2
  for name in "$@"; do
    cmp -s "$work/reference/$name.wav" "$folder/$name.wav" ||
      fail "$description: $name.wav is missing or differs from the batch's"
  done
  got=$(ls "$folder")
  expected=$(printf '%s.wav\n' "$@" | LC_ALL=C sort)
  [[ $(LC_ALL=C sort <<<"$got") == "$expected" ]] || fail "$description: the outputs are [${got//$'\n'/; }]"
}

# A folder to run a recipe in: music/ with the test's files.
new_run() {
  rm -rf "$work/run"
  mkdir "$work/run"
  cp -r "$work/music" "$work/run/"
  cd "$work/run" || exit 1
}

# run_parallel LOGINS [SCRIPT]: runs the parallel script in the current
# folder with the logins given, one a line; its status is the script's,
# what it printed is in $work/said.
run_parallel() {
  printf '%s\n' "$1" >nodes.txt
  PATH="$work/bin:$PATH" PARALLEL_HOME="$work/parallel" bash "${2:-$work/convert-parallel.sh}" </dev/null \
    >"$work/said" 2>&1
}

all=(first "with space" "it's \"quoted\"" third)

# --- GNU parallel on this machine --------------------------------------------

new_run
run_parallel ":" || fail "local: the script ended with status $?: $(cat "$work/said")"
outputs "local" out "${all[@]}"
converted "local" "${all[@]/%/.wav}"
run_parallel ":" || fail "local, again: the script ended with status $?: $(cat "$work/said")"
converted "local, again: nothing left to convert" ""

new_run
cp music/first.wav music/first.flac
run_parallel ":"
status=$?
((status == 1)) || fail "two files for one output: status $status, expected 1"
grep -qxF "music/first.flac and music/first.wav would both be written to out/first.wav" "$work/said" ||
  fail "two files for one output are not named: $(cat "$work/said")"
converted "two files for one output: nothing converted" ""
echo "the parallel script on this machine converts as the batch does"

# --- GNU parallel over ssh ---------------------------------------------------

# Starts an sshd of the test's own on a free port of 127.0.0.1, with logins
# node-a and node-b, and writes the ssh configuration that reaches them.
# When it cannot, sets `skipped` to the reason.
skipped=""
start_sshd() {
  local sshd ssh_dir="$work/ssh" node port tries
  sshd=$(PATH="$PATH:/usr/sbin:/sbin" command -v sshd) || {
    skipped="sshd is not installed (Debian package openssh-server; scripts/setup.sh installs it)"
    return 1
  }
  for tool in ssh ssh-keygen rsync; do
    command -v "$tool" >/dev/null || {
      skipped="$tool is not installed (scripts/setup.sh installs it)"
      return 1
    }
  done
  mkdir -p "$ssh_dir"
  ssh-keygen -q -t ed25519 -N '' -C test-host -f "$ssh_dir/host_key" || return 1
  echo "ruvowf-test-host $(cat "$ssh_dir/host_key.pub")" >"$ssh_dir/known_hosts"
  : >"$ssh_dir/authorized_keys"
  : >"$ssh_dir/config"
  for node in node-a node-b; do
    ssh-keygen -q -t ed25519 -N '' -C "$node" -f "$ssh_dir/$node" || return 1
    mkdir -p "$work/home/$node"
    # Each login starts in a home of its own, with ruvowf-cli on its PATH.
    # shellcheck disable=SC2016  # expanded by the login's shell
    printf 'command="cd %s && HOME=%s PATH=%s:$PATH exec /bin/bash -c \\"$SSH_ORIGINAL_COMMAND\\"",no-pty %s\n' \
      "$work/home/$node" "$work/home/$node" "$work/bin" "$(cat "$ssh_dir/$node.pub")" >>"$ssh_dir/authorized_keys"
  done
  # sshd wants its privilege separation folder, which its service makes.
  if [[ ! -d /run/sshd && $EUID -eq 0 ]]; then
    mkdir -p /run/sshd && made_privsep_dir=1
  fi
  for ((tries = 0; tries < 10; tries++)); do
    port=$((20000 + RANDOM % 40000))
    cat >"$ssh_dir/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $ssh_dir/host_key
AuthorizedKeysFile $ssh_dir/authorized_keys
PidFile $sshd_pid_file
AllowUsers $(id -un)
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
EOF
    # sshd listens before it returns, and fails on a port in use.
    "$sshd" -f "$ssh_dir/sshd_config" -E "$ssh_dir/sshd.log" && break
  done
  if ((tries == 10)); then
    skipped="sshd cannot be started: $(tail -3 "$ssh_dir/sshd.log" 2>/dev/null)"
    return 1
  fi
  for node in node-a node-b; do
    cat >>"$ssh_dir/config" <<EOF
Host $node
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $ssh_dir/$node
  IdentitiesOnly yes
  HostKeyAlias ruvowf-test-host
  UserKnownHostsFile $ssh_dir/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
EOF
  done
  local answer
  answer=$(ssh -F "$ssh_dir/config" node-a ruvowf-cli --version 2>&1 </dev/null)
  if [[ $answer != "$("$cli" --version)" ]]; then
    skipped="the test's sshd does not serve its logins: $answer $(tail -3 "$ssh_dir/sshd.log")"
    return 1
  fi
}

if start_sshd; then
  export PARALLEL_SSH="ssh -F $work/ssh/config"
  logins=$'1/node-a\n1/node-b'

  new_run
  run_parallel "$logins" || fail "ssh: the script ended with status $?: $(cat "$work/said")"
  outputs "ssh" out "${all[@]}"
  converted "ssh" "${all[@]/%/.wav}"
  for node in node-a node-b; do
    left=$(find "$work/home/$node" -mindepth 1)
    [[ -z $left ]] || fail "ssh: files left on $node: ${left//$'\n'/; }"
  done

  # A file that fails is named, and the next run converts it alone.
  cp "$work/broken.wav" "music/mended.wav"
  run_parallel "$logins"
  status=$?
  ((status == 1)) || fail "ssh, a broken file: status $status, expected 1"
  grep -qxF 'not converted: music/mended.wav' "$work/said" ||
    fail "ssh, a broken file: not named: $(cat "$work/said")"
  converted "ssh, a broken file: only the file without an output" mended.wav
  cp "$work/mended.wav" music/mended.wav
  run_parallel "$logins" || fail "ssh, the file mended: the script ended with status $?: $(cat "$work/said")"
  converted "ssh, the file mended: only that file" mended.wav
  outputs "ssh, the file mended" out "${all[@]}" mended

  # Outputs lost on their way back are named as well: rsync 3.2.4 and
  # later, left to protect its arguments, takes parallel's quotes as part
  # of a name.
  if rsync --help 2>&1 | grep -q -- '--old-args'; then
    grep -v '^export RSYNC_OLD_ARGS=1$' "$work/convert-parallel.sh" >"$work/without-old-args.sh"
    new_run
    run_parallel "$logins" "$work/without-old-args.sh"
    status=$?
    ((status == 1)) || fail "ssh, outputs not returned: status $status, expected 1"
    for name in "with space" "it's \"quoted\""; do
      grep -qxF "not converted: $(printf '%q' "music/$name.wav")" "$work/said" ||
        fail "ssh, outputs not returned: music/$name.wav is not named: $(cat "$work/said")"
    done
    outputs "ssh, outputs not returned" out first third
    converted "ssh, outputs not returned" "${all[@]/%/.wav}"
    run_parallel "$logins" || fail "ssh, outputs returned: the script ended with status $?: $(cat "$work/said")"
    converted "ssh, outputs returned: only those" "with space.wav" "it's \"quoted\".wav"
    outputs "ssh, outputs returned" out "${all[@]}"
  fi
  echo "the parallel script over ssh converts as the batch does"
fi

# --- Slurm, with stand-ins ---------------------------------------------------

mkdir -p "$work/slurm-bin"
cat >"$work/slurm-bin/scontrol" <<'EOF'
#!/bin/bash
[[ $* == "show config" ]] || { echo "scontrol stand-in: $*?" >&2; exit 1; }
echo "MaxArraySize            = 4"
echo "MaxJobCount             = 10000"
EOF
cat >"$work/slurm-bin/sbatch" <<EOF
#!/bin/bash
# sbatch --array=FIRST-LAST%LIMIT SCRIPT ARG...
spec=\${1#--array=}
shift
echo "\$spec" >>"$work/arrays"
range=\${spec%%%*}
first=\${range%-*}
last=\${range#*-}
if ((last >= 4)); then
  echo "sbatch: error: Batch job submission failed: Invalid job array specification" >&2
  exit 1
fi
job=\$((\$(cat "$work/jobs" 2>/dev/null || echo 0) + 1))
echo "\$job" >"$work/jobs"
for ((task = first; task <= last; task++)); do
  SLURM_ARRAY_JOB_ID=\$job SLURM_ARRAY_TASK_ID=\$task bash "\$@" >"slurm-\${job}_\$task.out" 2>&1
done
echo "Submitted batch job \$job"
EOF
chmod +x "$work/slurm-bin/scontrol" "$work/slurm-bin/sbatch"

# submit DESCRIPTION ARRAYS [ARG...]: runs submit.sh (with ARG...) in the
# current folder; the arrays it submitted were ARRAYS (";" between them).
submit() {
  local description="$1" arrays="$2" got
  shift 2
  rm -f slurm-*.out
  : >"$work/arrays"
  cp "$work/submit.sh" "$work/convert.sh" .
  PATH="$work/slurm-bin:$work/bin:$PATH" bash submit.sh "$@" </dev/null >"$work/said" 2>&1 ||
    fail "$description: submit.sh ended with status $?: $(cat "$work/said")"
  got=$(tr '\n' ';' <"$work/arrays")
  [[ $got == "$arrays" ]] || fail "$description: submitted the arrays [$got], expected [$arrays]"
}

new_run
"$make_wav" "music/fifth.wav" --seconds 1 >/dev/null
"$make_wav" "music/sixth.wav" --seconds 1 >/dev/null
cp "$work/broken.wav" "music/mended.wav"
for name in fifth sixth; do
  # shellcheck disable=SC2086  # the options are words
  "$cli" convert "music/$name.wav" "$work/reference/$name.wav" $options >/dev/null 2>&1 ||
    fail "the reference conversion of $name.wav failed"
done
six=("${all[@]}" fifth sixth)

submit "Slurm" "1-3%64;1-3%64;1-1%64;"
grep -qxF "submitted 7 of 7 files" "$work/said" || fail "Slurm: submit.sh said: $(cat "$work/said")"
outputs "Slurm" out "${six[@]}"
converted "Slurm" "${six[@]/%/.wav}" mended.wav
said=$(grep -l . slurm-*.out)
if [[ $said != slurm-*.out || $said == *$'\n'* ]] || ! grep -qF "music/mended.wav" "$said"; then
  fail "Slurm: the failed task's reason is not alone in its output: [${said//$'\n'/; }]"
fi

submit "Slurm, again" "1-1%64;"
grep -qxF "submitted 1 of 7 files" "$work/said" || fail "Slurm, again: submit.sh said: $(cat "$work/said")"
converted "Slurm, again: only the file without an output" mended.wav
cp "$work/mended.wav" music/mended.wav
submit "Slurm, the file mended" "1-1%64;"
converted "Slurm, the file mended: only that file" mended.wav
outputs "Slurm, the file mended" out "${six[@]}" mended
submit "Slurm, all converted" ""
grep -qxF "submitted 0 of 7 files" "$work/said" || fail "Slurm, all converted: submit.sh said: $(cat "$work/said")"
converted "Slurm, all converted: nothing" ""

submit "Slurm, --force" "1-3%64;1-3%64;1-1%64;" --force
grep -qxF "submitted 7 of 7 files" "$work/said" || fail "Slurm, --force: submit.sh said: $(cat "$work/said")"
converted "Slurm, --force" "${six[@]/%/.wav}" mended.wav
outputs "Slurm, --force" out "${six[@]}" mended
[[ -z $(cat slurm-*.out) ]] || fail "Slurm, --force: a task said: $(cat slurm-*.out)"
echo "the Slurm scripts convert as the batch does (sbatch and scontrol stand-ins)"

if ((failures)); then
  echo "cluster_recipe_test: $failures check(s) failed"
  exit 1
fi
if [[ -n $skipped ]]; then
  echo "SKIPPED: the parallel script over ssh: $skipped"
  exit 77
fi
echo "cluster_recipe_test: all checks passed"
