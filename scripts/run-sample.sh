#!/usr/bin/env bash
# The main job: builds what is missing (linux-x64) and starts the platform
# host with the sample game, which initialises and prints its result.
# Usage: scripts/run-sample.sh [app-id]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/linux-x64/CMakeCache.txt ]; then
  cmake --preset linux-x64 >/dev/null
fi
cmake --build --preset linux-x64 -j "$(nproc)" --target zvk_host sample_game >/dev/null
exec build/linux-x64/bin/zvk_host build/linux-x64/bin/sample_game "${1:-1234}"
