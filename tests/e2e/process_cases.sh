#!/usr/bin/env bash
# Runs of the quillanth command that a transcript cannot show: a session ended by a closed
# terminal or a closed output, and worlds whose database is damaged.
#
#   process_cases.sh QUILLANTH CASE
#
# CASE is one of:
#   hangup            SIGHUP at the prompt saves and leaves (exit 129); a second run shows the
#                     block placed before it
#   closed_output     the reader of the output goes away; the next write ends the session with
#                     a save (exit 1, not a death by SIGPIPE); a second run shows the block
#   damaged_database  a world.sqlite that is text, truncated, a folder or of a newer schema is
#                     not played: exit 1, the reason on standard error, nothing written
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: process_cases.sh QUILLANTH CASE" >&2
  exit 2
fi
binary=$1
case_name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"
mkdir -p "$data" "$work/home"

fail() {
  echo "process $case_name: $*" >&2
  exit 1
}

# The command in a clean environment, so the user's own data and settings never leak in.
# Started with & straight from this array, $! is the command's own process id.
clean=(env -u QUILLANTH_DATA -u QUILLANTH_ROOT -u XDG_DATA_HOME HOME="$work/home" LC_ALL=C
  "$binary")
run() {
  "${clean[@]}" "$@"
}

# The lines that place a dirt block at (46,1,-4), and the line printed once it is there.
place_lines=$'/giveme default:dirt 3\n:wield 0\n:place 46 0 -4 top\n:node 46 1 -4\n'
placed='node (46,1,-4) is now default:dirt'

# Waits up to 30 s for a line containing TEXT in FILE.
wait_for() {
  local file=$1 text=$2
  for _ in $(seq 300); do
    if grep -qF -- "$text" "$file"; then return 0; fi
    sleep 0.1
  done
  fail "no line \"$text\" in $file: $(cat "$file")"
}

# A second run on the same data folder shows the block the first one placed.
check_block_kept() {
  printf ':node 46 1 -4\n:quit\n' >"$work/check.in"
  run play Levelmoor --data "$data" --script "$work/check.in" >"$work/check.out" 2>&1 ||
    fail "the second run failed: $(cat "$work/check.out")"
  grep -qF 'node (46,1,-4) default:dirt' "$work/check.out" ||
    fail "the block was not kept: $(cat "$work/check.out")"
}

case_hangup() {
  mkfifo "$work/in"
  "${clean[@]}" play Levelmoor --data "$data" <"$work/in" >"$work/out" 2>&1 &
  local pid=$!
  exec 3>"$work/in"
  printf '%s' "$place_lines" >&3
  wait_for "$work/out" "$placed"
  kill -HUP "$pid"
  local code=0
  wait "$pid" || code=$?
  exec 3>&-
  [[ $code -eq 129 ]] || fail "exit code $code, not 129: $(cat "$work/out")"
  grep -qxF 'hung up' "$work/out" || fail "no \"hung up\": $(cat "$work/out")"
  check_block_kept
}

case_closed_output() {
  mkfifo "$work/in" "$work/out"
  "${clean[@]}" play Levelmoor --data "$data" <"$work/in" >"$work/out" 2>"$work/err" &
  local pid=$!
  exec 3>"$work/in" 4<"$work/out"
  printf '%s' "$place_lines" >&3
  local line seen=0
  while IFS= read -r -t 30 line <&4; do
    if [[ $line == *"$placed"* ]]; then
      seen=1
      break
    fi
  done
  [[ $seen -eq 1 ]] || fail "the block was never placed"
  exec 4<&-  # the reader goes; the echo of the next line cannot be written
  printf ':help\n' >&3
  local code=0
  wait "$pid" || code=$?
  exec 3>&-
  [[ $code -eq 1 ]] || fail "exit code $code, not 1 (141 is a death by SIGPIPE)"
  check_block_kept
}

# Writes the four-byte big-endian number into the database header at OFFSET.
put_header_number() {
  local file=$1 offset=$2 value=$3
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((value >> 24 & 255)) $((value >> 16 & 255)) \
    $((value >> 8 & 255)) $((value & 255)))" | dd of="$file" bs=1 seek="$offset" conv=notrunc 2>/dev/null
}

case_damaged_database() {
  local damage
  for damage in text truncated folder newer_schema; do
    rm -rf "$data"
    mkdir -p "$data"
    # A first run makes the world and its database, with some blocks in it.
    printf '%s:quit\n' "$place_lines" >"$work/first.in"
    run play Levelmoor --data "$data" --script "$work/first.in" >/dev/null 2>&1 ||
      fail "$damage: the first run failed"
    local world="$data/worlds/Levelmoor" db="$data/worlds/Levelmoor/world.sqlite" reason
    [[ -f $db ]] || fail "$damage: the first run left no database"
    case $damage in
      text)
        printf 'gameid = quillanth\n' >"$db"
        reason='file is not a database'
        ;;
      truncated)
        truncate -s $(($(stat -c %s "$db") / 2)) "$db"
        reason='malformed'
        ;;
      folder)
        rm "$db"
        mkdir "$db"
        reason='unable to open'
        ;;
      newer_schema)
        put_header_number "$db" 60 99  # the database's user_version
        reason='newer version'
        ;;
    esac
    local before after
    before=$(cd "$world" && ls -la --time-style=+ . && { [[ -f world.sqlite ]] && sha256sum world.sqlite || true; })
    local code=0
    printf ':quit\n' >"$work/second.in"
    run play Levelmoor --data "$data" --script "$work/second.in" >"$work/out" 2>"$work/err" || code=$?
    after=$(cd "$world" && ls -la --time-style=+ . && { [[ -f world.sqlite ]] && sha256sum world.sqlite || true; })
    [[ $code -eq 1 ]] || fail "$damage: exit code $code, not 1: $(cat "$work/out" "$work/err")"
    grep -qF "cannot start the world \"Levelmoor\": cannot open $db: " "$work/err" ||
      fail "$damage: the message does not name the file: $(cat "$work/err")"
    grep -qF "$reason" "$work/err" || fail "$damage: no \"$reason\" in: $(cat "$work/err")"
    [[ ! -s $work/out ]] || fail "$damage: the world was played: $(cat "$work/out")"
    [[ $before == "$after" ]] || fail "$damage: the world folder changed:"$'\n'"$before"$'\n'"$after"
  done
}

case "$case_name" in
  hangup) case_hangup ;;
  closed_output) case_closed_output ;;
  damaged_database) case_damaged_database ;;
  *) fail "no such case" ;;
esac
echo "process $case_name: ok"
