#!/usr/bin/env bash
# Measures the window face's processor use while it follows a whole update on
# the emulated camera at its real pace (about half a minute): processor
# seconds per wall-clock second of the window's thread and of the process.
#   scripts/bench-window.sh [build-dir]     (default build/bench, optimised, no sanitizers)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
cmake -S "$root" --preset bench -B "$build" >/dev/null
cmake --build "$build" --target corva_bench_WindowUpdateCpu corva_bundle
"$build/bin/corva_bench_WindowUpdateCpu"
