#!/usr/bin/env bash
# Measures SolsticeNative's file chunk scan beside rdiff on the same 256 MiB
# files and prints each figure with its ratios.
#
# Usage: scripts/bench-solstice.sh
# Builds the linux-x64 benchmark if needed, runs it (the files are made
# once under build/bench/files), then times `rdiff delta` with signatures of
# the same basis file at the same block sizes (-H md4 -R rollsum).
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/bench
files=$out/files
mkdir -p "$files"
[ -f build/linux-x64/CMakeCache.txt ] || cmake --preset linux-x64 >/dev/null
cmake --build --preset linux-x64 --target solstice_scan_bench -j "$(nproc)" >/dev/null

ZVK_BENCH_DIR=$files build/linux-x64/bin/solstice_scan_bench \
  --benchmark_out="$out/solstice.json" --benchmark_out_format=json >/dev/null

: >"$out/rdiff.txt"
for n in 2048 65536 1048576; do
  rm -f "$out/basis.$n.sig" "$out"/*."$n".delta
  rdiff -b "$n" -H md4 -R rollsum signature "$files/basis.bin" "$out/basis.$n.sig"
  for target in other inserted; do
    start=$(date +%s.%N)
    rdiff delta "$out/basis.$n.sig" "$files/$target.bin" "$out/$target.$n.delta"
    end=$(date +%s.%N)
    echo "$target $n $(stat -c %s "$files/$target.bin") $start $end" >>"$out/rdiff.txt"
  done
done

/usr/bin/python3 - "$out/solstice.json" "$out/rdiff.txt" <<'PY'
import json
import sys

results = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    results[b["name"].split("/min_time")[0]] = b
rdiff = {}
for line in open(sys.argv[2]):
    target, n, size, start, end = line.split()
    rdiff[(target, int(n))] = int(size) / (float(end) - float(start)) / 1e6

def speed(name):
    return results[name]["bytes_per_second"] / 1e6

print(f"{'block':>8}  {'figure':<34} {'MB/s':>8}  ratio")
for n in (2048, 65536, 1048576):
    sha = speed(f"BM_Sha256/{n}")
    rows = [
        ("rdiff delta, no match", rdiff[("other", n)], ""),
        ("scan, no match (rolling)", speed(f"BM_RollingNoMatch/{n}"),
         f"{speed(f'BM_RollingNoMatch/{n}') / rdiff[('other', n)]:.2f}x rdiff"),
        ("OpenSSL SHA-256", sha, ""),
        ("scan, all table chunks, rolling", speed(f"BM_AllChunks/n:{n}/aligned:0"),
         f"{speed(f'BM_AllChunks/n:{n}/aligned:0') / sha:.0%} of SHA-256"),
        ("scan, all table chunks, aligned", speed(f"BM_AllChunks/n:{n}/aligned:1"),
         f"{speed(f'BM_AllChunks/n:{n}/aligned:1') / sha:.0%} of SHA-256"),
        ("rdiff delta, 20 insertions", rdiff[("inserted", n)], ""),
        ("scan, 20 insertions (rolling)", speed(f"BM_Insertions/{n}"),
         f"{speed(f'BM_Insertions/{n}') / rdiff[('inserted', n)]:.2f}x rdiff"),
    ]
    for label, value, ratio in rows:
        print(f"{n:>8}  {label:<34} {value:8.1f}  {ratio}")
    ins = results[f"BM_Insertions/{n}"]
    print(f"{n:>8}  {'insertions: chunks found/expected':<34} {int(ins['matches']):>8}/{int(ins['expected'])}")
print(f"{'':>8}  {'rolling update of A and B alone':<34} {speed('BM_RollingUpdate/2048'):8.1f}")
PY
