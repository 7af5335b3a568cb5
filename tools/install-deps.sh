#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again.
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config ninja-build
  sqlite3 nlohmann-json3-dev libbrotli-dev brotli libsodium-dev
  libcurl4-openssl-dev libwebkit2gtk-4.1-dev libgtk-3-dev libegl-dev libx11-dev libxdamage-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth webkit2gtk-driver dbus dbus-x11 openssl imagemagick python3
  desktop-file-utils appstream dpkg-dev lintian x11-utils
  at-spi2-core python3-pyatspi orca

)
missing=()
command -v node >/dev/null || pkgs+=(nodejs)
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
