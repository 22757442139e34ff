#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Non-interactive and idempotent: does nothing when all packages are present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libargtable2-dev libplist-dev libutfcpp-dev libusb-1.0-0-dev libudev-dev nlohmann-json3-dev
  libcurl4-openssl-dev libssl-dev libpugixml-dev
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-svg-dev libgl-dev
  libsystemd-dev libxcb1-dev libwayland-dev qt6-wayland fonts-ipafont-gothic fonts-dejavu-core fonts-noto-cjk
  # The window on real display servers: Xvfb with a window manager and XTest
  # keys, weston's headless backend (the test keyboard module builds against
  # libweston), the accessibility bus the tests read the window through, and
  # PIL for their screenshots.
  xvfb xauth openbox xdotool x11-utils weston libweston-10-dev
  dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-pil
  umockdev libumockdev-dev
  clang libclang-rt-14-dev
  python3 python3-botocore
  locales
  # The Debian package: manual page, packing, and the checks of the package test
  # (systemd-analyze for the prompt's user unit).
  scdoc dpkg-dev file lintian desktop-file-utils appstream man-db systemd
  # Fleets: the --json document's schema check and the Ansible rollout's test
  # (python3-apt for its dry run of the package install).
  python3-jsonschema ansible-core python3-apt
)
# The machine's own Node.js is used when present; Debian's nodejs conflicts with it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Test-only servers from npm, pinned by their lock files; reinstalled only when
# the lock file changed.
for dir in "$root/tests/analytic/s3"; do
  installed="$dir/node_modules/.package-lock.json"
  if [[ ! -f "$installed" || "$dir/package-lock.json" -nt "$installed" ]]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
