#!/usr/bin/env bash
# Makes the kit's archives, one per target, from Release builds:
#
#   build/dist/ZVKPlatform-<version>-<target>.zip|.tar.gz          the kit
#   build/dist/ZVKPlatform-<version>-<target>-symbols.zip|.tar.gz  its debug information
#   build/dist/SHA256SUMS                                           of the archives
#
#   build/dist/ZVKPlatform.<version>.nupkg                          the NuGet package
#                                                                   (with all four targets)
#
# .zip for the Windows targets, .tar.gz for Linux. Each kit archive holds the
# installed tree (include/, lib/, bin/, lib/cmake/ZVKPlatform/, the C#
# assemblies, the kit's README.md, CHANGELOG.md, LICENSE, docs/protocol.md,
# examples/) with every binary stripped and given a debug link, licenses/
# with the notices of what the Windows binaries link statically (OpenSSL's
# libcrypto, the mingw-w64 runtime), and SHA256SUMS of its files. The
# symbols archive holds the debug files under the same names plus ".debug";
# unpacked over the kit, they lie beside the binaries, where debuggers look
# for them. Each 64-bit archive is then unpacked into a fresh folder, where
# its quick start is built and run as its README says
# (tests/package/archive_example_test.cmake; win-x64 under Wine). The NuGet
# package is made when all four targets are packaged in one run.
#
# The archives are reproducible: two runs from the same commit give the same
# bytes (fixed time stamps, sorted entries, no build paths).
#
# Usage: scripts/package.sh [--check] [target...]
#   target: linux-x64, linux-x86, win-x64, win-x86 (default: all four)
#   --check: then makes every archive a second time, from the same build
#            trees with every binary linked (and every C# assembly
#            compiled) again, and fails unless both runs gave
#            byte-identical archives.
# Build trees: build/release/<target>. The Windows trees take the libcrypto
# that build/<target> has already built, when it has.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

check=0
targets=()
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    linux-x64 | linux-x86 | win-x64 | win-x86) targets+=("$arg") ;;
    *) echo "usage: $0 [--check] [linux-x64|linux-x86|win-x64|win-x86...]" >&2; exit 2 ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(linux-x64 linux-x86 win-x64 win-x86)

jobs=$(nproc)
# Every time stamp in the archives, and SOURCE_DATE_EPOCH for the tools that
# honour it: the commit's time, unless SOURCE_DATE_EPOCH is set already.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
export SOURCE_DATE_EPOCH=$epoch
export LC_ALL=C TZ=UTC
python=$(command -v /usr/bin/python3 || command -v python3)

# Release, with debug information to split off; compiled paths relative to
# the checkout, so that where it lies leaves no trace.
release_flags="-O2 -g -DNDEBUG -ffile-prefix-map=${root}/=./"

# build <target>: configures and builds build/release/<target>.
build() {
  local target=$1 tree=build/release/$1
  # Linked with the installed run path from the start: a build-tree run path
  # would name the tree and, through the build id, change the binaries.
  local args=(-DCMAKE_BUILD_TYPE=Release -DZVK_BUILD_TESTS=OFF -DZVK_BUILD_BENCHMARKS=OFF
              "-DCMAKE_C_FLAGS_RELEASE=${release_flags}" "-DCMAKE_CXX_FLAGS_RELEASE=${release_flags}"
              -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON)
  case "$target" in
    win-*)
      # No link time stamp in the PE headers.
      args+=(-DCMAKE_SHARED_LINKER_FLAGS_RELEASE=-Wl,--no-insert-timestamp
             -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-Wl,--no-insert-timestamp)
      if [ ! -f "$tree/openssl-mingw/install/lib/libcrypto.a" ] &&
         [ -f "build/$target/openssl-mingw/install/lib/libcrypto.a" ]; then
        mkdir -p "$tree"
        cp -a "build/$target/openssl-mingw" "$tree/"
      fi
      ;;
  esac
  mkdir -p "$tree"
  cmake --preset "$target" -B "$tree" "${args[@]}" >"$tree.log" 2>&1 &&
    cmake --build "$tree" -j "$jobs" >>"$tree.log" 2>&1 ||
    { tail -40 "$tree.log"; echo "package: building $target failed (log: $tree.log)" >&2; return 1; }
}

# binutils <target>: sets objdump, objcopy and strip for the target's binaries.
binutils() {
  local prefix=""
  case "$1" in
    win-x64) prefix=x86_64-w64-mingw32- ;;
    win-x86) prefix=i686-w64-mingw32- ;;
  esac
  objdump=${prefix}objdump objcopy=${prefix}objcopy strip=${prefix}strip
}

# has_debug_info <file>: whether a binary of the target carries DWARF.
has_debug_info() {
  local sections
  sections=$("$objdump" -h "$1" 2>/dev/null) || return 1
  [[ $sections == *" .debug_info "* ]]
}

# openssl_licence <build tree> <file>: OpenSSL's licence, from the source
# that the Windows build compiled libcrypto from.
openssl_licence() {
  local tree=$1 out=$2 tarball
  tarball=$(ls "$tree"/openssl-mingw/download/openssl_*.orig.tar.gz 2>/dev/null | sort -V | tail -1)
  if [ -n "$tarball" ] && tar -xzf "$tarball" --wildcards -O '*/LICENSE.txt' >"$out" 2>/dev/null; then
    return 0
  fi
  # The same licence, as Debian's OpenSSL package states it.
  cp /usr/share/doc/libssl3/copyright "$out"
}

# package <target> <dist dir>: installs, strips and archives one target.
package() {
  local target=$1 dist=$2 tree=build/release/$1
  local stage=build/release/stage/$1
  rm -rf "$stage"
  mkdir -p "$stage"
  cmake --install "$tree" --prefix "$stage/kit" >"$stage/install.log"
  local version
  version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' \
    "$stage/kit/lib/cmake/ZVKPlatform/ZVKPlatformConfigVersion.cmake")
  [ -n "$version" ] || { echo "package: no version in the installed package" >&2; return 1; }
  local base=ZVKPlatform-$version-$target
  local kit=$stage/$base symbols=$stage/symbols/$base
  mv "$stage/kit" "$kit"
  mkdir -p "$symbols"

  # Every binary that carries debug information: debug file out, stripped,
  # debug link in.
  binutils "$target"
  local file relative
  while IFS= read -r file; do
    has_debug_info "$file" || continue
    relative=${file#"$kit"/}
    mkdir -p "$symbols/$(dirname "$relative")"
    "$objcopy" --only-keep-debug "$file" "$symbols/$relative.debug"
    chmod 644 "$symbols/$relative.debug"
    "$strip" --strip-all "$file"
    # The link names the debug file by its base name, with its checksum.
    "$objcopy" --add-gnu-debuglink="$symbols/$relative.debug" "$file"
  done < <(find "$kit/bin" "$kit/lib" -maxdepth 1 -type f | sort)
  while IFS= read -r file; do
    if has_debug_info "$file"; then
      echo "package: $file still carries debug information" >&2
      return 1
    fi
  done < <(find "$kit" -type f)

  # The C# assemblies in every kit, beside the native libraries.
  local managed=lib
  case "$target" in win-*) managed=bin ;; esac
  for file in ZVK.Platform.dll ZVK.Platform.xml ZVK.Solstice.dll ZVK.Solstice.xml \
              ZVK.CaptureProbe.dll ZVK.CaptureProbe.xml; do
    [ -f "$kit/$managed/$file" ] || { echo "package: no $managed/$file in the kit" >&2; return 1; }
  done
  case "$target" in
    win-*)
      mkdir -p "$kit/licenses"
      openssl_licence "$tree" "$kit/licenses/OpenSSL-LICENSE.txt"
      # The mingw-w64 runtime (start-up code, winpthreads) linked into every
      # DLL and tool, as Debian's package of it states its licences.
      local runtime=mingw-w64-x86-64-dev
      [ "$target" = win-x86 ] && runtime=mingw-w64-i686-dev
      cp "/usr/share/doc/$runtime/copyright" "$kit/licenses/mingw-w64-runtime.txt"
      ;;
  esac
  (cd "$kit" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | sort |
    xargs -d '\n' sha256sum >SHA256SUMS)

  # No path of this machine's checkout in anything shipped.
  if grep -rlF "$root/" "$kit" "$symbols"; then
    echo "package: the files above name the checkout ($root)" >&2
    return 1
  fi

  local ext=tar.gz
  case "$target" in win-*) ext=zip ;; esac
  mkdir -p "$dist"
  "$python" scripts/reproducible_archive.py --epoch "$epoch" --root "$kit" --out "$dist/$base.$ext"
  "$python" scripts/reproducible_archive.py --epoch "$epoch" --root "$symbols" \
    --out "$dist/$base-symbols.$ext"
  echo "package: $dist/$base.$ext"
}

# try_archive <target> <dist dir>: unpacks the target's archive into a fresh
# folder and builds and runs its quick start there, from the archive alone.
try_archive() {
  local target=$1 dist=$2 version
  version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' \
    "build/release/$target/generated/ZVKPlatformConfigVersion.cmake" 2>/dev/null)
  local base=ZVKPlatform-$version-$target args=() emulator=()
  local unpacked
  unpacked=$(mktemp -d -t zvk-archive.XXXXXX)
  case "$target" in
    linux-x64)
      tar -xzf "$dist/$base.tar.gz" -C "$unpacked"
      args=(-DSYSTEM_NAME=Linux -DC_COMPILER=gcc -DCXX_COMPILER=g++)
      if command -v dotnet >/dev/null; then args+=("-DDOTNET=$(command -v dotnet)"); fi
      ;;
    win-x64)
      "$python" -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
        "$dist/$base.zip" "$unpacked"
      local prefix=$root/build/release/wineprefix
      WINEPREFIX=$prefix WINEDEBUG=-all cmake -DPREFIX="$prefix" -P tests/make_wine_prefix.cmake
      emulator=(env "WINEPREFIX=$prefix" WINEDEBUG=-all)
      args=(-DSYSTEM_NAME=Windows -DC_COMPILER=x86_64-w64-mingw32-gcc-posix
            -DCXX_COMPILER=x86_64-w64-mingw32-g++-posix -DOBJDUMP=x86_64-w64-mingw32-objdump
            -DEMULATOR=wine)
      ;;
    *) rm -rf "$unpacked"; return 0 ;;
  esac
  if ! "${emulator[@]}" cmake -DKIT="$unpacked/$base" "${args[@]}" \
       -P tests/package/archive_example_test.cmake; then
    echo "package: the quick start failed in the unpacked $base" >&2
    return 1
  fi
  rm -rf "$unpacked"
}

# nuget <dist dir>: the NuGet package, from the Release trees' C# assemblies
# and the stripped native libraries of all four kits.
nuget() {
  local dist=$1 native=() target dir
  for target in linux-x64 linux-x86 win-x64 win-x86; do
    dir=$(ls -d build/release/stage/"$target"/ZVKPlatform-*-"$target" 2>/dev/null | head -1)
    case "$target" in win-*) dir=$dir/bin ;; *) dir=$dir/lib ;; esac
    native+=("$target=$root/$dir")
  done
  local IFS=';'
  cmake -DDOTNET="$(command -v dotnet)" -DSOURCE_DIR="$root" \
    -DASSEMBLIES="$root/build/release/linux-x64/dotnet" "-DNATIVE=${native[*]}" \
    -DWORK="$root/build/release/nuget" -DFEED="$root/$dist" -P cmake/ZvkNugetPackage.cmake
}

sums() {
  (cd "$1" && sha256sum ZVKPlatform-*.zip ZVKPlatform-*.tar.gz ZVKPlatform.*.nupkg 2>/dev/null \
     >SHA256SUMS || true)
}

start=$(date +%s)
for target in "${targets[@]}"; do
  echo "=== ${target}: Release build"
  build "$target"
  package "$target" build/dist
  try_archive "$target" build/dist
done
if [ ${#targets[@]} -eq 4 ]; then
  echo "=== the NuGet package"
  nuget build/dist
fi
sums build/dist

if [ $check -eq 1 ]; then
  rm -rf build/dist-check
  for target in "${targets[@]}"; do
    echo "=== ${target}: again, linked again, to compare"
    rm -rf "build/release/$target/bin" "build/release/$target/lib" "build/release/$target/dotnet"
    build "$target"
    package "$target" build/dist-check
  done
  differ=0
  for archive in build/dist-check/ZVKPlatform-*; do
    if ! cmp "$archive" "build/dist/$(basename "$archive")"; then
      differ=1
    fi
  done
  if [ $differ -eq 1 ]; then
    echo "package: the two runs gave different archives" >&2
    exit 1
  fi
  echo "package: both runs gave identical archives"
fi
echo "=== packaged ${targets[*]} in $(( $(date +%s) - start )) s"
ls -l build/dist
