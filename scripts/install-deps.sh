#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, with apt-get, whatever the build and the tests need and the machine lacks.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev googletest libbenchmark-dev
  cups-daemon cups-client libcups2-dev
  qt6-base-dev libx11-dev libxcursor-dev libxfixes-dev libblkid-dev
  xvfb xauth openbox wmctrl xdotool x11-utils x11-xserver-utils xterm imagemagick fonts-dejavu-core
  adwaita-icon-theme fonts-noto-color-emoji
  attr dosfstools e2fsprogs util-linux procps
  clang libclang-rt-14-dev clang-format
  desktop-file-utils man-db groff-base bsdextrautils mandoc binutils
  python3 locales mount dpkg-dev debhelper lintian bash-completion
  prometheus-node-exporter prometheus
  libwayland-dev wayland-protocols plasma-wayland-protocols libxkbcommon-dev qt6-wayland
  sway grim foot weston kwin-wayland dbus-daemon dbus-bin
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  # Only this step needs root: a desktop user is asked for it through sudo, the rest runs as them.
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "installing packages needs root: run this once in a root shell"; exit 1; }
    as_root=(sudo)
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq -o DPkg::Lock::Timeout=300
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "${missing[@]}"
fi
