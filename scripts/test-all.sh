#!/usr/bin/env bash
# Checks the tree (scripts/check-tree.sh: platform code outside os/, the
# client's layering, formatting), then builds every preset once and runs every
# suite once: linux-x64, linux-x86, win-x64 and win-x86 (under Wine), asan,
# tsan and clang (thread-safety analysis as errors).
# Usage: scripts/test-all.sh [preset...]   (ZVK_JOBS=N: parallel jobs, default nproc)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "=== tree checks"
if ! scripts/check-tree.sh; then
  echo "FAILED: tree checks (scripts/check-tree.sh)"
  exit 1
fi

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(linux-x64 linux-x86 win-x64 win-x86 asan tsan clang)
jobs=${ZVK_JOBS:-$(nproc)}
start=$(date +%s)
failed=()
mkdir -p build
for preset in "${presets[@]}"; do
  echo "=== ${preset}: configure and build"
  t0=$(date +%s)
  if ! cmake --preset "$preset" >"build/${preset}.log" 2>&1 ||
     ! cmake --build --preset "$preset" -j "$jobs" >>"build/${preset}.log" 2>&1; then
    tail -50 "build/${preset}.log"
    failed+=("$preset(build)")
    continue
  fi
  echo "=== ${preset}: test"
  if ! ctest --preset "$preset" -j "$jobs"; then
    failed+=("$preset")
  fi
  echo "=== ${preset}: $(( $(date +%s) - t0 )) s"
done
echo "=== all presets: $(( $(date +%s) - start )) s on ${jobs} cores"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all presets passed"
