#!/usr/bin/env bash
# Runs fuzz targets from their seed corpora, several at a time.
#
#   run_fuzz.sh FUZZ_DIR SECONDS [NAME...]
#
# FUZZ_DIR holds the built <name>_fuzz programs (build-fuzz/tests/fuzz); each target named
# (all under corpus/ when none is) runs for SECONDS. New inputs go to a scratch corpus, so
# the checked-in seeds are never changed. A crash or a failed property fails the run, and the
# input that caused it is printed in hex. FUZZ_JOBS sets how many run at once (default: half
# the cores).
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: run_fuzz.sh FUZZ_DIR SECONDS [NAME...]" >&2
  exit 2
fi
fuzz_dir=$1
seconds=$2
shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  for corpus in "$here"/corpus/*/; do
    names+=("$(basename "$corpus")")
  done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
parallel=${FUZZ_JOBS:-$(($(nproc) / 2))}
((parallel >= 1)) || parallel=1

run_one() {
  local name=$1 out="$work/$1"
  mkdir -p "$out/corpus" "$out/artifacts"
  local code=0
  "$fuzz_dir/${name}_fuzz" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/" "$out/corpus" "$here/corpus/$name" \
    >"$out/log" 2>&1 || code=$?
  echo "$code" >"$out/code"
}

for name in "${names[@]}"; do
  [[ -x $fuzz_dir/${name}_fuzz ]] || {
    echo "fuzz: no program $fuzz_dir/${name}_fuzz" >&2
    exit 1
  }
  while (($(jobs -rp | wc -l) >= parallel)); do
    wait -n || true
  done
  run_one "$name" &
done
wait

failed=0
for name in "${names[@]}"; do
  out="$work/$name"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -n 1)
  if [[ $(cat "$out/code") -eq 0 ]]; then
    echo "fuzz $name: ok, ${runs:-0} inputs in ${seconds} s"
    continue
  fi
  failed=1
  echo "fuzz $name: FAILED (exit $(cat "$out/code"))"
  tail -n 40 "$out/log"
  for input in "$out"/artifacts/*; do
    [[ -f $input ]] || continue
    echo "fuzz $name: the input $(basename "$input") in hex:"
    od -An -tx1 -v "$input"
  done
done
exit "$failed"
