#!/usr/bin/env bash
# Sets up the machine, builds the whole project with warnings as errors and
# address+undefined sanitizers, and runs the whole test suite. Then builds the
# Debian package and tests it (scripts/package.sh, build/package), and builds
# the test programs labelled "concurrency" with the thread sanitizer and runs
# them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/test"
"$root/scripts/build.sh" "$build" -DCORVA_WERROR=ON -DCORVA_SANITIZE=address
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The Debian package, from its own optimised build of the program alone,
# unpacked and run, and checked by lintian and the desktop's validators.
"$root/scripts/package.sh"
"$root/tests/packaging/package-test.sh" "$root"/build/package/corva-fwupdate_*.deb
"$root/tests/ansible/playbook-test.sh" "$root"/build/package/corva-fwupdate_*.deb

tsan="$root/build/tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVA_WERROR=ON -DCORVA_SANITIZE=thread -DCORVA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$tsan" --target corva_concurrency_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$tsan" --output-on-failure -j "$(nproc)" -L concurrency
