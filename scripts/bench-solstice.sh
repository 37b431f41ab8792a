#!/usr/bin/env bash
# Measures SolsticeNative's file chunk scan beside rdiff in one run and
# prints each figure with its ratios.
#
# Usage: scripts/bench-solstice.sh
# Builds the linux-x64 benchmark and chunk-scan if needed, runs the Google
# Benchmark program (its files are made once under build/bench/files; it
# also measures the every-chunk scan beside the rolling one), then times on
# the same files:
#   - `rdiff delta` with signatures of the same basis file at the same block
#     sizes (-H md4 -R rollsum): no match, all match, 20 insertions;
#   - `rdiff delta` 1 to 15 at once, beside the concurrent scans;
#   - `rdiff delta` with signatures of 4 thousand to 10 million random
#     blocks, beside the scans against tables of as many entries;
#   - chunk-scan on a folder of 64 files of 64 MiB with a pool of threads,
#     twice (the second run usually finds the files in the page cache).
# Every Google Benchmark case runs three times (ZVK_BENCH_REPETITIONS); the
# script prints the best run of each, and of the wall-clock concurrent runs
# the middle one.
# Each single-scan case is also printed as scanned from memory (the same
# reads of n bytes as copies), which shows the scan's cost without the
# system calls.
# Single scans and table sizes compare processor time on both sides, so the
# ratios hold on a loaded machine; concurrent runs compare wall-clock time.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/bench
files=$out/files
mkdir -p "$files"
[ -f build/linux-x64/CMakeCache.txt ] || cmake --preset linux-x64 >/dev/null
cmake --build --preset linux-x64 --target solstice_scan_bench chunk_scan -j "$(nproc)" >/dev/null

echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores" >"$out/load.txt"
# Each benchmark runs ZVK_BENCH_REPETITIONS times (3 unless set) and the
# best processor-time run counts: on a shared machine the slower runs
# measure the neighbours, not the scan.
ZVK_BENCH_DIR=$files build/linux-x64/bin/solstice_scan_bench \
  --benchmark_repetitions="${ZVK_BENCH_REPETITIONS:-3}" \
  --benchmark_out="$out/solstice.json" --benchmark_out_format=json >/dev/null

# The processor time (user and system) a command takes: the scan's figures
# are Google Benchmark's processor time of the scanning thread, so on a busy
# machine neither side is charged for the time it waited for a core.
cpu_seconds() {
  local TIMEFORMAT='%U %S' times
  times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  echo "$times" | awk '{ printf "%.6f", $1 + $2 }'
}

: >"$out/rdiff.txt"
for n in 2048 65536 1048576; do
  rm -f "$out/basis.$n.sig"
  rdiff -b "$n" -H md4 -R rollsum signature "$files/basis.bin" "$out/basis.$n.sig"
  for target in other basis inserted; do
    s=$(cpu_seconds rdiff delta "$out/basis.$n.sig" "$files/$target.bin" "$out/$target.$n.delta")
    echo "single $target $n $(stat -c %s "$files/$target.bin") $s" >>"$out/rdiff.txt"
    rm -f "$out/$target.$n.delta"
  done
done

# Concurrent deltas of different files against one signature.
for k in 1 2 4 8 15; do
  start=$(date +%s.%N)
  for ((i = 0; i < k; i++)); do
    rdiff delta "$out/basis.65536.sig" "$files/concurrent-$i.bin" "$out/concurrent-$i.delta" &
  done
  wait
  end=$(date +%s.%N)
  rm -f "$out"/concurrent-*.delta
  echo "concurrent $k $((k * $(stat -c %s "$files/concurrent-0.bin"))) $start $end" |
    awk '{ printf "%s %s 65536 %s %.6f\n", $1, $2, $3, $5 - $4 }' >>"$out/rdiff.txt"
done

# Signatures of random blocks in rdiff's format: magic (MD4), block length,
# strong sum length, then a 4-byte weak sum and the strong sum per block.
for entries in 4096 100000 1600000 10000000; do
  sig=$out/random.$entries.sig
  [ -f "$sig" ] || /usr/bin/python3 - "$sig" "$entries" <<'PY'
import os, struct, sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(struct.pack(">III", 0x72730136, 65536, 8))
    left = count
    while left:
        step = min(left, 1 << 20)
        f.write(os.urandom(12 * step))
        left -= step
PY
  s=$(cpu_seconds rdiff delta "$sig" "$files/table-size.bin" "$out/table-size.delta")
  rm -f "$out/table-size.delta"
  echo "tablesize $entries 65536 $(stat -c %s "$files/table-size.bin") $s" >>"$out/rdiff.txt"
done

# The folder tool: 64 files of 64 MiB that share nothing with the table.
folder=$files/folder
if [ "$(find "$folder" -type f 2>/dev/null | wc -l)" -ne 64 ]; then
  rm -rf "$folder"
  mkdir -p "$folder"
  for ((i = 0; i < 64; i++)); do
    # openssl ends on the broken pipe once head has its bytes.
    { openssl enc -aes-128-ctr -nosalt -pass "pass:folder$i" -pbkdf2 </dev/zero 2>/dev/null ||
        true; } | head -c $((64 << 20)) >"$folder/file-$i.bin"
  done
fi
# Twice: the first run may read the files from the disk, the second finds
# them in the page cache unless the machine dropped them.
: >"$out/folder.txt"
for run in first second; do
  echo "$run run:" >>"$out/folder.txt"
  build/linux-x64/bin/chunk-scan -b 64k "$files/basis.bin" "$folder" 2>/dev/null |
    tail -7 >>"$out/folder.txt"
done
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out/load.txt"

/usr/bin/python3 - "$out/solstice.json" "$out/rdiff.txt" "$out/folder.txt" "$out/load.txt" <<'PY'
import json
import sys

runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred") or b.get("run_type") == "aggregate":
        continue
    name = b["name"].split("/min_time")[0].split("/iterations")[0].split("/real_time")[0]
    runs.setdefault(name, []).append(b)

def pick(name, group):
    # Processor-time figures: the best repetition (the highest speed, or
    # the shortest time). The concurrent runs are wall-clock time, which
    # also takes in the page cache's moods: their middle repetition.
    if "bytes_per_second" in group[0]:
        group = sorted(group, key=lambda b: b["bytes_per_second"])
        return group[len(group) // 2] if name.startswith("BM_Concurrent") else group[-1]
    return min(group, key=lambda b: b["real_time"])

results = {name: pick(name, group) for name, group in runs.items()}
rdiff = {}
for line in open(sys.argv[2]):
    kind, what, n, size, seconds = line.split()
    rdiff[(kind, what, int(n))] = int(size) / float(seconds) / 1e6

def speed(name):
    b = results.get(name)
    return b["bytes_per_second"] / 1e6 if b else float("nan")

paths = ["portable", "sse2", "avx2"]
print("Scan speed, MB/s of processor time, best of the repetitions, 256 MiB files")
print("(ratio to rdiff delta on the same file and block size; all-match also as a share of")
print("SHA-256 alone; -mem: the file held in memory, no system calls)")
print(f"{'block':>8} {'case':<10} {'path':<9} {'MB/s':>8} {'x rdiff':>8} {'of SHA':>7}")
for n in (2048, 65536, 1048576):
    sha = speed(f"BM_Sha256/{n}")
    for case, target, bench in (("miss", "other", "BM_RollingNoMatch/n:{n}/path:{p}"),
                                ("all-match", "basis", "BM_AllChunks/n:{n}/aligned:0/path:{p}"),
                                ("aligned", "basis", "BM_AllChunks/n:{n}/aligned:1/path:{p}"),
                                ("edited", "inserted", "BM_Insertions/n:{n}/path:{p}")):
        peer = rdiff[("single", target, n)]
        for p, name in enumerate(paths):
            v = speed(bench.format(n=n, p=p))
            share = f"{v / sha:7.0%}" if case in ("all-match", "aligned") else ""
            print(f"{n:>8} {case:<10} {name:<9} {v:8.1f} {v / peer:8.2f} {share:>7}")
        # The same scan with the file in memory: its own cost, without the
        # read system calls.
        for p, name in enumerate(paths):
            v = speed(bench.format(n=n, p=p).replace("/", "InMemory/", 1))
            share = f"{v / sha:7.0%}" if case in ("all-match", "aligned") else ""
            print(f"{n:>8} {case:<10} {name[:4] + '-mem':<9} {v:8.1f} {v / peer:8.2f} {share:>7}")
        print(f"{n:>8} {case:<10} {'rdiff':<9} {peer:8.1f}")
    print(f"{n:>8} {'SHA-256':<10} {'':<9} {sha:8.1f}")
    for p in range(3):
        ins = results.get(f"BM_Insertions/n:{n}/path:{p}")
        if ins:
            print(f"{n:>8} edited: chunks found/expected ({paths[p]}) "
                  f"{int(ins['matches'])}/{int(ins['expected'])}")
    for p in range(3):
        ins = results.get(f"BM_InsertionsInMemory/n:{n}/path:{p}")
        if ins:
            print(f"{n:>8} edited in memory: chunks found/expected ({paths[p]}) "
                  f"{int(ins['matches'])}/{int(ins['expected'])}")
print()
print("Every-chunk scan (every entry at every offset, 1 MiB reads): miss path beside the rolling")
print("scan's on the same file (time ratio; at most 1.2 is the goal), and the basis file against")
print("its own table (a hit every n bytes)")
print(f"{'block':>8} {'path':<9} {'miss MB/s':>10} {'x rolling':>10} {'-mem MB/s':>10} {'x rolling':>10} "
      f"{'all MB/s':>9}")
for n in (2048, 65536, 1048576):
    for p, name in enumerate(paths):
        every = speed(f"BM_EveryChunkNoMatch/n:{n}/path:{p}")
        rolling = speed(f"BM_RollingNoMatch/n:{n}/path:{p}")
        every_mem = speed(f"BM_EveryChunkNoMatchInMemory/n:{n}/path:{p}")
        rolling_mem = speed(f"BM_RollingNoMatchInMemory/n:{n}/path:{p}")
        full = speed(f"BM_EveryChunkAllChunks/n:{n}/path:{p}")
        print(f"{n:>8} {name:<9} {every:10.1f} {rolling / every:10.2f} {every_mem:10.1f} "
              f"{rolling_mem / every_mem:10.2f} {full:9.1f}")
print()
print(f"rolling update of A and B alone, one byte at a time: "
      f"{speed('BM_RollingUpdate/2048'):.1f} MB/s")

print()
print("Concurrent scans of different 256 MiB files, one table of 100,000 entries, 64 KiB,")
print("aggregate MB/s, the middle repetition (rdiff: as many rdiff delta processes at once, miss case)")
print(f"{'scans':>6} {'miss':>9} {'x one':>6} {'all-match':>10} {'x one':>6} {'rdiff':>9}")
best = max(p for p in range(3) if f"BM_Concurrent/scans:1/allmatch:0/path:{p}" in results)
one = [speed(f"BM_Concurrent/scans:1/allmatch:{m}/path:{best}") for m in (0, 1)]
for k in (1, 2, 4, 8, 15):
    miss = speed(f"BM_Concurrent/scans:{k}/allmatch:0/path:{best}")
    full = speed(f"BM_Concurrent/scans:{k}/allmatch:1/path:{best}")
    print(f"{k:>6} {miss:9.1f} {miss / one[0]:6.2f} {full:10.1f} {full / one[1]:6.2f} "
          f"{rdiff[('concurrent', str(k), 65536)]:9.1f}")

print()
print("Table size: rolling miss scan of 64 MiB at 64 KiB (rdiff: signature of as many random blocks)")
print(f"{'entries':>9} {'MB/s':>8} {'rdiff':>8} {'x rdiff':>8} {'bytes/entry':>12}")
for entries in (4096, 100000, 1600000, 10000000):
    b = results.get(f"BM_TableSize/entries:{entries}/path:{best}")
    v = speed(f"BM_TableSize/entries:{entries}/path:{best}")
    peer = rdiff[("tablesize", str(entries), 65536)]
    per = b["bytes_per_entry"] if b else float("nan")
    print(f"{entries:>9} {v:8.1f} {peer:8.1f} {v / peer:8.2f} {per:12.1f}")

print()
load = results["BM_LoadTable/1600000"]
print(f"Loading 1,600,000 records: {load['real_time']:.0f} {load['time_unit']} "
      f"({load['bytes_per_entry']:.1f} bytes per entry)")
add = results["BM_AddOne/1000000"]
print(f"Adding one record to a table of a million: {add['real_time']:.2f} {add['time_unit']} per call")
same = results["BM_SameKey"]
print(f"256 KiB scan with 10,000 entries under the key of every window: "
      f"{same['real_time']:.1f} {same['time_unit']}")
print()
print("chunk-scan on a folder of 64 files of 64 MiB (no chunk of the table in them):")
print(open(sys.argv[3]).read().rstrip())
print()
print(open(sys.argv[4]).read().rstrip())
PY
