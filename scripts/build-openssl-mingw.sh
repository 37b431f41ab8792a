#!/usr/bin/env bash
# Builds a static libcrypto for a Windows target from Debian's OpenSSL source
# package. Debian ships no mingw-w64 build of OpenSSL; SolsticeNative links
# libcrypto statically so that its DLL needs nothing beside it.
#
# Usage: scripts/build-openssl-mingw.sh <x64|x86> <cache dir>
# Leaves <cache dir>/install/include and <cache dir>/install/lib/libcrypto.a.
# A cache dir that already holds them is left alone, so a second configure
# does not rebuild. Needs the deb-src entry that scripts/install-deps.sh adds;
# runs as any user.
set -euo pipefail

arch=${1:?usage: $0 <x64|x86> <cache dir>}
cache=${2:?usage: $0 <x64|x86> <cache dir>}
case "$arch" in
  x64) target=mingw64; triple=x86_64-w64-mingw32 ;;
  x86) target=mingw; triple=i686-w64-mingw32 ;;
  *) echo "unknown architecture: $arch" >&2; exit 2 ;;
esac

install="$cache/install"
if [ -f "$install/lib/libcrypto.a" ] && [ -f "$install/include/openssl/sha.h" ]; then
  exit 0
fi

mkdir -p "$cache/download"
cache=$(cd "$cache" && pwd)
install="$cache/install"
cd "$cache/download"
if ! ls openssl_*.orig.tar.gz >/dev/null 2>&1; then
  # Only the upstream tarball is used; the Debian patches are for Debian's
  # own shared build.
  if ! apt-get source --download-only openssl; then
    echo "apt-get source failed: is the deb-src entry of scripts/install-deps.sh there?" >&2
    exit 1
  fi
fi
tarball=$(ls openssl_*.orig.tar.gz | sort -V | tail -1)

rm -rf "$cache/src" "$install"
mkdir -p "$cache/src"
tar -xzf "$tarball" -C "$cache/src" --strip-components=1
cd "$cache/src"
# The kit uses SHA-256 alone: the algorithms and formats that nothing of it
# calls are left out, which takes a fifth off the build.
./Configure "$target" --cross-compile-prefix="$triple-" \
  no-shared no-tests no-engine no-module \
  no-aria no-bf no-blake2 no-camellia no-cast no-chacha no-cmp no-cms no-comp no-ct no-des \
  no-dgram no-dsa no-ec2m no-gost no-idea no-md4 no-mdc2 no-ocb no-ocsp no-poly1305 no-rc2 \
  no-rc4 no-rmd160 no-scrypt no-seed no-siphash no-siv no-sm2 no-sm3 no-sm4 no-srp no-ts \
  no-whirlpool >"$cache/configure.log" 2>&1 ||
  { tail -30 "$cache/configure.log" >&2; exit 1; }
jobs=$(nproc)
{ make -j"$jobs" build_generated && make -j"$jobs" libcrypto.a; } >"$cache/make.log" 2>&1 ||
  { tail -30 "$cache/make.log" >&2; exit 1; }

# Install last, so an interrupted build leaves no half-filled cache behind.
mkdir -p "$install/lib.tmp"
cp -r include "$install/include.tmp"
cp libcrypto.a "$install/lib.tmp/"
mv "$install/include.tmp" "$install/include"
mv "$install/lib.tmp" "$install/lib"
rm -rf "$cache/src"
