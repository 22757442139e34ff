#!/usr/bin/env bash
# A fuzzing campaign: every fuzz target in turn (one at a time, the machine's
# cores are shared), from its seed corpus in fuzz/corpus/, built with clang's
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer in
# build/fuzz. What the campaign adds to a corpus stays in build/fuzz/corpus;
# failing inputs land in build/fuzz/findings, and a target goes on after one
# (each runs in a child process), so that every target gets its time.
#
#   scripts/fuzz.sh [seconds per target] [target...]
#
# Ends with a table of the executions per target and what was found, and
# fails when a target found a failing input.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift $(( $# < 1 ? $# : 1 ))
tree=build/fuzz

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

cmake --preset fuzz >/dev/null
ninja -C "$tree" -j2 "${targets[@]/#/corva_fuzz_}"

mkdir -p "$tree/findings"
summary=()
failed=0
for target in "${targets[@]}"; do
  corpus="$tree/corpus/$target"
  mkdir -p "$corpus"
  rm -f "$tree/findings/$target-"*
  log="$tree/findings/$target.log"
  options=()
  # The state file's valid inputs are 128 KiB each; the corpus regression
  # test runs them whole, the campaign goes for the parser's refusals.
  [ "$target" = camera_state ] && options+=(-max_len=4096)
  echo "== $target: $seconds s"
  status=0
  "$tree/bin/corva_fuzz_$target" -fork=1 -ignore_crashes=1 -max_total_time="$seconds" "${options[@]}" \
    -artifact_prefix="$tree/findings/$target-" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$log" | tail -n 1)
  findings=$(find "$tree/findings" -name "$target-*" ! -name '*.log' | wc -l)
  if [ "$status" -eq 0 ] && [ "$findings" -eq 0 ]; then
    outcome="nothing found"
  else
    outcome="$findings failing inputs (exit $status): see $tree/findings/$target-*"
    failed=1
  fi
  summary+=("$(printf '%-20s %12s  %s' "$target" "${executions:-?}" "$outcome")")
  tail -n 2 "$log"
done

echo
printf '%-20s %12s  %s\n' target executions outcome
printf '%s\n' "${summary[@]}"
exit "$failed"
