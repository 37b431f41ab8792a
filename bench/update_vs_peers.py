#!/usr/bin/env python3
"""The update of a generated game by zvk-update beside what a launcher would
use instead, in one run, against one real nginx on 127.0.0.1.

Usage: bench/update_vs_peers.py --tool build/linux-x64/bin/zvk-update [--size-mib 1024]
       [--threads N] [--dir build/bench/update]
(scripts/bench-update.sh builds the tool and runs this.)

The game: about --size-mib MiB of incompressible files in five folders, the
sizes spread from a few KiB to tens of MiB, an empty and a tiny file. The new
version changes 10 % of its bytes: files with inserts, deletions and
overwrites, files removed, a file renamed, all-new files, and files made of
pieces of other old files of their folder. Both versions are made once (the
same bytes every time) and kept in DIR.

Measured, each from a fresh copy of the old version:
  zvk-update   apply in place (the normal update) and to a new folder, and
               plan alone (its scan speed over the old folder); the manifest
               is made once beforehand, on the server's side
  zsync        one zsync per new file with its control file (zsyncmake -Z,
               gzip files not treated apart, -b 65536), the
               old file of the same path and the other old files of its
               folder as seed files (at most four); zsyncmake beforehand
  rdiff        per pair of files of the same path: signature of the old
               file, delta against the new one (the server's part), the
               delta fetched, patch; new files fetched whole
Figures: bytes fetched (the body bytes that nginx sent, control files and
deltas included), processor time of the whole update (user + system of
every process of the client and of the deltas, not nginx's), wall time with
the work on --threads cores, and for zvk-update the plan's scan speed.
The peers' files run --threads at once; zvk-update uses --threads threads.
Each update runs --repetitions times (3 unless set), each time from a fresh
copy, in rounds of one run of each tool (so that a change of the machine's
load falls on all alike); the figures are the best run's processor and wall
time (on a shared machine the slower runs measure the neighbours).
"""
import argparse
import concurrent.futures
import json
import os
import random
import resource
import shutil
import subprocess
import sys
import time

FOLDERS = ["data", "maps", "audio", "bin", "video"]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def generate(root, total):
    """Writes root/v1 and root/v2; returns what the new version changed."""
    rnd = random.Random(20261225)
    files = []
    left, i = total, 0
    while left > 0:
        size = max(1, min(left, int(rnd.lognormvariate(14.3, 1.4))))
        files.append((f"{rnd.choice(FOLDERS)}/asset{i:03d}.pak", size))
        left -= size
        i += 1
    files += [("bin/empty.cfg", 0), ("bin/tiny.cfg", 100)]
    v1 = {}
    for path, size in files:
        v1[path] = random.Random(path).randbytes(size)
        write(os.path.join(root, "v1", path), v1[path])

    # 10 % of the new version's bytes new: a little more than 10 % of the
    # old one's, since the new version is larger.
    budget = total * 23 // 200
    fresh = random.Random(7)
    new_bytes = 0
    v2 = dict(v1)
    order = sorted(v1)
    rnd.shuffle(order)
    big = [p for p in order if len(v1[p]) > (1 << 20)]
    # Removed and renamed files.
    for path in big[:3]:
        del v2[path]
    renamed = big[3]
    v2[renamed.replace("asset", "renamed")] = v2.pop(renamed)
    # Edited files: inserts, deletions and overwrites, 45 % of the budget.
    edited = 0
    for path in big[4:]:
        if new_bytes >= 0.45 * budget:
            break
        data = bytearray(v2[path])
        for _ in range(rnd.randint(1, 4)):
            kind = rnd.choice(["insert", "delete", "overwrite"])
            length = rnd.randint(1, min(len(data) // 4, 1 << 20))
            at = rnd.randrange(0, len(data) - length)
            if kind == "insert":
                data[at:at] = fresh.randbytes(length)
                new_bytes += length
            elif kind == "delete":
                del data[at:at + length]
            else:
                data[at:at + length] = fresh.randbytes(length)
                new_bytes += length
        v2[path] = bytes(data)
        edited += 1
    # All-new files, 45 %.
    k = 0
    target = budget * 9 // 10
    while new_bytes < target:
        size = min(target - new_bytes, rnd.randint(1 << 20, 24 << 20))
        v2[f"{FOLDERS[k % 5]}/new{k:02d}.pak"] = fresh.randbytes(size)
        new_bytes += size
        k += 1
    # Files made of pieces of old files of their folder, and a little new.
    for c in range(3):
        folder = FOLDERS[c]
        sources = [p for p in order if p.startswith(folder + "/") and len(v1[p]) > (4 << 20)]
        parts = []
        for source in sources[:3]:
            length = rnd.randint(1 << 20, 4 << 20)
            at = rnd.randrange(1, len(v1[source]) - length)
            parts.append(v1[source][at:at + length])
            extra = fresh.randbytes(rnd.randint(1000, 100000))
            parts.append(extra)
            new_bytes += len(extra)
        v2[f"{folder}/combined{c}.pak"] = b"".join(parts)
    for path, data in v2.items():
        write(os.path.join(root, "v2", path), data)
    info = {"files_v1": len(v1), "files_v2": len(v2), "bytes_v1": sum(map(len, v1.values())),
            "bytes_v2": sum(map(len, v2.values())), "new_bytes": new_bytes,
            "edited_files": edited, "removed_files": 3, "renamed_files": 1, "new_files": k,
            "combined_files": 3}
    with open(os.path.join(root, "game.json"), "w") as f:
        json.dump(info, f, indent=2)
    return info


def listing(folder):
    out = []
    for base, _, names in os.walk(folder):
        for name in names:
            out.append(os.path.relpath(os.path.join(base, name), folder))
    return sorted(out)


def cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


class Nginx:
    def __init__(self, root, work):
        self.work = work
        os.makedirs(os.path.join(work, "tmp"), exist_ok=True)
        self.log = os.path.join(work, "access.log")
        for attempt in range(20):
            self.port = random.randint(20000, 60000)
            conf = os.path.join(work, "nginx.conf")
            with open(conf, "w") as f:
                f.write(f"""master_process off;
worker_processes 1;
error_log {work}/error.log;
pid {work}/nginx.pid;
events {{ worker_connections 256; }}
http {{
  log_format sent '$body_bytes_sent';
  access_log {self.log} sent;
  client_body_temp_path {work}/tmp; proxy_temp_path {work}/tmp; fastcgi_temp_path {work}/tmp;
  uwsgi_temp_path {work}/tmp; scgi_temp_path {work}/tmp;
  server {{ listen 127.0.0.1:{self.port}; root {root}; }}
}}
""")
            self.process = subprocess.Popen(
                ["/usr/sbin/nginx", "-p", work, "-c", conf, "-g", "daemon off;"])
            time.sleep(0.3)
            if self.process.poll() is None:
                return
        raise SystemExit("nginx did not start")

    def url(self, path=""):
        return f"http://127.0.0.1:{self.port}/{path}"

    def sent(self):
        # The log is written as requests end; each line is one body's bytes.
        if not os.path.exists(self.log):
            return 0
        with open(self.log) as f:
            return sum(int(line) for line in f if line.strip())

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Run:
    """Processor time, wall time and bytes served over a block."""

    def __init__(self, server):
        self.server = server

    def __enter__(self):
        self.cpu, self.wall, self.bytes = cpu(), time.monotonic(), self.server.sent()
        return self

    def __exit__(self, *args):
        time.sleep(0.2)  # the last access log lines
        self.cpu = cpu() - self.cpu
        self.wall = time.monotonic() - self.wall - 0.2
        self.bytes = self.server.sent() - self.bytes


def fresh_copy(root, name):
    target = os.path.join(root, "runs", name)
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(os.path.join(root, "v1"), target)
    return target


def check(folder, root, what):
    result = subprocess.run(["diff", "-rq", folder, os.path.join(root, "v2")],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{what} did not make the new version:\n{result.stdout[:2000]}")


def run_pool(jobs, threads):
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        for result in pool.map(lambda job: subprocess.run(job, capture_output=True), jobs):
            if result.returncode != 0:
                raise SystemExit(f"{result.args[:3]} failed: {result.stderr.decode()[:500]}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--dir", default="build/bench/update")
    parser.add_argument("--repetitions", type=int, default=3)
    args = parser.parse_args()
    root = os.path.abspath(args.dir)
    tool = os.path.abspath(args.tool)
    threads = args.threads
    game = os.path.join(root, "game.json")
    info = json.load(open(game)) if os.path.exists(game) else None
    if info is None or info["bytes_v1"] < args.size_mib << 20:
        shutil.rmtree(root, ignore_errors=True)
        info = generate(root, args.size_mib << 20)
    old_files, new_files = listing(os.path.join(root, "v1")), listing(os.path.join(root, "v2"))
    www = os.path.join(root, "www")
    shutil.rmtree(www, ignore_errors=True)
    os.makedirs(os.path.join(www, "zsync"))
    os.makedirs(os.path.join(www, "deltas"))
    os.symlink(os.path.join(root, "v2"), os.path.join(www, "v2"))
    server = Nginx(www, os.path.join(root, "nginx"))
    results = {"game": info, "threads": threads, "load_before": os.getloadavg()}
    try:
        # zvk-update: the manifest (the server's part), then the updates.
        manifest = os.path.join(root, "v2.manifest")
        with Run(server) as r:
            subprocess.run([tool, "manifest", os.path.join(root, "v2"), "-o", manifest, "-q",
                            "-j", str(threads)], check=True, capture_output=True)
        results["zvk_manifest"] = {"cpu": r.cpu, "wall": r.wall, "bytes": os.path.getsize(manifest)}
        work = fresh_copy(root, "zvk-plan")
        for _ in range(args.repetitions):
            with Run(server) as r:
                plan = subprocess.run([tool, "plan", work, manifest, "--json", "-q", "-j",
                                       str(threads)], check=True, capture_output=True, text=True)
            total = json.loads(plan.stdout)["total"]
            best(results, "zvk_plan", {"cpu": r.cpu, "wall": r.wall, "fetch": total["fetch"],
                                       "scanned": total["scanned"], "checked": total["checked"],
                                       "old_bytes": info["bytes_v1"]})

        # zsync: control files first (the server's part).
        for path in new_files:
            os.makedirs(os.path.dirname(os.path.join(www, "zsync", path)), exist_ok=True)
        with Run(server) as r:
            run_pool([["zsyncmake", "-Z", "-b", "65536", "-u", server.url("v2/" + path), "-o",
                       os.path.join(www, "zsync", path + ".zsync"), os.path.join(root, "v2", path)]
                      for path in new_files], threads)
        results["zsyncmake"] = {"cpu": r.cpu, "wall": r.wall}

        # The updates in rounds, each tool once per round, so that a change
        # in the machine's load meanwhile falls on all of them alike.
        for _ in range(args.repetitions):
            for name, in_place in (("zvk_in_place", True), ("zvk_new_folder", False)):
                work = fresh_copy(root, "zvk")
                out = work if in_place else os.path.join(root, "runs", "zvk-out")
                if not in_place:
                    shutil.rmtree(out, ignore_errors=True)
                with Run(server) as r:
                    subprocess.run([tool, "apply", work, manifest, "--source", server.url("v2"),
                                    "--out", out, "-q", "-j", str(threads)], check=True,
                                   capture_output=True)
                check(out, root, name)
                best(results, name, {"cpu": r.cpu, "wall": r.wall, "fetched": r.bytes})
            best(results, "zsync", run_zsync(root, server, old_files, new_files, threads))
            best(results, "rdiff", run_rdiff(root, server, www, old_files, new_files, threads))
    finally:
        server.stop()
    results["load_after"] = os.getloadavg()
    with open(os.path.join(root, "results.json"), "w") as f:
        json.dump(results, f, indent=2)
    report(results)


def best(results, name, run):
    """Keeps the lowest processor and wall time of the runs of `name`."""
    if name not in results:
        results[name] = run
        return
    results[name]["cpu"] = min(results[name]["cpu"], run["cpu"])
    results[name]["wall"] = min(results[name]["wall"], run["wall"])


def run_zsync(root, server, old_files, new_files, threads):
    old = fresh_copy(root, "zsync-old")
    out = os.path.join(root, "runs", "zsync-out")
    shutil.rmtree(out, ignore_errors=True)
    jobs = []
    for path in new_files:
        folder = os.path.dirname(path)
        os.makedirs(os.path.join(out, folder), exist_ok=True)
        if os.path.getsize(os.path.join(root, "v2", path)) == 0:
            # zsync refuses a control file of length 0: made by hand.
            open(os.path.join(out, path), "wb").close()
            continue
        seeds = [path] if path in old_files else []
        seeds += [p for p in old_files if os.path.dirname(p) == folder and p != path]
        seeds = seeds[:4]
        job = ["zsync", "-q"]
        for seed in seeds:
            job += ["-i", os.path.join(old, seed)]
        job += ["-o", os.path.join(out, path), server.url("zsync/" + path + ".zsync")]
        jobs.append(job)
    with Run(server) as r:
        run_pool(jobs, threads)
    for base, _, names in os.walk(out):
        for name in names:
            if name.endswith(".zs-old"):
                os.remove(os.path.join(base, name))
    check(out, root, "zsync")
    return {"cpu": r.cpu, "wall": r.wall, "fetched": r.bytes}


def run_rdiff(root, server, www, old_files, new_files, threads):
    """rdiff per file pair; new files fetched whole."""
    old = fresh_copy(root, "rdiff-old")
    out = os.path.join(root, "runs", "rdiff-out")
    shutil.rmtree(out, ignore_errors=True)
    scratch = os.path.join(root, "runs", "rdiff-scratch")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    shutil.rmtree(os.path.join(www, "deltas"))
    os.makedirs(os.path.join(www, "deltas"))

    def rdiff_one(path):
        key = path.replace("/", "_")
        target = os.path.join(out, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if path not in old_files:
            subprocess.run(["curl", "-sf", "-o", target, server.url("v2/" + path)], check=True)
            return
        sig = os.path.join(scratch, key + ".sig")
        delta = os.path.join(www, "deltas", key + ".delta")
        fetched = os.path.join(scratch, key + ".delta")
        subprocess.run(["rdiff", "-b", "65536", "signature", os.path.join(old, path), sig],
                       check=True)
        subprocess.run(["rdiff", "delta", sig, os.path.join(root, "v2", path), delta],
                       check=True)
        subprocess.run(["curl", "-sf", "-o", fetched, server.url("deltas/" + key + ".delta")],
                       check=True)
        subprocess.run(["rdiff", "patch", os.path.join(old, path), fetched, target], check=True)

    with Run(server) as r:
        with concurrent.futures.ThreadPoolExecutor(threads) as pool:
            list(pool.map(rdiff_one, new_files))
    shutil.rmtree(scratch)
    check(out, root, "rdiff")
    return {"cpu": r.cpu, "wall": r.wall, "fetched": r.bytes}


def report(res):
    g = res["game"]
    mb = lambda b: b / 1e6
    print(f"Game: {g['files_v1']} files, {mb(g['bytes_v1']):.1f} MB; new version {g['files_v2']} files, "
          f"{mb(g['bytes_v2']):.1f} MB, {mb(g['new_bytes']):.1f} MB of it new "
          f"({100 * g['new_bytes'] / g['bytes_v2']:.1f} %): {g['edited_files']} edited, "
          f"{g['new_files']} new, {g['combined_files']} made of pieces of others, "
          f"{g['removed_files']} removed, {g['renamed_files']} renamed")
    print(f"{res['threads']} threads; load before {res['load_before'][0]:.1f}, "
          f"after {res['load_after'][0]:.1f} on {os.cpu_count()} cores")
    print()
    rows = [("zvk-update, in place", res["zvk_in_place"]),
            ("zvk-update, to a new folder", res["zvk_new_folder"]),
            ("zsync (-b 65536, up to 4 seeds)", res["zsync"]),
            ("rdiff per file pair (-b 65536)", res["rdiff"])]
    best_cpu = min(res["zsync"]["cpu"], res["rdiff"]["cpu"])
    best_bytes = min(res["zsync"]["fetched"], res["rdiff"]["fetched"])
    print(f"{'update':<34} {'fetched MB':>11} {'x best peer':>11} {'CPU s':>8} "
          f"{'best peer /':>11} {'wall s':>8}")
    for name, r in rows:
        print(f"{name:<34} {mb(r['fetched']):11.1f} {r['fetched'] / best_bytes:11.2f} "
              f"{r['cpu']:8.2f} {best_cpu / r['cpu']:11.2f} {r['wall']:8.2f}")
    p = res["zvk_plan"]
    print()
    print(f"zvk-update plan: {p['wall']:.2f} s wall, {p['cpu']:.2f} s CPU for "
          f"{mb(p['old_bytes']):.1f} MB of old files ({mb(p['old_bytes']) / p['wall']:.0f} MB/s wall, "
          f"{mb(p['old_bytes']) / p['cpu']:.0f} MB/s of CPU); checked whole {mb(p['checked']):.1f} MB, "
          f"scanned {mb(p['scanned']):.1f} MB; to fetch {mb(p['fetch']):.1f} MB")
    m = res["zvk_manifest"]
    print(f"Server side, once per version: zvk-update manifest {m['cpu']:.2f} s CPU, {m['wall']:.2f} s "
          f"wall, {mb(m['bytes']):.2f} MB; zsyncmake {res['zsyncmake']['cpu']:.2f} s CPU; "
          f"rdiff's deltas are in its update figures")


if __name__ == "__main__":
    main()
