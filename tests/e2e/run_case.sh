#!/usr/bin/env bash
# Runs one scripted case of the quillanth command and compares its transcript with the
# expected one.
#
#   run_case.sh QUILLANTH CASES_DIR NAME
#
# A case is these files in CASES_DIR:
#   NAME.args      the arguments, one per line; @DATA@ stands for a fresh, empty data folder
#                  and @SCRIPT@ for the path of NAME.in
#   NAME.in        optional: the input lines, fed on standard input (and readable as @SCRIPT@)
#   NAME.then.in   optional: input for a second run with the same arguments on the same @DATA@
#                  (@SCRIPT@ then stands for this file), to show what the first run kept
#   NAME.conf      optional: settings, copied to @DATA@/quillanth.conf before the run
#   NAME.data/     optional: files copied into @DATA@ before the run (onlinemaps.txt, ...)
#   NAME.expected  the transcript: the command, its standard output, its standard error and
#                  its exit code, with the temporary paths written back as @DATA@ and @SCRIPT@,
#                  and the source folder (the shipped content's root) as @ROOT@; a second run
#                  follows a separator line, transcribed the same way
#
# QUILLANTH_E2E_UPDATE=1 writes the transcript into NAME.expected instead of comparing.
set -euo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: run_case.sh QUILLANTH CASES_DIR NAME" >&2
  exit 2
fi
binary=$1
cases=$2
name=$3
args_file="$cases/$name.args"
input_file="$cases/$name.in"
then_file="$cases/$name.then.in"
conf_file="$cases/$name.conf"
data_files="$cases/$name.data"
expected_file="$cases/$name.expected"

if [[ ! -f $args_file ]]; then
  echo "e2e $name: no $args_file" >&2
  exit 1
fi

# The source folder, whose shipped textures and games appear in the menu's forms.
root=$(cd "$cases/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"
mkdir "$data" "$work/home" "$work/cwd"
if [[ -f $conf_file ]]; then
  cp "$conf_file" "$data/quillanth.conf"
fi
if [[ -d $data_files ]]; then
  cp -R "$data_files/." "$data/"
fi

shown=()
while IFS= read -r line || [[ -n $line ]]; do
  shown+=("$line")
done <"$args_file"

# Prints a captured stream with the temporary paths replaced, ending in a newline.
#   section FILE SCRIPT
section() {
  local text=""
  IFS= read -r -d '' text <"$1" || true
  text=${text//"$2"/@SCRIPT@}
  text=${text//"$data"/@DATA@}
  text=${text//"$work"/@WORK@}
  text=${text//"$root"/@ROOT@}
  printf '%s' "$text"
  if [[ -n $text && ${text: -1} != $'\n' ]]; then
    printf '\n'
  fi
}

# Runs the command once on $data with INPUT (or no input) as @SCRIPT@ and standard input,
# and appends its part of the transcript.
#   run_once INPUT SCRIPT
run_once() {
  local input=$1 script=$2 arg code
  if [[ -f $input ]]; then
    cp "$input" "$script"
  else
    : >"$script"
  fi
  local args=()
  for arg in "${shown[@]}"; do
    arg=${arg//@DATA@/"$data"}
    arg=${arg//@SCRIPT@/"$script"}
    args+=("$arg")
  done

  # A clean environment, so the user's own data and settings never leak into a run.
  set +e
  (
    cd "$work/cwd"
    env -u QUILLANTH_DATA -u QUILLANTH_ROOT -u XDG_DATA_HOME HOME="$work/home" LC_ALL=C \
      "$binary" "${args[@]}" <"$script" >"$work/stdout" 2>"$work/stderr"
  )
  code=$?
  set -e

  {
    printf '$ quillanth'
    for arg in "${shown[@]}"; do
      printf ' %s' "$arg"
    done
    printf '\n--- stdout\n'
    section "$work/stdout" "$script"
    printf -- '--- stderr\n'
    section "$work/stderr" "$script"
    printf -- '--- exit %d\n' "$code"
  } >>"$work/transcript"
}

: >"$work/transcript"
run_once "$input_file" "$work/script.in"
if [[ -f $then_file ]]; then
  printf '=== second run, same @DATA@, @SCRIPT@ = %s.then.in\n' "$name" >>"$work/transcript"
  run_once "$then_file" "$work/then.in"
fi

if [[ ${QUILLANTH_E2E_UPDATE:-} == 1 ]]; then
  cp "$work/transcript" "$expected_file"
  echo "e2e $name: wrote $expected_file"
  exit 0
fi
if [[ ! -f $expected_file ]]; then
  echo "e2e $name: no $expected_file (QUILLANTH_E2E_UPDATE=1 writes it); the transcript was:" >&2
  cat "$work/transcript" >&2
  exit 1
fi
if ! diff -u "$expected_file" "$work/transcript"; then
  echo "e2e $name: the transcript differs from $expected_file" >&2
  echo "(QUILLANTH_E2E_UPDATE=1 ctest -R e2e regenerates it after a deliberate change)" >&2
  exit 1
fi
echo "e2e $name: ok"
