# What `ruvowf-cli --help` says, taken apart for the packaging tests.
# Sourced; each function reads the help text on standard input.

# Every option the text names, once each: the long ones and -j.
help_options() {
  local text
  text=$(cat)
  {
    grep -oE -- '(^|[^a-z0-9-])--[a-z][a-z-]*' <<<"$text" | sed -E 's/^[^-]+//'
    grep -oE -- '(^|[[ ,])-j( |$)' <<<"$text" | grep -oE -- '-j'
  } | sort -u
}

# The usage lines, without their indentation and with single spaces.
help_usage_lines() {
  awk '/^Usage:/ { inside = 1; next } inside && /^[ \t]*$/ { exit } inside { $1 = $1; print }'
}

# The commands, from the usage lines.
help_commands() {
  help_usage_lines | awk '$1 == "ruvowf-cli" && $2 ~ /^[a-z]/ { print $2 }' | sort -u
}

# The option entries, one a line: "NAMES<TAB>COLUMN<TAB>DESCRIPTION", NAMES
# the entry's options separated by spaces, COLUMN the entry's left column
# ("--filter on|off"), DESCRIPTION its text joined over its lines.
help_option_entries() {
  awk '
    function flush() {
      if (column == "") return
      names = ""
      rest = column
      while (match(rest, /-[-]?[a-z][a-z-]*/)) {
        names = names (names == "" ? "" : " ") substr(rest, RSTART, RLENGTH)
        rest = substr(rest, RSTART + RLENGTH)
      }
      gsub(/[ \t]+/, " ", text)
      sub(/^ /, "", text)
      print names "\t" column "\t" text
      column = ""
      text = ""
    }
    /^  +-/ {
      flush()
      line = $0
      sub(/^ +/, "", line)
      # The left column ends at the first run of two spaces.
      if (match(line, /  +/)) {
        column = substr(line, 1, RSTART - 1)
        text = substr(line, RSTART + RLENGTH)
      } else {
        column = line
        text = ""
      }
      next
    }
    /^         +[^ ]/ && column != "" { text = text " " $0; next }
    { flush() }
    END { flush() }
  '
}

# The exit statuses, one a line: "STATUS<TAB>MEANING".
help_exit_statuses() {
  sed -nE 's/^Exit status: *//p' | sed -E 's/\.$//' | tr ',' '\n' |
    sed -nE 's/^ *([0-9]+) +(.*[^ ]) *$/\1\t\2/p'
}
