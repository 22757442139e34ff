#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it: with options, the
# program with those options; without, the demo against an emulated camera
# (scripts/demo.sh).
#   scripts/run.sh [program options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" --preset release >/dev/null
cmake --build "$build"
if (($# == 0)); then
  exec "$root/scripts/demo.sh" "$build/bin/corva-fwupdate"
fi
exec "$build/bin/corva-fwupdate" "$@"
