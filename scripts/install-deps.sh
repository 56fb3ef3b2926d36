#!/usr/bin/env bash
# Installs everything the station, its tests and its demo need on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libqcustomplot-dev libqcustomplot2.1-qt6
  libssl-dev libcurl4-openssl-dev libhidapi-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libmodbus-dev
  socat mbpoll python3 python3-pymodbus python3-serial python3-serial-asyncio python3-aiosmtpd python3-cryptography python3-numpy
  xvfb xauth x11-utils openbox libxcb1-dev
  poppler-utils chromium file openssl
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
