#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test every
# preset. Needs root; otherwise prints the commands to run and stops.
set -euo pipefail

packages=(cmake g++ g++-multilib mingw-w64 wine64 wine32:i386 libssl-dev libssl-dev:i386
          libgtest-dev googletest libbenchmark-dev xvfb rdiff python3 perl make dpkg-dev
          clang-14 clang-format-14 libcli11-dev nlohmann-json3-dev libfuzzer-14-dev libclang-rt-14-dev
          mono-mcs mono-runtime libmono-system-core4.0-cil libmono-posix4.0-cil
          nunit-console libnunit-cil-dev llvm-14)
# valgrind's memcheck runs the end-to-end tests once more (tests/memcheck).
packages+=(valgrind)
# The locale sources from which the Windows presets compile ru_RU and ja_JP,
# so that Wine runs the pipe-name tests under code pages 1251 and 932.
packages+=(locales)
# zvk-update fetches through libcurl; its tests serve updates from a real
# nginx on 127.0.0.1; its benchmark compares it with zsync (and rdiff).
packages+=(libcurl4-openssl-dev nginx-light zsync)

# The Windows builds compile libcrypto from Debian's OpenSSL source package
# (scripts/build-openssl-mingw.sh), which needs a source entry for the release
# suite beside the existing binary one.
deb_src=/etc/apt/sources.list.d/zvk-deb-src.sources
need_src=0
[ -f "$deb_src" ] || need_src=1

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

if [ ${#missing[@]} -eq 0 ] && [ $need_i386 -eq 0 ] && [ $need_src -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root:" >&2
  [ $need_i386 -eq 1 ] && echo "  dpkg --add-architecture i386" >&2
  [ $need_src -eq 1 ] && echo "  add a deb-src entry for the release suite as $deb_src" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
[ $need_i386 -eq 1 ] && dpkg --add-architecture i386
if [ $need_src -eq 1 ]; then
  # Same archive, keyring and components as the binary entry of the release
  # suite (the first suite of the first stanza), with source types only.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    awk 'BEGIN { RS = ""; FS = "\n" } NR == 1 {
           for (i = 1; i <= NF; i++) {
             if ($i ~ /^Types:/) print "Types: deb-src";
             else if ($i ~ /^Suites:/) { split($i, s, /[ \t]+/); print "Suites: " s[2] }
             else if ($i !~ /^#/) print $i
           } }' /etc/apt/sources.list.d/debian.sources >"$deb_src"
  else
    awk '$1 == "deb" { $1 = "deb-src"; print; exit }' /etc/apt/sources.list \
      >"${deb_src%.sources}.list"
    touch "$deb_src"
  fi
fi
apt-get update -q
[ ${#missing[@]} -eq 0 ] || apt-get install -y -q "${missing[@]}"
