#!/usr/bin/env bash
# Checks a built Debian package: unpacks it into a scratch root and runs the
# installed program there on the emulated camera, then lintian, the desktop
# entry and AppStream validators, the manual page, the bash completion and
# the maintainer scripts.
#   tests/packaging/package-test.sh <package.deb>
set -uo pipefail
deb=$(realpath "${1:?usage: package-test.sh <package.deb>}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
program="$root/usr/bin/corva-fwupdate"

# shellcheck source=../support/checks.sh
source "$(dirname "$0")/../support/checks.sh"

unpack() {
  dpkg -x "$deb" "$root" && dpkg-deb -e "$deb" "$work/control"
}

installed_files() {
  local missing=0 file
  for file in \
    usr/bin/corva-fwupdate \
    usr/bin/corva-fwupdate-prompt \
    usr/lib/systemd/user/corva-fwupdate-prompt.service \
    usr/lib/systemd/user/corva-fwupdate-prompt@.service \
    usr/share/man/man1/corva-fwupdate-prompt.1.gz \
    usr/share/corva-fwupdate/Info.plist \
    usr/share/corva-fwupdate/Resources/VIDEO.bin \
    usr/share/corva-fwupdate/Resources/EEPROM.bin \
    usr/share/corva-fwupdate/Resources/profiles/camera-outdated.json \
    usr/share/corva-fwupdate/Resources/corva-fwupdate-report.schema.json \
    usr/share/corva-fwupdate/Resources/translations/corva_ja.qm \
    usr/lib/udev/rules.d/70-corva-camera.rules \
    usr/share/applications/com.corva.fwupdate.desktop \
    usr/share/metainfo/com.corva.fwupdate.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/com.corva.fwupdate.svg \
    usr/share/man/man1/corva-fwupdate.1.gz \
    usr/share/bash-completion/completions/corva-fwupdate \
    usr/share/doc/corva-fwupdate/copyright \
    usr/share/doc/corva-fwupdate/changelog.gz; do
    [[ -f "$root/$file" ]] || { echo "missing: /$file"; missing=1; }
  done
  return $missing
}

# The libraries come from dpkg-shlibdeps, the SVG plugin from the package's
# own list; a sanitizer runtime would mean the wrong build was packed.
dependencies() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends) || return 1
  echo "$depends"
  [[ $depends == *libusb-1.0-0* && $depends == *libqt6widgets6* && $depends == *libqt6svg6* && \
     $depends != *libasan* ]]
}

# An installed program on its own: no display, no bundle named, the emulated
# camera.
run_program_named() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u CORVA_BUNDLE_DIR \
    CORVA_USB_BACKEND=emulated CORVA_EMULATED_CAMERA=camera-outdated \
    CORVA_EMULATED_STATE="$work/camera.json" CORVA_LOG_DIR="$work/log" CORVA_HISTORY_DIR="$work/history" "$@"
}

run_program() {
  run_program_named "$program" "$@"
}

# The listing needs the installed bundle: the version of Info.plist, the
# profile of the emulated camera and the versions of both images.
version_listing() {
  local output
  output=$(run_program --versioninfo) || { echo "$output"; return 1; }
  echo "$output"
  [[ $output == *"version:1.0.0(1.0.0)"* && $output == *"Device: Corva Camera	Version: 2.5.4660"* && \
     $output == *"Image: VIDEO	Target Version: 2.6.5012"* && $output == *"Image: EEPROM	Target Version: 1.6"* ]]
}

# The --json listing is the document alone, and the installed schema accepts it.
json_listing() {
  run_program --versioninfo --json >"$work/document.json" 2>/dev/null || { cat "$work/document.json"; return 1; }
  python3 -c '
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.validators.validator_for(schema)(schema).validate(json.load(open(sys.argv[2])))
' "$root/usr/share/corva-fwupdate/Resources/corva-fwupdate-report.schema.json" "$work/document.json"
}

usage_text() {
  local output
  output=$(run_program --help) || { echo "$output"; return 1; }
  echo "$output"
  [[ $output == *"corva-fwupdate --silentupdate -f [--force]"* ]]
}

# The units as the user's service manager would load them: their program and
# their manual page are looked for in the scratch root. The plug-in's template
# is verified through the instance the udev rule names for a camera at 1-4.2.
user_unit() {
  mkdir -p "$work/units" "$work/runtime" && chmod 700 "$work/runtime"
  local unit
  for unit in corva-fwupdate-prompt.service corva-fwupdate-prompt@.service; do
    sed "s|^ExecStart=/|ExecStart=$root/|" "$root/usr/lib/systemd/user/$unit" >"$work/units/$unit"
  done
  grep -q "^ExecStart=/usr/bin/corva-fwupdate-prompt$" "$root/usr/lib/systemd/user/corva-fwupdate-prompt.service" &&
    grep -q "^ExecStart=/usr/bin/corva-fwupdate-prompt --camera %i$" \
      "$root/usr/lib/systemd/user/corva-fwupdate-prompt@.service" || return 1
  cp "$work/units/corva-fwupdate-prompt@.service" "$work/units/corva-fwupdate-prompt@1-4.2.service"
  XDG_RUNTIME_DIR="$work/runtime" MANPATH="$root/usr/share/man" systemd-analyze --user verify \
    "$work/units/corva-fwupdate-prompt.service" "$work/units/corva-fwupdate-prompt@1-4.2.service"
}

# The switch of a managed machine: one journal line, no window, no camera read.
prompt_turned_off() {
  local output
  printf 'prompt = off\n' >"$work/prompt.conf"
  output=$(CORVA_PROMPT_CONF="$work/prompt.conf" XDG_STATE_HOME="$work/state" run_program_named \
    "$root/usr/bin/corva-fwupdate-prompt" 2>&1) || { echo "$output"; return 1; }
  echo "$output"
  [[ $output == "The prompt is turned off in $work/prompt.conf." && ! -e "$work/state/corva-fwupdate" ]]
}

run_lintian() {
  lintian --fail-on error,warning --display-info "$deb"
}

manual_page() {
  local page
  for page in corva-fwupdate corva-fwupdate-prompt; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" >"$work/manual" 2>"$work/manual-warnings"
    cat "$work/manual-warnings"
    [[ ! -s "$work/manual-warnings" ]] && grep -q '^EXIT STATUS' "$work/manual" && grep -q '^ENVIRONMENT' "$work/manual" ||
      return 1
  done
}

completion() {
  bash -c '
    source "$1"
    complete -p corva-fwupdate >/dev/null || exit 1
    COMP_WORDS=(corva-fwupdate --v); COMP_CWORD=1; _corva_fwupdate
    [[ "${COMPREPLY[*]}" == "--versioninfo --version" ]] || { echo "--v: ${COMPREPLY[*]}"; exit 1; }
    COMP_WORDS=(corva-fwupdate -f --silentupdate ""); COMP_CWORD=3; _corva_fwupdate
    [[ "${COMPREPLY[*]}" == "--versioninfo --json --camera --all-cameras --stress -s --help -h --history --version" ]] || { echo "after -f: ${COMPREPLY[*]}"; exit 1; }
  ' completion "$root/usr/share/bash-completion/completions/corva-fwupdate"
}

# Both scripts reload the rules and re-trigger the camera when udev runs, and
# still succeed when udevadm fails; they call nothing without udev (a chroot)
# or on an upgrade's postrm.
maintainer_scripts() {
  mkdir -p "$work/bin"
  printf '#!/bin/sh\necho "$*" >>"%s"\nexit 1\n' "$work/udevadm-calls" >"$work/bin/udevadm"
  chmod +x "$work/bin/udevadm"
  local expected="" script
  if [[ -d /run/udev ]]; then
    expected=$'control --reload-rules\ntrigger --subsystem-match=usb --attr-match=idVendor=5c0a'
  fi
  for script in "postinst configure" "postrm remove" "postrm purge" "postrm upgrade"; do
    rm -f "$work/udevadm-calls"
    set -- $script
    PATH="$work/bin:$PATH" sh "$work/control/$1" "$2" || { echo "$script failed"; return 1; }
    local calls=""
    [[ -f "$work/udevadm-calls" ]] && calls=$(<"$work/udevadm-calls")
    local want=$expected
    [[ $2 == upgrade ]] && want=""
    [[ $calls == "$want" ]] || { echo "$script called: ${calls:-nothing}"; return 1; }
  done
}

check "unpacks into a scratch root" unpack
check "installs the programs, bundle, udev rule, user unit, desktop files, manuals, completion and documents" installed_files
check "depends on the libraries found by dpkg-shlibdeps" dependencies
check "the installed program lists the emulated camera's versions from the installed bundle" version_listing
check "the installed program's --json document matches the installed schema" json_listing
check "the installed program prints the usage" usage_text
check "systemd-analyze verifies the prompt's user units" user_unit
check "the installed prompt, turned off, says so and does nothing" prompt_turned_off
check "lintian reports no error or warning" run_lintian
check "desktop-file-validate accepts the desktop entry" \
  desktop-file-validate "$root/usr/share/applications/com.corva.fwupdate.desktop"
check "appstreamcli accepts the metainfo" \
  appstreamcli validate --no-net "$root/usr/share/metainfo/com.corva.fwupdate.metainfo.xml"
check "appstreamcli accepts the installed tree (metainfo, desktop entry, icon)" \
  appstreamcli validate-tree --no-net "$root"
check "man renders the manual pages without warnings" manual_page
check "the bash completion offers the options not given yet" completion
check "the maintainer scripts reload udev only when it runs" maintainer_scripts

checks_summary package
