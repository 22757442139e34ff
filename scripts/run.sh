#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it.
#   scripts/run.sh [program options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
"$root/scripts/build.sh" "$build" -DCORVA_BUILD_TESTS=OFF -DCORVA_BUILD_BENCHMARKS=OFF
exec "$build/bin/corva-fwupdate" "$@"
