#!/usr/bin/env python3
"""Runs a command with DISPLAY set to a fresh Xvfb display and a Wine session
of its own.

Usage: run_with_xvfb.py --wineprefix DIR -- COMMAND...

Xvfb chooses a free display number itself (-displayfd) and reports it once
it accepts clients, so there is neither a guessed number nor a wait for it
to start. Any Wine session still running on DIR is ended before and after,
since a session keeps the display its desktop was made with. Without Xvfb
the command runs with ZVK_TEST_XVFB_ABSENT set, for its tests to skip.
"""
import os
import select
import shutil
import subprocess
import sys

START_TIMEOUT_S = 20


def end_wine_session(env):
    subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)


def start_xvfb():
    """Returns (process, display) of a running Xvfb."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
         "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.close(write_end)
    number = b""
    try:
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], START_TIMEOUT_S)
            if not ready:
                raise RuntimeError("Xvfb reported no display within %d s" % START_TIMEOUT_S)
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb ended: %s" % process.stderr.read().decode(errors="replace"))
            number += chunk
    except BaseException:
        process.kill()
        process.wait()
        raise
    finally:
        os.close(read_end)
    return process, ":" + number.decode().strip()


def main(argv):
    if len(argv) < 4 or argv[0] != "--wineprefix" or argv[2] != "--":
        sys.stderr.write(__doc__)
        return 2
    env = dict(os.environ, WINEPREFIX=argv[1], WINEDEBUG="-all")
    command = argv[3:]
    end_wine_session(env)
    if shutil.which("Xvfb") is None:
        env.pop("DISPLAY", None)
        env["ZVK_TEST_XVFB_ABSENT"] = "Xvfb is not on PATH"
        return subprocess.run(command, env=env, check=False).returncode
    xvfb, display = start_xvfb()
    try:
        env["DISPLAY"] = display
        print("Xvfb on display %s" % display, flush=True)
        return subprocess.run(command, env=env, check=False).returncode
    finally:
        end_wine_session(env)
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
