#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test every
# preset. Needs root; otherwise prints the commands to run and stops.
set -euo pipefail

packages=(cmake g++ g++-multilib mingw-w64 wine64 wine32:i386 libssl-dev libssl-dev:i386
          libgtest-dev googletest libbenchmark-dev xvfb rdiff python3)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

if [ ${#missing[@]} -eq 0 ] && [ $need_i386 -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root:" >&2
  [ $need_i386 -eq 1 ] && echo "  dpkg --add-architecture i386" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
[ $need_i386 -eq 1 ] && dpkg --add-architecture i386
apt-get update -q
apt-get install -y -q "${missing[@]}"
