#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints the clock's costs next to those of a bare Qt label app, and how punctual its alarm and
its displayed second are. Not a test; it only prints figures.

Everything runs on one Xvfb desktop with openbox (tests/e2e/desktop.py), with the program as
built in build/ and the bare app beside it (benchmarks/bare_label.cpp: one QLabel whose text a
precise 100 ms timer sets from the wall clock, the floor of this stack).

Side by side, in interleaved rounds (clock, bare app, clock, ...), each program started afresh:
- start-up: from just before the process is spawned to the MapNotify of its first window on
  the root window, as the X server reports it to a client watching the root's substructure,
  over these rounds and --startups further pairs in which each program is ended once mapped;
- CPU over the idle stretch: the CPU time of all the process's threads (/proc/<pid>/task/*/
  schedstat), from 5 s after the window was mapped (past the clock's greeting and the sound
  device's linger) over --idle seconds;
- RSS at the end of that stretch (VmRSS).
The clock starts with its defaults (the character window, no alarm), its sound on OpenAL's null
back end. The ratios clock / bare app are printed as the median over the rounds with the range
of the per-round ratios.

Then the ringing side by side, in --rounds interleaved rounds of --ring-cpu seconds each, one
wave writer configuration for all (22050 Hz, period_size --period, into /dev/null): the clock
with its alarm ringing, against the floor of this stack, the bare app running beside
benchmarks/floor_openal.cpp (one OpenAL context kept open, the clock's clip started at 1 ms past
every second, the clock's context attributes). The ratio clock / (bare app + floor program) is
printed as the median over the rounds with the range of the per-round ratios.

Then one ringing run: the alarm set a few seconds ahead and left ringing for --ring seconds,
OpenAL playing into its wave writer, which mixes in real time, period_size frames at a time,
into a FIFO read as it is written (tests/e2e/test_alarm.py):
- CPU while ringing: all threads, as a share of one core, and of it the program's own thread and
  OpenAL's mixing thread;
- the alarm's first sample: for each ringing second, the moment the update holding the clip's
  first sample was mixed (the stream's start on the wall clock plus the updates up to it),
  counted from the alarm's scheduled second (the alarm time plus one second per ringing
  second), and the ringing seconds in which no clip began (looked for from one mixing period
  before each second, since the writer mixes a little behind its stream's time);
- the displayed second: an XDamage watch on the character window; the first repaint in each
  second of the system clock is the one that shows the new second, and how far into the
  second it came is the lateness. Measured over the idle stretch of the clock's first round and
  over the ringing.

Usage: benchmarks/side_by_side.py [--build DIR] [--rounds N] [--idle SECONDS] [--ring SECONDS]
                                  [--ring-cpu SECONDS] [--period FRAMES] [--startups N]
"""

import argparse
import ctypes
import math
import os
import select
import statistics
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))


class _DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong),
                ("damage", ctypes.c_ulong), ("level", ctypes.c_int), ("more", ctypes.c_int),
                ("timestamp", ctypes.c_ulong)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", _DamageNotify), ("pad", ctypes.c_long * 24)]


def _x11():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class XWatch:
    """Events of one X connection, with the moment (time.time()) each was read."""

    def __init__(self, display):
        self.x11 = _x11()
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit(f"cannot open {display}")
        self.fd = self.x11.XConnectionNumber(self.display)

    def events(self, seconds, stop=None):
        event = _XEvent()
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            if not self.x11.XPending(self.display):
                select.select([self.fd], [], [], left)
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, ctypes.byref(event))
                if (yield event.type, time.time()):
                    return

    def close(self):
        self.x11.XCloseDisplay(self.display)


class MapWatch(XWatch):
    """The first window mapped on the screen, from a watch of the root's substructure."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY = 1 << 19

    def __init__(self, display):
        super().__init__(display)
        self.x11.XSelectInput(self.display, self.x11.XDefaultRootWindow(self.display),
                              self.SUBSTRUCTURE_NOTIFY)
        self.x11.XSync(self.display, 0)

    def first_map(self, timeout=30):
        for kind, at in self.events(timeout):
            if kind == self.MAP_NOTIFY:
                return at
        return None


class DamageWatch(XWatch):
    """The moments the X server receives new contents of one window."""

    def __init__(self, display, window):
        super().__init__(display)
        damage = ctypes.CDLL("libXdamage.so.1")
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        base, error = ctypes.c_int(), ctypes.c_int()
        if not damage.XDamageQueryExtension(self.display, ctypes.byref(base), ctypes.byref(error)):
            sys.exit("the X server has no DAMAGE extension")
        self.notify = base.value
        damage.XDamageCreate(self.display, window, 0)
        self.x11.XSync(self.display, 0)

    def collect(self, seconds):
        return [at for kind, at in self.events(seconds) if kind == self.notify]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, math.ceil(p / 100.0 * len(ordered)) - 1))]


def describe(values, unit="ms"):
    if not values:
        return "none"
    return (f"median {statistics.median(values):.1f} {unit}, p95 {percentile(values, 95):.1f} {unit}, "
            f"max {max(values):.1f} {unit} over {len(values)}")


def verdict(value, goal):
    return "meets" if value <= goal else "misses"


def first_paint_lateness(times):
    """Milliseconds into each whole second of its first repaint; the first and last seconds,
    watched only in part, are left out."""
    firsts = {}
    for t in times:
        firsts.setdefault(math.floor(t), t)
    seconds = sorted(firsts)[1:-1]
    return [1000.0 * (firsts[s] - s) for s in seconds]


def cpu_seconds(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def cpu_by_thread(pid):
    """CPU seconds of each thread of the process, by thread id."""
    times = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                times[int(task)] = int(f.read().split()[0]) / 1e9
        except (FileNotFoundError, ProcessLookupError):
            pass
    return times


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def settings(mode, alarm=None):
    hour, minute, second = alarm if alarm else (0, 0, 0)
    enabled = 1 if alarm else 0
    line = f"0,0,{mode},{hour},{minute},{second},{enabled},0,0"
    return (line + "\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n").encode()


def launch(desktop, kind, build):
    """Starts one program afresh; gives the process, the moment it was spawned and the moment
    its first window was mapped."""
    env = dict(desktop.env, ALSOFT_DRIVERS="null")
    if kind == "clock":
        directory = desktop.install(settings(1))
        args, cwd = [os.path.join(directory, "zozeduv")], directory
    else:
        args, cwd = [os.path.join(build, "bare_label")], desktop.tmp
    watch = MapWatch(desktop.display)
    spawned = time.time()
    process = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    mapped = watch.first_map()
    watch.close()
    if mapped is None:
        process.kill()
        sys.exit(f"{kind}: no window was mapped")
    return process, spawned, mapped


def startup_only(desktop, kind, build):
    """Milliseconds from the spawn to the first window mapped, the program ended at once."""
    process, spawned, mapped = launch(desktop, kind, build)
    time.sleep(0.3)  # lets its start-up end before the next program's begins
    process.kill()
    process.wait()
    return 1000.0 * (mapped - spawned)


def idle_round(desktop, kind, build, idle, watch_display=False):
    """Start-up, CPU and RSS of one program; with watch_display, also the clock's repaints."""
    from desktop import wait_for

    process, spawned, mapped = launch(desktop, kind, build)
    damage = None
    if watch_display:
        window = desktop.find_window("ミポちゃんCLOCK")
        damage = DamageWatch(desktop.display, window)
    wait_for(lambda: time.time() > mapped + 5, timeout=30, interval=0.05, what="5 s")
    before = cpu_seconds(process.pid)
    started = time.monotonic()
    repaints = damage.collect(idle) if damage else time.sleep(idle)
    used = cpu_seconds(process.pid) - before
    elapsed = time.monotonic() - started
    rss = rss_mib(process.pid)
    if damage:
        damage.close()
    process.kill()
    process.wait()
    return {"startup": 1000.0 * (mapped - spawned), "cpu": 1000.0 * used * idle / elapsed,
            "rss": rss, "repaints": repaints}


def clip_lead(name, capture_rate, loud):
    """Capture frames before the clip's first loud sample."""
    from test_alarm import VOICE_DIR

    with open(os.path.join(VOICE_DIR, name + ".wav"), "rb") as f:
        image = f.read()
    rate = struct.unpack_from("<I", image, 24)[0]
    lead = next(i for i, b in enumerate(image[44:]) if abs(b - 128) * 256 >= loud)
    return round(lead * capture_rate / rate)


def null_writer(directory, period):
    """Environment for OpenAL's wave writer mixing in real time into /dev/null."""
    conf = os.path.join(directory, "alsoft-null.conf")
    with open(conf, "w") as f:
        f.write("[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\n"
                f"frequency=22050\nperiod_size={period}\n[wave]\nfile=/dev/null\n")
    return {"ALSOFT_CONF": conf, "ALSOFT_DRIVERS": "wave"}


def ringing_cpu_round(desktop, kind, build, seconds, period):
    """Milliseconds of CPU over `seconds` while ringing: of the clock with its alarm ringing, or
    of the floor, the bare app and the floor program together, with their parts."""
    from desktop import wait_for
    from test_alarm import VOICE_DIR

    if kind == "clock":
        directory = desktop.install()
        ring_at = math.floor(time.time()) + 7
        local = time.localtime(ring_at)
        with open(os.path.join(directory, "zozeduv.ini"), "wb") as f:
            f.write(settings(1, (local.tm_hour, local.tm_min, local.tm_sec)))
        env = dict(desktop.env, **null_writer(directory, period))
        watch = MapWatch(desktop.display)
        processes = [subprocess.Popen([os.path.join(directory, "zozeduv")], cwd=directory, env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      stdin=subprocess.DEVNULL)]
        begin = ring_at + 1
    else:
        env = dict(desktop.env, **null_writer(desktop.tmp, period))
        watch = MapWatch(desktop.display)
        processes = [subprocess.Popen(args, cwd=desktop.tmp, env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
                     for args in ([os.path.join(build, "bare_label")],
                                  [os.path.join(build, "floor_openal"),
                                   os.path.join(VOICE_DIR, "MIPO01.wav")])]
        begin = math.floor(time.time()) + 3
    mapped = watch.first_map()
    watch.close()
    try:
        if mapped is None:
            sys.exit(f"{kind}: no window was mapped")
        wait_for(lambda: time.time() > begin, timeout=30, interval=0.05, what="the ringing")
        before = [cpu_by_thread(p.pid) for p in processes]
        started = time.monotonic()
        time.sleep(seconds)
        after = [cpu_by_thread(p.pid) for p in processes]
        elapsed = time.monotonic() - started
        for p in processes:
            if p.poll() is not None:
                sys.exit(f"{kind}: {p.args[0]} ended while ringing")
        scale = 1000.0 * seconds / elapsed
        # Each process's own thread (the first), its busiest other thread (OpenAL's mixer, where
        # there is one) and the rest.
        parts = []
        for p, b, a in zip(processes, before, after):
            used = {t: v - b.get(t, 0.0) for t, v in a.items()}
            main = used.pop(p.pid, 0.0)
            busiest = max(used.values(), default=0.0)
            parts.append((scale * main, scale * busiest, scale * (sum(used.values()) - busiest)))
        return parts
    finally:
        for p in processes:
            p.kill()
            p.wait()


def stream_samples(playing):
    """The 16-bit mono samples of one opening of the device, as the wave writer wrote them."""
    start = playing.header_size()
    if start is None:
        return ()
    body = bytes(playing.data[start:])
    return struct.unpack_from(f"<{len(body) // 2}h", body)


def ringing_run(desktop, ring, period):
    from desktop import wait_for
    from test_alarm import CAPTURE_RATE, GAP, LOUD, FifoCapture

    directory = desktop.install()
    ring_at = math.floor(time.time()) + 7
    local = time.localtime(ring_at)
    with open(os.path.join(directory, "zozeduv.ini"), "wb") as f:
        f.write(settings(1, (local.tm_hour, local.tm_min, local.tm_sec)))
    capture = FifoCapture(directory, period_size=period)
    try:
        program = desktop.start(directory, extra_env=capture.env)
        window = desktop.find_window("ミポちゃんCLOCK")
        wait_for(lambda: time.time() > ring_at + 1, timeout=30, interval=0.05, what="the alarm")
        damage = DamageWatch(desktop.display, window)
        before, started = cpu_seconds(program.pid), time.monotonic()
        threads_before = cpu_by_thread(program.pid)
        repaints = damage.collect(ring)
        used = cpu_seconds(program.pid) - before
        threads_after = cpu_by_thread(program.pid)
        elapsed = time.monotonic() - started
        # The program's own thread is the process's first; of the others, the busiest while a
        # clip plays is OpenAL's mixer.
        main_used = threads_after.get(program.pid, 0) - threads_before.get(program.pid, 0)
        others = {t: v - threads_before.get(t, 0) for t, v in threads_after.items()
                  if t != program.pid}
        mixer_used = max(others.values(), default=0.0)
        damage.close()
        time.sleep(0.5)
        lead = clip_lead("MIPO01", CAPTURE_RATE, LOUD)
        starts = []  # moments each clip's first sample left OpenAL
        for playing in capture.playings:
            samples, origin = stream_samples(playing), playing.origin()
            if origin is None:
                continue
            last = None
            for i, v in enumerate(samples):
                if abs(v) < LOUD:
                    continue
                if last is None or i - last > GAP * CAPTURE_RATE:
                    first = max(0, i - lead)
                    starts.append(origin + (first // period + 1) * period / CAPTURE_RATE)
                last = i
        seconds = range(ring_at + 1, ring_at + 1 + int(ring))
        latency, missing = [], 0
        # The wave writer mixes each period up to half a period after the period's own time,
        # so a clip started just after its second can sit in the stream a little before it
        # (a negative figure): each second's clip is looked for from one period before it.
        early = period / CAPTURE_RATE
        for second in seconds:
            found = [s for s in starts if second - early <= s < second + 1 - early]
            if found:
                latency.append(1000.0 * (found[0] - second))
            else:
                missing += 1
        program.kill()
        program.wait()
        return {"cpu": 100.0 * used / elapsed, "main_cpu": 100.0 * main_used / elapsed,
                "mixer_cpu": 100.0 * mixer_used / elapsed, "latency": latency, "missing": missing,
                "seconds": len(seconds), "repaints": repaints}
    finally:
        capture.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("ZOZEDUV_BUILD_DIR",
                                                          os.path.join(HERE, "..", "build")))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--idle", type=float, default=30.0)
    parser.add_argument("--ring", type=float, default=30.0)
    parser.add_argument("--ringing-only", action="store_true",
                        help="only the ringing side by side")
    parser.add_argument("--ring-cpu", type=float, default=20.0,
                        help="seconds of each round of the ringing side by side")
    parser.add_argument("--startups", type=int, default=20,
                        help="further interleaved start-ups, the programs ended once mapped")
    parser.add_argument("--period", type=int, default=256,
                        help="the wave writer's period_size while ringing (frames at 22050 Hz)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    os.environ["ZOZEDUV_BUILD_DIR"] = build
    for name in ("zozeduv", "bare_label", "floor_openal", "libVbDSnd2.so"):
        if not os.path.exists(os.path.join(build, name)):
            sys.exit(f"no {name} in {build}: build the project first")

    from desktop import Desktop

    desktop = Desktop()
    try:
        print(f"== {args.rounds} interleaved rounds, {args.idle:.0f} s idle each; "
              f"then {args.ring:.0f} s of a ringing alarm (wave writer, period_size {args.period})")
        rounds = {"clock": [], "bare": []}
        for n in range(0 if args.ringing_only else args.rounds):
            for kind in ("clock", "bare"):
                rounds[kind].append(idle_round(desktop, kind, build, args.idle,
                                               watch_display=(kind == "clock" and n == 0)))
            c, b = rounds["clock"][-1], rounds["bare"][-1]
            print(f"round {n + 1}: start-up {c['startup']:.0f} / {b['startup']:.0f} ms, "
                  f"CPU {c['cpu']:.0f} / {b['cpu']:.0f} ms, RSS {c['rss']:.1f} / {b['rss']:.1f} MiB "
                  f"(clock / bare app)")
        # A start-up varies much more than the idle figures, so further interleaved pairs
        # are taken for it alone.
        for _ in range(0 if args.ringing_only else args.startups):
            for kind in ("clock", "bare"):
                rounds[kind].append({"startup": startup_only(desktop, kind, build)})
        goals = {"cpu": 1.0, "startup": 1.0, "rss": 1.1}
        titles = {"cpu": f"CPU over {args.idle:.0f} s idle", "startup": "start-up to window mapped",
                  "rss": f"RSS after {args.idle + 5:.0f} s"}
        units = {"cpu": "ms", "startup": "ms", "rss": "MiB"}
        for key in () if args.ringing_only else ("cpu", "startup", "rss"):
            clock = [r[key] for r in rounds["clock"] if key in r]
            bare = [r[key] for r in rounds["bare"] if key in r]
            ratios = [c / b for c, b in zip(clock, bare) if b > 0]
            ratio = statistics.median(ratios)
            print(f"{titles[key]}: clock {statistics.median(clock):.1f} {units[key]}, bare app "
                  f"{statistics.median(bare):.1f} {units[key]}, ratio {ratio:.2f}x "
                  f"({len(ratios)} pairs, {min(ratios):.2f}x to {max(ratios):.2f}x)  "
                  f"[{verdict(ratio, goals[key])} the {goals[key]:.1f}x goal]")
        if not args.ringing_only:
            idle_late = first_paint_lateness(rounds["clock"][0]["repaints"])
            print(f"displayed second, idle: {describe(idle_late)}  "
                  f"[{verdict(percentile(idle_late, 95), 6.0)} the 6 ms p95 goal]")

        ring_rounds = {"clock": [], "floor": []}
        for n in range(args.rounds):
            for kind in ("clock", "floor"):
                ring_rounds[kind].append(ringing_cpu_round(desktop, kind, build, args.ring_cpu,
                                                           args.period))
            (c,), (b, f) = ring_rounds["clock"][-1], ring_rounds["floor"][-1]
            print(f"ringing round {n + 1}: CPU {sum(c):.0f} / {sum(b) + sum(f):.0f} ms (clock: its "
                  f"thread {c[0]:.0f}, mixer {c[1]:.0f}, others {c[2]:.0f} / bare app {sum(b):.0f} "
                  f"+ floor program {sum(f):.0f}, of it the mixer {f[1]:.0f})")
        clock = [sum(r[0]) for r in ring_rounds["clock"]]
        bare = [sum(r[0]) for r in ring_rounds["floor"]]
        program = [sum(r[1]) for r in ring_rounds["floor"]]
        floor = [b + f for b, f in zip(bare, program)]
        ratios = [c / f for c, f in zip(clock, floor) if f > 0]
        ratio = statistics.median(ratios)
        print(f"CPU over {args.ring_cpu:.0f} s ringing: clock {statistics.median(clock):.1f} ms "
              f"(its thread {statistics.median(r[0][0] for r in ring_rounds['clock']):.1f}, "
              f"mixer {statistics.median(r[0][1] for r in ring_rounds['clock']):.1f}), "
              f"floor {statistics.median(floor):.1f} ms (bare app {statistics.median(bare):.1f} + "
              f"floor program {statistics.median(program):.1f}), ratio {ratio:.2f}x "
              f"({len(ratios)} rounds, {min(ratios):.2f}x to {max(ratios):.2f}x)  "
              f"[{verdict(ratio, 1.0)} the 1.0x goal]")

        if args.ringing_only:
            return
        ringing = ringing_run(desktop, args.ring, args.period)
        print(f"CPU while ringing: {ringing['cpu']:.2f} % of one core  "
              f"[{verdict(ringing['cpu'], 0.5)} the 0.5 % goal]; of it the program's thread "
              f"{ringing['main_cpu']:.2f} %, OpenAL's mixer {ringing['mixer_cpu']:.2f} %")
        lat = ringing["latency"]
        print(f"alarm's first sample after its scheduled second: {describe(lat)}  "
              f"[{verdict(percentile(lat, 95), 10.0) if lat else 'misses'} the 10 ms p95 goal]")
        print(f"ringing seconds without a clip: {ringing['missing']} of {ringing['seconds']}")
        ring_late = first_paint_lateness(ringing["repaints"])
        print(f"displayed second, ringing: {describe(ring_late)}  "
              f"[{verdict(percentile(ring_late, 95), 6.0)} the 6 ms p95 goal]")
    finally:
        desktop.stop()


if __name__ == "__main__":
    main()
