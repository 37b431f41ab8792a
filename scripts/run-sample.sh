#!/usr/bin/env bash
# The main job: builds what is missing (linux-x64) and runs the sample game
# under the development host, which prints every request and answer.
# Usage: scripts/run-sample.sh [zvk_host options...] [-- sample game options...]
#   scripts/run-sample.sh
#   scripts/run-sample.sh --scenario examples/scenarios/cancelled-login-failed-purchase.json
set -euo pipefail
cd "$(dirname "$0")/.."

# The host reads its options with CLI11 and scenarios with nlohmann-json.
if [ ! -d /usr/include/CLI ] || [ ! -d /usr/include/nlohmann ]; then
  scripts/install-deps.sh
fi
mkdir -p build
log=build/run-sample.log
if ! { [ -f build/linux-x64/CMakeCache.txt ] || cmake --preset linux-x64; } >"$log" 2>&1 ||
   ! cmake --build --preset linux-x64 -j "$(nproc)" --target zvk_host sample_game >>"$log" 2>&1; then
  tail -30 "$log" >&2
  echo "run-sample.sh: the build failed; the whole log is in $log" >&2
  exit 1
fi

host_options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  host_options+=("$1")
  shift
done
[ $# -gt 0 ] && shift
exec build/linux-x64/bin/zvk_host "${host_options[@]}" build/linux-x64/bin/sample_game "$@"
