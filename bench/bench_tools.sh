# Helpers the conversion benchmarks share; sourced, not run.

# Installs the named commands with apt-get when they are missing ("time"
# stands for GNU time, /usr/bin/time).
install_missing() {
  local missing=() tool
  for tool in "$@"; do
    if [[ $tool == time ]]; then
      [[ -x /usr/bin/time ]] || missing+=(time)
    else
      command -v "$tool" >/dev/null || missing+=("$tool")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing ${missing[*]} ..."
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# Mean wall seconds, and mean CPU seconds (user + system), of the command
# named $2 in hyperfine's CSV $1.
mean() { awk -F, -v name="$2" '$1 == name { print $2 }' "$1"; }
cpu() { awk -F, -v name="$2" '$1 == name { print $5 + $6 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
