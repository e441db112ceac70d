#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need, but
# only when one is missing: a second run costs a dpkg query and nothing more.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  fonts-liberation fonts-urw-base35 fonts-dejavu-core fonts-wqy-microhei fontconfig libfontconfig-dev
  libicu-dev
  xvfb xauth x11-utils dbus-daemon dbus-session-bus-common dbus-x11 at-spi2-core
  libbenchmark-dev
  clang libclang-rt-14-dev
  desktop-file-utils appstream dpkg-dev file time
  acl attr xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
