#!/usr/bin/env bash
# The updater against an emulated camera in accelerated time: the versions of
# an outdated camera, a full unattended update, and the versions again. The
# camera's state lives in a private file, so every demo starts from the same
# outdated camera.
#   scripts/demo.sh [program]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/release/bin/corva-fwupdate}

state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export CORVA_USB_BACKEND=emulated
export CORVA_EMULATED_CAMERA=${CORVA_EMULATED_CAMERA:-camera-outdated}
export CORVA_EMULATED_STATE="$state/camera.json"
export CORVA_TIME_SCALE=${CORVA_TIME_SCALE:-5}

run() {
  echo "\$ corva-fwupdate $*"
  local status=0
  "$program" "$@" || status=$?
  echo "(exit status $status)"
  echo
}

run --versioninfo
run --silentupdate
run --versioninfo
echo "The log of these runs is in ${CORVA_LOG_DIR:-/tmp/CorvaFWUpdate}/LogFile.log."
