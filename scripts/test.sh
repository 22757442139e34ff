#!/usr/bin/env bash
# Sets up the machine, builds the whole project with warnings as errors and
# address+undefined sanitizers, and runs the whole test suite. Then builds the
# Debian package and tests it (scripts/package.sh, build/package), and builds
# the test programs labelled "concurrency" with the thread sanitizer and runs
# them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# The trees are the presets of CMakePresets.json.
cd "$root"
cmake --preset test >/dev/null
cmake --build --preset test
ctest --preset test -j "$(nproc)"

# The Debian package, from its own optimised build of the program alone,
# unpacked and run, and checked by lintian and the desktop's validators.
"$root/scripts/package.sh"
"$root/tests/packaging/package-test.sh" "$root"/build/package/corva-fwupdate_*.deb
"$root/tests/ansible/playbook-test.sh" "$root"/build/package/corva-fwupdate_*.deb

cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)"
