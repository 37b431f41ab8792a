#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer harness of fuzz/ for a
# bounded time over its seed corpus (fuzz/corpus/<harness>/; new inputs that
# the run finds go to build/fuzz/corpus/<harness>/, not into the tree).
# A finding fails the script; its input is left in fuzz/findings/<harness>/
# (git-ignored). Prints the executions of each harness.
#
# Usage: scripts/run-fuzzers.sh [harness...]   (default: every harness built)
#   ZVK_FUZZ_SECONDS=N   seconds per harness (default 30)
#   ZVK_JOBS=N           parallel build jobs, and harnesses run at once (default nproc)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${ZVK_FUZZ_SECONDS:-30}
jobs=${ZVK_JOBS:-$(nproc)}
# Every harness in fuzz/CMakeLists.txt; one that the build left out is
# named, not skipped in silence.
all=(fuzz_answer_records fuzz_answer_assembly fuzz_command_line fuzz_decimal_text
     fuzz_chunk_scan fuzz_request_documents fuzz_scenario_reader fuzz_table_file
     fuzz_update_manifest)
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=("${all[@]}")

mkdir -p build
if ! cmake --preset fuzz >build/fuzz.log 2>&1 ||
   ! cmake --build --preset fuzz -j "$jobs" >>build/fuzz.log 2>&1; then
  tail -50 build/fuzz.log
  echo "FAILED: fuzz preset (build)"
  exit 1
fi

# Runs one harness for its time; its result goes to build/fuzz/<harness>.status
# (the exit status) and .log (libFuzzer's output).
run_harness() {
  local harness=$1 name=${1#fuzz_}
  local binary=build/fuzz/bin/$harness seeds=fuzz/corpus/$name work=build/fuzz/corpus/$name
  local findings=fuzz/findings/$name log=build/fuzz/$harness.log status=0
  mkdir -p "$work" "$findings"
  local flags=()
  # The chunk table only grows, so nearly every input ends with more memory
  # held than it began with, and libFuzzer would run a full leak scan after
  # each one; this harness does not look for leaks after each input.
  [ "$harness" = fuzz_chunk_scan ] && flags+=(-detect_leaks=0)
  "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
    -rss_limit_mb=4096 "${flags[@]}" "$work" "$seeds" >"$log" 2>&1 || status=$?
  echo "$status" >"build/fuzz/$harness.status"
}

# The harnesses run side by side, as many at a time as there are jobs: each
# is one process on one core for its time.
missing=()
runnable=()
for harness in "${harnesses[@]}"; do
  if [ -x "build/fuzz/bin/$harness" ]; then runnable+=("$harness"); else missing+=("$harness"); fi
done
for harness in "${runnable[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "=== $harness: ${seconds} s over $(ls "fuzz/corpus/${harness#fuzz_}" | wc -l) seeds"
  run_harness "$harness" &
done
wait

failed=()
summary=()
for harness in "${runnable[@]}"; do
  name=${harness#fuzz_}
  log=build/fuzz/$harness.log
  status=$(cat "build/fuzz/$harness.status" 2>/dev/null || echo 1)
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  summary+=("$harness: ${executions:-?} executions, corpus $(ls "fuzz/corpus/$name" | wc -l) seeds + $(ls "build/fuzz/corpus/$name" | wc -l) found")
  if [ "$status" -ne 0 ]; then
    grep -E 'fuzz check failed|ERROR|SUMMARY|Test unit written' "$log" | head -20 || true
    echo "FINDING: $harness (log: $log; input in fuzz/findings/$name/)"
    failed+=("$harness")
  fi
done

echo "=== fuzz executions (${seconds} s each)"
printf '  %s\n' "${summary[@]}"
if [ ${#missing[@]} -gt 0 ]; then
  echo "NOT BUILT (see the warnings in build/fuzz.log): ${missing[*]}"
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: fuzz findings in ${failed[*]}"
  exit 1
fi
echo "all fuzz harnesses passed"
