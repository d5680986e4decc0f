#!/usr/bin/env bash
# Installs what the machine needs to build, run and test on Debian 12.
set -euo pipefail
packages=(build-essential cmake pkg-config libsdl2-dev zlib1g-dev console-setup-linux
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool libx11-dev clang
          libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
