#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, only when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libvorbisidec-dev libsdl2-dev
  libfreetype-dev fonts-liberation2 libsodium-dev libgsm1-dev libsqlite3-dev
  libcairo2-dev libvorbis-dev libnotify-dev libasio-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  sox xvfb xauth xdotool xfonts-base tinyproxy sound-theme-freedesktop libx11-dev
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
