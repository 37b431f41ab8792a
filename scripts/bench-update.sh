#!/usr/bin/env bash
# Measures zvk-update beside zsync and rdiff on a generated game of 1 GiB
# (bench/update_vs_peers.py says what and how), and the manifest's loading
# (bench/update_manifest_bench.cc).
#
# Usage: scripts/bench-update.sh [--size-mib N] [--threads N]
# Builds the linux-x64 tool and benchmark if needed; the game is made once
# under build/bench/update (about 2 GiB on the disk, both versions) and the
# runs need about 4 GiB more there.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/linux-x64/CMakeCache.txt ] || cmake --preset linux-x64 >/dev/null
cmake --build --preset linux-x64 --target zvk_update update_manifest_bench -j "$(nproc)" >/dev/null
build/linux-x64/bin/update_manifest_bench --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "^BM_|Benchmark"
echo
/usr/bin/python3 bench/update_vs_peers.py --tool build/linux-x64/bin/zvk-update "$@"
