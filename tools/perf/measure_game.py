#!/usr/bin/env python3
"""Start-up, memory, CPU and input latency of the game, for one or more builds side by side.

    measure_game.py startup BUILD...         first frame presented after exec, headless
    measure_game.py memory BUILD...          peak memory after 10 s of play, headless
    measure_game.py cpu BUILD...             CPU % of one core over 20 s: standing, phone, back dialog
    measure_game.py latency BUILD...         key sent to the first changed frame presented
    measure_game.py bigmemory BUILD...       peak memory in a window as large as the screen, phone
                                             opened and closed once

BUILD is a build folder holding `halfway`. cpu, latency and bigmemory need an X display
(run under xvfb-run, with `-screen 0 2400x1080x24` for bigmemory) and use xdotool; the game
runs on SDL's software renderer. The game logs its presents (HALFWAY_PRESENT_LOG) with the
steady clock, which is Python's time.monotonic_ns(); for latency also a hash of each frame's
pixels (HALFWAY_PRESENT_HASH=1), which costs a read-back per present.
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def launch(build, log, headless, extra_env=None):
    env = dict(os.environ)
    env["HALFWAY_PRESENT_LOG"] = log
    env.pop("HALFWAY_PRESENT_HASH", None)
    env["SDL_AUDIODRIVER"] = "dummy"
    env["SDL_RENDER_DRIVER"] = "software"
    if headless:
        env["SDL_VIDEODRIVER"] = "dummy"
    if extra_env:
        env.update(extra_env)
    home = tempfile.mkdtemp(prefix="halfway-measure-")
    env["HOME"] = home
    env["XDG_DATA_HOME"] = home
    t0 = time.monotonic_ns()
    p = subprocess.Popen([os.path.join(build, "halfway"), "--qa"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return p, t0


def presents(log):
    out = []
    try:
        with open(log) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    out.append((int(parts[0]), parts[1]))
    except FileNotFoundError:
        pass
    return out


def wait_first_present(log, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        p = presents(log)
        if p:
            return p[0][0]
        time.sleep(0.002)
    return None


def stop(p):
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def vm_hwm_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def game_window(timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ids = xdo("search", "--classname", "halfway").split()
        if ids:
            return ids[-1]
        time.sleep(0.05)
    return None


def screen_size():
    return xdo("getdisplaygeometry").split()


def key(k):
    xdo("key", k)


def started_game(build, log, headless=False, extra_env=None):
    p, t0 = launch(build, log, headless, extra_env)
    if wait_first_present(log) is None:
        stop(p)
        raise RuntimeError(f"{build}: no frame presented")
    if not headless:
        w = game_window()
        if w:
            xdo("windowfocus", "--sync", w)
    return p


def startup(builds, runs=7):
    for build in builds:
        times = []
        for _ in range(runs):
            with tempfile.TemporaryDirectory() as d:
                log = os.path.join(d, "presents")
                p, t0 = launch(build, log, True)
                first = wait_first_present(log)
                stop(p)
                if first is not None:
                    times.append((first - t0) / 1e6)
        print(f"startup {build}: median {statistics.median(times):.1f} ms, "
              f"min {min(times):.1f}, max {max(times):.1f} (of {len(times)})")


def memory(builds):
    for build in builds:
        with tempfile.TemporaryDirectory() as d:
            p = started_game(build, os.path.join(d, "presents"), headless=True)
            time.sleep(10)
            hwm = vm_hwm_mb(p.pid)
            stop(p)
        print(f"memory {build}: peak {hwm:.1f} MB after 10 s, headless")


def bigmemory(builds):
    for build in builds:
        with tempfile.TemporaryDirectory() as d:
            p = started_game(build, os.path.join(d, "presents"))
            # The whole screen, as a phone's: there is no window manager to make it full.
            w = game_window()
            xdo("windowmove", w, "0", "0")
            xdo("windowsize", w, *screen_size())
            time.sleep(2)
            key("Tab")
            time.sleep(2)
            key("Tab")
            time.sleep(6)
            hwm = vm_hwm_mb(p.pid)
            size = xdo("getwindowgeometry", game_window() or "")
            stop(p)
        size = size.split()[-1] if size else "?"
        print(f"bigmemory {build}: peak {hwm:.1f} MB after 10 s, window {size}, "
              "phone opened and closed")


def cpu(builds, seconds=20):
    states = [("standing", []), ("phone", ["Tab"]), ("back dialog", ["Escape"])]
    for build in builds:
        for name, keys in states:
            with tempfile.TemporaryDirectory() as d:
                p = started_game(build, os.path.join(d, "presents"))
                time.sleep(2)
                for k in keys:
                    key(k)
                time.sleep(1)
                c0, t0 = cpu_seconds(p.pid), time.monotonic()
                n0 = len(presents(os.path.join(d, "presents")))
                time.sleep(seconds)
                c1, t1 = cpu_seconds(p.pid), time.monotonic()
                n1 = len(presents(os.path.join(d, "presents")))
                stop(p)
            print(f"cpu {build}: {name:12s} {100 * (c1 - c0) / (t1 - t0):5.1f} % of a core, "
                  f"{(n1 - n0) / (t1 - t0):5.1f} presents a second")


def latency(builds, presses=20):
    """The phone key opens the phone (over the street) and the back key closes it again, by
    turns: the phone is a still screen. Timed from the key sent to the first presented frame
    that differs from the one presented before the key."""
    for build in builds:
        with tempfile.TemporaryDirectory() as d:
            log = os.path.join(d, "presents")
            p = started_game(build, log, extra_env={"HALFWAY_PRESENT_HASH": "1"})
            time.sleep(2)
            got = []
            for i in range(presses):
                # The phone is still (when open) or the street settled for a moment.
                time.sleep(0.6 if i % 2 == 0 else 1.0)
                before = presents(log)
                last_hash = before[-1][1] if before else None
                # Timed from just before xdotool starts: its own start-up counts against us.
                sent = time.monotonic_ns()
                key("Tab" if i % 2 == 0 else "Escape")
                end = time.monotonic() + 1.0
                found = None
                while found is None and time.monotonic() < end:
                    for t, h in presents(log)[len(before):]:
                        if t >= sent and h != last_hash:
                            found = t
                            break
                    time.sleep(0.001)
                if found is not None:
                    got.append((found - sent) / 1e6)
            stop(p)
        got.sort()
        print(f"latency {build}: median {statistics.median(got):.1f} ms, worst {max(got):.1f} ms "
              f"(of {len(got)} presses)")


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    what, builds = sys.argv[1], sys.argv[2:]
    {"startup": startup, "memory": memory, "bigmemory": bigmemory, "cpu": cpu,
     "latency": latency}[what](builds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
