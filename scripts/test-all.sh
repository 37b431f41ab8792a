#!/usr/bin/env bash
# Checks the tree (scripts/check-tree.sh: platform code outside os/, the
# client's layering, formatting), then builds every preset once and runs every
# suite once: linux-x64, linux-x86, win-x64 and win-x86 (under Wine), asan,
# tsan and clang (thread-safety analysis as errors); then the fuzz step
# (scripts/run-fuzzers.sh, ZVK_FUZZ_SECONDS per harness).
# Usage: scripts/test-all.sh [preset...|fuzz]   (ZVK_JOBS=N: parallel jobs, default nproc)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "=== tree checks"
if ! scripts/check-tree.sh; then
  echo "FAILED: tree checks (scripts/check-tree.sh)"
  exit 1
fi

# "fuzz" is not a preset of the loop below but the step after it
# (scripts/run-fuzzers.sh); it runs when named or when no list is given.
presets=()
run_fuzz=1
if [ $# -gt 0 ]; then
  run_fuzz=0
  for name in "$@"; do
    if [ "$name" = fuzz ]; then run_fuzz=1; else presets+=("$name"); fi
  done
else
  presets=(linux-x64 linux-x86 win-x64 win-x86 asan tsan clang)
fi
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
if [ $run_fuzz -eq 1 ]; then
  echo "=== fuzz: build and run the harnesses"
  t0=$(date +%s)
  if ! ZVK_JOBS=$jobs scripts/run-fuzzers.sh; then
    failed+=("fuzz")
  fi
  echo "=== fuzz: $(( $(date +%s) - t0 )) s"
fi
echo "=== all presets: $(( $(date +%s) - start )) s on ${jobs} cores"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all presets passed"
