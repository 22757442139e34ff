#!/usr/bin/env bash
# Runs the Ansible rollout of contrib/ansible against this machine (local
# connection) on emulated cameras, one per inventory host, each with its own
# camera state and log folder from the inventory's environment variables:
# the switches it writes (plug-in prompt, debug-log upload), an update of
# two outdated cameras, the same again (nothing to update), a batch whose
# first camera fails, which stops the rollout, a rehearsal (--check), a
# listing that writes nothing, and a run stopped at its time limit.
#   tests/ansible/playbook-test.sh <package.deb | program>
# A package is unpacked into a scratch root and its program is used there.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
target=$(realpath "${1:?usage: playbook-test.sh <package.deb | program>}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ $target == *.deb ]]; then
  dpkg -x "$target" "$work/root" || exit 1
  program="$work/root/usr/bin/corva-fwupdate"
else
  program=$target
fi
results="$work/results"
output="$work/output"

# A second camera with a serial number of its own.
sed 's/"CV0000000001"/"CV0000000002"/' \
  "$(dirname "$program")/../share/corva-fwupdate/Resources/profiles/camera-outdated.json" >"$work/camera-b.json"

# shellcheck source=../support/checks.sh
source "$(dirname "$0")/../support/checks.sh"

# host <name> <profile> <folder>: an inventory host whose program runs on an
# emulated camera with its state, logs and locks in the folder.
host() {
  mkdir -p "$3/runtime"
  cat <<EOF
    $1:
      corva_fwupdate_environment:
        CORVA_USB_BACKEND: emulated
        CORVA_EMULATED_CAMERA: $2
        CORVA_EMULATED_STATE: $3/camera.json
        CORVA_TIME_SCALE: "50"
        CORVA_LOG_DIR: $3/log
        CORVA_HISTORY_DIR: $3/history
        XDG_STATE_HOME: $3/state
        XDG_RUNTIME_DIR: $3/runtime
        CORVA_POWER_SUPPLY_DIR: $3/no-power-supplies
EOF
}

# inventory <file> <profile of camera-a> <profile of camera-b> <round>
inventory() {
  {
    echo "corva_cameras:"
    echo "  hosts:"
    host camera-a "$2" "$work/$4/a"
    host camera-b "$3" "$work/$4/b"
    cat <<EOF
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    corva_fwupdate_become: false
    corva_fwupdate_install: false
    corva_fwupdate_program: $program
    corva_fwupdate_results_dir: $results
    corva_fwupdate_prompt_conf: $work/etc/prompt.conf
    corva_fwupdate_upload_conf: $work/etc/upload.conf
EOF
  } >"$1"
}

# playbook <inventory> <extra arguments...>: its output in $output, its
# status returned.
playbook() {
  local inventory=$1
  shift
  rm -rf "$results"
  # Ansible's own files in the scratch folder, not in the user's home.
  env -u CORVA_BUNDLE_DIR ANSIBLE_CONFIG="$root/contrib/ansible/ansible.cfg" ANSIBLE_NOCOLOR=1 \
    ANSIBLE_HOME="$work/ansible" ANSIBLE_REMOTE_TMP="$work/ansible/tmp" \
    ansible-playbook -i "$inventory" "$root/contrib/ansible/corva-fwupdate.yml" "$@" >"$output" 2>&1
}

# summary_is <expected text>: the summary on the control node, and in the
# playbook's output.
summary_is() {
  local summary
  summary=$(<"$results/summary.txt") || return 1
  diff <(echo "$1") <(echo "$summary") || return 1
  local line
  while IFS= read -r line; do
    grep -qF -- "$line" "$output" || { echo "not in the output: $line"; cat "$output"; return 1; }
  done <<<"$1"
}

recap_is() {
  grep -E "^$1 +: ok=[0-9]+ +changed=$2 +unreachable=0 +failed=$3 " "$output" || { cat "$output"; return 1; }
}

# The document recorded for the host validates against the shipped schema.
document_of() {
  python3 -c '
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
document = json.load(open(sys.argv[2]))
jsonschema.validators.validator_for(schema)(schema).validate(document)
assert document["outcome"]["exitStatus"] == int(sys.argv[3]), document["outcome"]
' "$(dirname "$program")/../share/corva-fwupdate/Resources/corva-fwupdate-report.schema.json" \
    "$results/$1.json" "$2"
}

# The fetched log is this run's alone: one banner, and the line that ends it.
log_of() {
  local log="$results/$1.log"
  [[ $(grep -c '^>>>> Corva Firmware Update Tool' "$log") == 1 ]] && grep -qF -- "$2" "$log" || { cat "$log"; return 1; }
}

inventory "$work/first.yml" camera-outdated "$work/camera-b.json" first
# The role turns the plug-in prompt off; the installed prompt reads it so.
# (A listing writes nothing, so hosts without a camera have them written.)
inventory "$work/switches.yml" no-camera no-camera switches
prompt_off() {
  playbook "$work/switches.yml" || { cat "$output"; return 1; }
  grep -qx 'prompt = off' "$work/etc/prompt.conf" || { cat "$work/etc/prompt.conf"; return 1; }
  local said
  said=$(CORVA_PROMPT_CONF="$work/etc/prompt.conf" XDG_STATE_HOME="$work/prompt-state" \
    "$(dirname "$program")/corva-fwupdate-prompt" 2>&1) || { echo "$said"; return 1; }
  [[ $said == "The prompt is turned off in $work/etc/prompt.conf." ]] || { echo "$said"; return 1; }
}
check "the role turns the plug-in prompt off" prompt_off
upload_off() {
  grep -qx 'upload = never' "$work/etc/upload.conf" || { cat "$work/etc/upload.conf"; return 1; }
}
check "the role turns the window's debug-log upload off" upload_off

check "the first rollout updates both cameras" playbook "$work/first.yml"
check "its summary shows each camera's versions before and after" summary_is "$(cat <<'EOF'
HOST      CAMERA        VIDEO                 EEPROM      OUTCOME
camera-a  CV0000000001  2.5.4660 -> 2.6.5012  1.5 -> 1.6  updated
camera-b  CV0000000002  2.5.4660 -> 2.6.5012  1.5 -> 1.6  updated
EOF
)"
check "each updated host counts as changed" recap_is camera-a 1 0
check "the recorded document matches the schema" document_of camera-b 0
check "the fetched log is the run's" log_of camera-a "Update successful."

check "the second rollout has nothing to update and succeeds" playbook "$work/first.yml"
check "its summary says so" summary_is "$(cat <<'EOF'
HOST      CAMERA        VIDEO                 EEPROM      OUTCOME
camera-a  CV0000000001  2.6.5012 -> 2.6.5012  1.6 -> 1.6  nothing to update
camera-b  CV0000000002  2.6.5012 -> 2.6.5012  1.6 -> 1.6  nothing to update
EOF
)"
check "no host counts as changed" recap_is camera-b 0 0
check "the log of the second run is fetched alone" log_of camera-b "Warning: usb-1-2: No enabled tasks. Nothing to do."

inventory "$work/failing.yml" finalize-failed camera-outdated failing
failing_rollout() {
  playbook "$work/failing.yml" -e corva_fwupdate_serial=1 -e corva_fwupdate_max_fail_percentage=0
  [[ $? == 2 ]] || { cat "$output"; return 1; }
}
check "a failing camera fails the rollout" failing_rollout
failure_reported() {
  sed -n '/^fatal: \[camera-a\]: FAILED!/,/^$/p' "$output" | tr -s ' \n' ' ' | grep -F "$1" || { cat "$output"; return 1; }
}
check "the failing host is reported with the camera's error" \
  failure_reported "corva-fwupdate ended with 1: The camera could not finish installing the firmware. Keep it connected and try again. (error 127)"
check "the rollout stops before the next batch" summary_is "$(cat <<'EOF'
HOST      CAMERA        VIDEO          EEPROM    OUTCOME
camera-a  CV0000000001  2.5.4660 -> -  1.5 -> -  failed (127: The camera could not finish installing the firmware. Keep it connected and try again.)
camera-b  -             -              -         not run
EOF
)"
check "the failing host's counts" recap_is camera-a 0 1
check "the camera of the next batch is untouched" test ! -e "$work/failing/b/camera.json" -a ! -e "$work/failing/b/log"
check "the failed run's document and log are fetched" \
  bash -c "$(declare -f document_of log_of); program='$program' results='$results'; document_of camera-a 1 && log_of camera-a 'Update failed.'"

inventory "$work/no-camera.yml" camera-current no-camera no-camera
check "a host without a camera succeeds" playbook "$work/no-camera.yml"
check "its summary says it has no camera" summary_is "$(cat <<'EOF'
HOST      CAMERA        VIDEO                 EEPROM      OUTCOME
camera-a  CV0000000001  2.6.5012 -> 2.6.5012  1.6 -> 1.6  nothing to update
camera-b  none          - -> -                - -> -      no camera
EOF
)"
check "the host without a camera does not count as failed" recap_is camera-b 0 0
check "its document says no camera" document_of camera-b 2
failure_reported_for() {
  sed -n "/^fatal: \[$1\]: FAILED!/,/^\$/p" "$output" | tr -s ' \n' ' ' | grep -F "$2" || { cat "$output"; return 1; }
}
required_camera() {
  playbook "$work/no-camera.yml" -e corva_fwupdate_require_camera=true
  [[ $? == 2 ]] || { cat "$output"; return 1; }
  recap_is camera-b 0 1 && recap_is camera-a 0 0 && failure_reported_for camera-b "found no camera on this host"
}
check "a host without a camera fails when a camera is required" required_camera

inventory "$work/two.yml" two-cameras-first-current two-cameras two
check "a host's every camera is updated" playbook "$work/two.yml"
check "the summary has a row for each camera" summary_is "$(cat <<'EOF'
HOST      CAMERA        VIDEO                 EEPROM      OUTCOME
camera-a  CV0000000001  2.6.5012 -> 2.6.5012  1.6 -> 1.6  nothing to update
camera-a  CV0000000002  2.5.4660 -> 2.6.5012  1.5 -> 1.6  updated
camera-b  CV0000000001  2.5.4660 -> 2.6.5012  1.5 -> 1.6  updated
camera-b  CV0000000002  2.5.4660 -> 2.6.5012  1.5 -> 1.6  updated
EOF
)"
check "the document of a host with two cameras matches the schema" document_of camera-a 0
one_camera_only() {
  playbook "$work/two.yml" -e corva_fwupdate_all_cameras=false
  [[ $? == 2 ]] || { cat "$output"; return 1; }
  failure_reported_for camera-a "(error 131)"
}
check "without every camera, a host with two is refused" one_camera_only

# A rehearsal (--check) lists the cameras and counts as changed exactly the
# host whose camera would be updated; no camera is written.
inventory "$work/rehearsal.yml" camera-outdated camera-current rehearsal
rehearsal() {
  playbook "$work/rehearsal.yml" --check || { cat "$output"; return 1; }
  recap_is camera-a 1 0 && recap_is camera-b 0 0 &&
    test ! -e "$work/rehearsal/a/camera.json" -a ! -e "$work/rehearsal/b/camera.json" &&
    grep -q "^camera-a .* would be updated$" "$results/summary.txt" &&
    grep -q "^camera-b .* up to date$" "$results/summary.txt" || { cat "$results/summary.txt"; return 1; }
}
check "a rehearsal counts as changed only the host whose camera would be updated" rehearsal

# Only listing, on a host without the role's files: nothing is written there.
list_only() {
  playbook "$work/rehearsal.yml" -e corva_fwupdate_list_only=true \
    -e "corva_fwupdate_prompt_conf=$work/fresh/etc/prompt.conf" -e "corva_fwupdate_upload_conf=$work/fresh/etc/upload.conf" ||
    { cat "$output"; return 1; }
  recap_is camera-a 0 0 && recap_is camera-b 0 0 && test ! -e "$work/fresh" &&
    grep -qF "nothing is installed or written on this host" "$output" || { cat "$output"; return 1; }
}
check "only listing changes nothing on the host and says so" list_only

# A run that outlasts corva_fwupdate_timeout (an update at the camera's real
# pace, given 3 s) is stopped, and its host fails with the reason.
inventory "$work/slow.yml" camera-outdated camera-outdated slow
sed -i 's/CORVA_TIME_SCALE: "50"/CORVA_TIME_SCALE: "1"/' "$work/slow.yml"
timed_out() {
  playbook "$work/slow.yml" -e corva_fwupdate_serial=1 -e corva_fwupdate_timeout=3
  [[ $? == 2 ]] || { cat "$output"; return 1; }
  failure_reported "corva-fwupdate did not end within corva_fwupdate_timeout (3 s) and was stopped" &&
    recap_is camera-a 0 1
}
check "a host whose run outlasts its time limit is stopped and fails" timed_out

# The install from the control node's package, under --check: copied to the
# host and judged by apt, and the system left as it was.
if [[ $target == *.deb ]]; then
  dry_install() {
    local before after
    before=$(dpkg-query -W -f='${Status} ${Version}' corva-fwupdate 2>&1)
    playbook "$work/first.yml" --check -e corva_fwupdate_install=true -e "corva_fwupdate_deb=$target" || \
      { cat "$output"; return 1; }
    grep -A1 '^TASK \[corva_fwupdate : Install the package\]' "$output" | grep -qE '^(ok|changed): \[camera-a\]' || \
      { cat "$output"; return 1; }
    after=$(dpkg-query -W -f='${Status} ${Version}' corva-fwupdate 2>&1)
    [[ $before == "$after" ]] || { echo "before: $before, after: $after"; return 1; }
  }
  check "the package install passes a dry run and changes nothing" dry_install
fi

checks_summary ansible
