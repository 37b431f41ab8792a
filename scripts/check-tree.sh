#!/usr/bin/env bash
# Fast checks of the source tree, run by scripts/test-all.sh before any
# preset is built. Each finding is printed as "FILE:LINE: what is wrong";
# the exit status is 1 when there is any.
#
#   platform   no platform #if and no platform header outside os/
#   client     the layering rules of client/: Context::Get, the context's
#              header and the exports only in the export floor, and each
#              folder including only its own floor and the floors below
#   format     every tracked .c/.cc/.h/.hpp file as clang-format-14 formats it
#
# The files checked are the C and C++ sources that git tracks, and new ones
# that it does not ignore.
#
# Usage: scripts/check-tree.sh [platform|client|format ...]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

findings=0
report() {  # report FILE:LINE MESSAGE
  echo "$1: $2"
  findings=$((findings + 1))
}

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check-tree: needs a git checkout (it checks the files git knows)" >&2
  exit 2
fi

# The C and C++ sources of the working tree that git tracks or would track
# (new files not yet added count too), one per line, under the given
# folders (default: all).
sources() {
  local file
  git ls-files --cached --others --exclude-standard -- "${@:-.}" | sort -u |
    grep -E '\.(c|cc|h|cpp|hpp)$' | while IFS= read -r file; do
    [ -f "$file" ] && echo "$file"
  done
  return 0
}

# Prints "FILE:LINE" for every line of the FILEs whose code matches the
# extended regular expression in $PATTERN. Comments are blanked first (// to
# the end of the line, /* ... */ also across lines), so that rules see code
# only.
matching_code_lines() {
  awk '
    FNR == 1 { in_block = 0 }
    {
      line = $0; code = ""
      while (length(line) > 0) {
        if (in_block) {
          end = index(line, "*/")
          if (end == 0) break
          line = substr(line, end + 2); in_block = 0
          continue
        }
        slash = index(line, "//"); block = index(line, "/*")
        if (block > 0 && (slash == 0 || block < slash)) {
          code = code substr(line, 1, block - 1); line = substr(line, block + 2); in_block = 1
        } else {
          code = code (slash > 0 ? substr(line, 1, slash - 1) : line); line = ""
        }
      }
      if (code ~ ENVIRON["PATTERN"]) print FILENAME ":" FNR
    }' "$@"
}

# forbid RULE PATTERN ALLOWED MESSAGE FILE...
# Reports every code line of the FILEs that matches the extended regular
# expression PATTERN, unless the file's path matches ALLOWED (an extended
# regular expression on the whole path; empty allows nothing).
forbid() {
  local rule=$1 pattern=$2 allowed=$3 message=$4
  shift 4
  local checked=() file where
  for file in "$@"; do
    [ -n "$allowed" ] && [[ $file =~ ^($allowed)$ ]] && continue
    checked+=("$file")
  done
  [ ${#checked[@]} -gt 0 ] || return 0
  while read -r where; do
    report "$where" "[$rule] $message"
  done < <(PATTERN=$pattern matching_code_lines "${checked[@]}")
}

# ---------------------------------------------------------------- platform

# Preprocessor conditions on the operating system or the compiler's platform.
# CPU-feature macros (__x86_64__, __i386__, __SSE2__, __AVX2__, ...) are not
# platform macros: CPU-feature code may use them anywhere.
platform_macros='_WIN32|_WIN64|WIN32|_WINDOWS|__WINDOWS__|__linux__|__linux|linux|__gnu_linux__'
platform_macros+='|__unix__|__unix|unix|_MSC_VER|__APPLE__|__MACH__|__MINGW32__|__MINGW64__'
platform_macros+='|__CYGWIN__|__ANDROID__|__FreeBSD__|__OpenBSD__|__NetBSD__|__sun|__GLIBC__'
platform_macros+='|_POSIX_VERSION|_POSIX_C_SOURCE|_GNU_SOURCE'
platform_if="^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)([^A-Za-z0-9_].*)?[^A-Za-z0-9_](${platform_macros})([^A-Za-z0-9_]|$)"

# Headers of an operating system or of Windows' graphics stack. CPU-feature
# headers (<cpuid.h>, <intrin.h>, <immintrin.h>, <emmintrin.h>, ...) are
# not platform headers.
platform_header_names='win[a-z0-9_]*\.h|shellapi\.h|shlobj\.h|shlwapi\.h|objbase\.h|combaseapi\.h'
platform_header_names+='|ole2\.h|oleauto\.h|comdef\.h|tchar\.h|process\.h|io\.h|direct\.h|psapi\.h'
platform_header_names+='|tlhelp32\.h|dbghelp\.h|processthreadsapi\.h|synchapi\.h|handleapi\.h'
platform_header_names+='|dxgi[a-z0-9_]*\.h|d3d[a-z0-9_]*\.h|wrl[a-z0-9_/]*\.h?'
platform_header_names+='|unistd\.h|fcntl\.h|spawn\.h|poll\.h|signal\.h|pthread\.h|sched\.h|dlfcn\.h'
platform_header_names+='|dirent\.h|termios\.h|pwd\.h|grp\.h|netdb\.h|semaphore\.h|syslog\.h'
platform_header_names+='|sys/[^>"]*|netinet/[^>"]*|arpa/[^>"]*|linux/[^>"]*|asm/[^>"]*|mach/[^>"]*'
platform_include="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](${platform_header_names})[>\"]"

# What may hold platform code: the OS layer, and the tests of one OS backend
# (tests/os/posix, tests/os/win32), which play a program of that platform
# with its own calls and are built with that backend only.
platform_code='os/.*|tests/os/posix/.*|tests/os/win32/.*'

# The public headers choose their export macros by platform.
public_headers='client/zvk_platform\.h|solstice/solstice_native\.h|capture_probe/capture_probe\.h'

# The C++ layer is header-only and ships to games without the OS layer: its
# one file of system calls (opening a file to scan, freeing the scan's
# digest texts) speaks to each platform itself.
layer_platform='include/zvk/solstice/native_file\.hpp'

# Programs whose whole purpose is one platform's API, built for it only:
# a C host that loads SolsticeNative.dll through the Windows loader and frees
# its texts with CoTaskMemFree, as the real host process does.
platform_programs='tests/solstice/dll_host\.c'

# Files that may still hold platform code while their owners move it onto
# the OS layer: none now. Add an entry (an extended regular expression on
# the path) only with a comment saying why, and remove it when the file is
# clean.
temporarily_allowed=''

# In a public header a platform #if is allowed only where it chooses the
# export macros: the block it opens defines them with __declspec.
check_export_macro_blocks() {
  local file
  for file in "$@"; do
    PATTERN=$platform_if awk -v file="$file" '
      { lines[NR] = $0 }
      END {
        for (i = 1; i <= NR; i++) {
          if (lines[i] !~ ENVIRON["PATTERN"]) continue
          ok = 0
          for (j = i + 1; j <= NR && j <= i + 8; j++) {
            if (lines[j] ~ /__declspec\(dll(ex|im)port\)/) { ok = 1; break }
          }
          if (!ok) print file ":" i
        }
      }' "$file"
  done
}

check_platform() {
  local files=()
  mapfile -t files < <(sources)
  forbid platform "$platform_if" \
    "$platform_code|$public_headers|$layer_platform|$platform_programs|$temporarily_allowed" \
    "platform #if outside os/: put the platform's part behind an OS-layer function" "${files[@]}"
  forbid platform "$platform_include" \
    "$platform_code|$layer_platform|$platform_programs|$temporarily_allowed" \
    "platform header outside os/: use the OS layer's neutral header instead" "${files[@]}"
  local where
  while read -r where; do
    report "$where" "[platform] platform #if in a public header that does not choose the export macros"
  done < <(check_export_macro_blocks client/zvk_platform.h solstice/solstice_native.h \
    capture_probe/capture_probe.h)
}

# ---------------------------------------------------------------- client

# The client library's floors (exports above the root, the root above the
# engine). Checked once the export floor exists as client/exports/. One
# forbid line per rule; add rules here.
check_client() {
  [ -d client/exports ] || return 0
  local files=()
  mapfile -t files < <(sources client)
  # Only the export floor (client/exports/: the export files and their kit)
  # reaches the context through Context::Get; context.cc defines it.
  forbid client 'Context::Get[[:space:]]*\(' \
    'client/exports/.*|client/context/context\.cc' \
    "calls Context::Get below the export floor: pass what it needs in" "${files[@]}"
  # Nothing below the root includes it.
  forbid client '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(client/)?(context/)?context\.h"' \
    'client/exports/.*|client/context/context\.cc' \
    "includes client/context/context.h below the root" "${files[@]}"
  # extern "C" functions live in the export floor only.
  forbid client '^[[:space:]]*extern[[:space:]]+"C"[[:space:]]+ZVK_EXPORT' \
    'client/exports/.*|client/zvk_platform\.h' \
    "defines an export outside client/exports/" "${files[@]}"
  check_client_floors "${files[@]}"
}

# The folders of client/ from the ground up (client/README.md): a file
# includes the public header, its own folder and the folders below it only.
client_floors=(base results requests transport context exports)

client_floor_of() {  # client_floor_of FOLDER -> index, or nothing
  local i
  for i in "${!client_floors[@]}"; do
    [ "${client_floors[$i]}" = "$1" ] && echo "$i" && return 0
  done
  return 0
}

check_client_floors() {
  local file folder own included target where line
  for file in "$@"; do
    [[ $file =~ ^client/([a-z_]+)/ ]] || continue
    folder=${BASH_REMATCH[1]}
    own=$(client_floor_of "$folder")
    if [ -z "$own" ]; then
      report "$file:1" "[client] folder client/$folder/ is not a floor: add it to client_floors"
      continue
    fi
    while IFS=: read -r line included; do
      target=$(client_floor_of "$included")
      if [ -z "$target" ]; then
        report "$file:$line" "[client] includes client/$included/, which is not a floor"
      elif [ "$target" -gt "$own" ]; then
        report "$file:$line" "[client] includes client/$included/ from client/$folder/: a floor may include only its own folder and the floors below"
      fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"client/[a-z_]+/' "$file" |
             sed -E 's#^([0-9]+):.*"client/([a-z_]+)/.*#\1:\2#')
  done
}

# ---------------------------------------------------------------- format

check_format() {
  local formatter=clang-format-14
  if ! command -v "$formatter" >/dev/null; then
    report "$formatter" "[format] not installed (scripts/install-deps.sh installs it)"
    return 0
  fi
  local file first
  # One process per file, eight at a time; each prints the first drifting
  # line of its file.
  while IFS= read -r first; do
    file=${first%%:*}
    report "$first" "[format] differs from .clang-format: run $formatter -i $file"
  done < <(sources | grep -E '\.(c|cc|h|hpp)$' | xargs -r -P 8 -n 1 sh -c '
      "$0" --dry-run -Werror --style=file "$1" 2>&1 |
        sed -n "s/^\([^:]*:[0-9]*\):[0-9]*: error: .*clang-format-violations.*/\1/p" | head -n 1
    ' "$formatter" | sort)
}

checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(platform client format)
for check in "${checks[@]}"; do
  case $check in
    platform | client | format) "check_$check" ;;
    *) echo "unknown check: $check" >&2; exit 2 ;;
  esac
done
if [ $findings -gt 0 ]; then
  echo "check-tree: $findings finding(s)" >&2
  exit 1
fi
echo "check-tree: ${checks[*]}: clean"
