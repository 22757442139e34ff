# Sourced by the shell tests: `check <name> <command...>` runs a command,
# prints "ok" or "FAILED" with its output, and counts; `checks_summary
# <suite>` prints the counts and fails when a check did. Needs $work, a
# scratch folder of the caller's.
passed=0
failed=0

check() {
  local name=$1
  shift
  if "$@" >"$work/check-output" 2>&1; then
    echo "ok: $name"
    passed=$((passed + 1))
  else
    echo "FAILED: $name"
    sed 's/^/    /' "$work/check-output"
    failed=$((failed + 1))
  fi
}

checks_summary() {
  echo "$1: $passed passed, $failed failed"
  ((failed == 0))
}
