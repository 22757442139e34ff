#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it: with options, the
# program with those options; without, the demo against an emulated camera
# (scripts/demo.sh).
#   scripts/run.sh [program options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
"$root/scripts/build.sh" "$build" -DCORVA_BUILD_TESTS=OFF -DCORVA_BUILD_BENCHMARKS=OFF
if (($# == 0)); then
  exec "$root/scripts/demo.sh" "$build/bin/corva-fwupdate"
fi
exec "$build/bin/corva-fwupdate" "$@"
