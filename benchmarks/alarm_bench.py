#!/usr/bin/env python3
"""Prints how closely the real clock follows the wall clock. Not a test; it only prints figures.

The program runs as built, on its real clock (no libfaketime), on an Xvfb desktop with openbox
(tests/e2e/desktop.py), and three things are measured from outside it:

- Displayed second: an XDamage watch on the program's window reports every repaint as the X
  server receives it. The first repaint in each second of the system clock (time.time(), the
  clock the program reads) is the one that shows the new second; how far into the second it
  came is the lateness. Measured in compact mode with the alarm off, and again while the alarm
  rings in the character window.
- Alarm sound: the alarm is set a few seconds ahead and left ringing. OpenAL Soft plays into
  its wave writer, which mixes in real time, one update of period_size frames at a time, and
  writes each update as soon as it is mixed; its file is a FIFO read as it is written (see
  tests/e2e/test_alarm.py). The stream's start on the wall clock is the earliest arrival less
  the frames written by then. The clip (the first voice) opens with a few milliseconds of
  silence, so its first sample is placed that far before the first loud sample of the stream;
  it leaves OpenAL when the update that holds it has been mixed. Its lateness is counted from
  the start of the second in which the playing began. period_size 256 (11.6 ms at 22050 Hz) stands for a low-latency sound card; OpenAL's
  default of 1024 would add up to 46 ms of update on its own.
- CPU: utime + stime of the program from /proc/<pid>/stat over the ringing stretch, as a share
  of one core: all its threads, OpenAL's mixer threads (one per playing) included, and the
  user-interface thread alone.

Usage: benchmarks/alarm_bench.py [--build DIR] [--idle SECONDS] [--ring SECONDS]
"""

import argparse
import ctypes
import math
import os
import select
import statistics
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

PERIOD = 256


class _DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong),
                ("damage", ctypes.c_ulong), ("level", ctypes.c_int), ("more", ctypes.c_int),
                ("timestamp", ctypes.c_ulong)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", _DamageNotify), ("pad", ctypes.c_long * 24)]


class DamageWatch:
    """The moments (time.time()) at which the X server receives new contents of one window."""

    RAW_RECTANGLES = 0

    def __init__(self, display, window):
        x11 = ctypes.CDLL("libX11.so.6")
        damage = ctypes.CDLL("libXdamage.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self._x11 = x11
        self._display = x11.XOpenDisplay(display.encode())
        if not self._display:
            sys.exit(f"cannot open {display}")
        base, error = ctypes.c_int(), ctypes.c_int()
        if not damage.XDamageQueryExtension(self._display, ctypes.byref(base), ctypes.byref(error)):
            sys.exit("the X server has no DAMAGE extension")
        self._notify = base.value
        damage.XDamageCreate(self._display, window, self.RAW_RECTANGLES)
        x11.XSync(self._display, 0)
        self._fd = x11.XConnectionNumber(self._display)

    def collect(self, seconds):
        times = []
        event = _XEvent()
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return times
            if not self._x11.XPending(self._display):
                select.select([self._fd], [], [], left)
            while self._x11.XPending(self._display):
                self._x11.XNextEvent(self._display, ctypes.byref(event))
                if event.type == self._notify:
                    times.append(time.time())

    def close(self):
        self._x11.XCloseDisplay(self._display)


def first_paint_lateness(times):
    """Milliseconds into each whole second of the system clock of that second's first repaint;
    the first and last seconds, watched only in part, are left out."""
    firsts = {}
    for t in times:
        firsts.setdefault(math.floor(t), t)
    seconds = sorted(firsts)[1:-1]
    return [1000.0 * (firsts[s] - s) for s in seconds], seconds


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, math.ceil(p / 100.0 * len(ordered)) - 1))]


def describe(values, unit="ms"):
    return (f"median {statistics.median(values):.1f} {unit}, p95 {percentile(values, 95):.1f} {unit}, "
            f"max {max(values):.1f} {unit} over {len(values)}")


def verdict(value, target):
    return "meets" if value < target else "misses"


def report_display(title, times):
    lateness, seconds = first_paint_lateness(times)
    missing = (seconds[-1] - seconds[0] + 1) - len(seconds) if seconds else 0
    p95 = percentile(lateness, 95)
    print(f"{title}: {describe(lateness)} seconds; {missing} seconds without a repaint"
          f"  [{verdict(p95, 20.0)} the 20 ms p95 target]")


def cpu_ticks(path):
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def clip_lead(name):
    """Frames of the capture before the clip's first loud sample."""
    from test_alarm import CAPTURE_RATE, LOUD, VOICE_DIR

    with open(os.path.join(VOICE_DIR, name + ".wav"), "rb") as f:
        image = f.read()
    rate = struct.unpack_from("<I", image, 24)[0]
    lead = next(i for i, b in enumerate(image[44:]) if abs(b - 128) * 256 >= LOUD)
    return round(lead * CAPTURE_RATE / rate)


def first_sample_lateness(playing, lead):
    """Milliseconds from the start of the second in which the playing began to the moment the
    clip's first sample left OpenAL, and the same for the device's opening."""
    from test_alarm import CAPTURE_RATE, LOUD

    header = playing.header_size()
    samples = playing.samples()
    loud = next((i for i, v in enumerate(samples) if abs(v) >= LOUD), None)
    if header is None or loud is None:
        return None
    origin = min(t - (size - header) / 2 / CAPTURE_RATE
                 for t, size in playing.arrivals if size > header)
    first = max(0, loud - lead)
    leaves = origin + (first // PERIOD + 1) * PERIOD / CAPTURE_RATE
    second = math.floor(playing.opened_wall)
    return 1000.0 * (leaves - second), 1000.0 * (playing.opened_wall - second)


def settings(mode, alarm=None):
    hour, minute, second = alarm if alarm else (0, 0, 0)
    enabled = 1 if alarm else 0
    line = f"0,0,{mode},{hour},{minute},{second},{enabled},0,0"
    return (line + "\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n").encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("ZOZEDUV_BUILD_DIR",
                                                          os.path.join(HERE, "..", "build")))
    parser.add_argument("--idle", type=float, default=35.0, help="seconds of the idle clock")
    parser.add_argument("--ring", type=float, default=60.0, help="seconds of ringing")
    args = parser.parse_args()
    os.environ["ZOZEDUV_BUILD_DIR"] = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(args.build, "zozeduv")):
        sys.exit(f"no zozeduv in {args.build}: build the project first")

    from desktop import Desktop, wait_for
    from test_alarm import CHARACTER, COMPACT, FifoCapture

    desktop = Desktop()
    capture = None
    try:
        print(f"== {args.idle:.0f} s idle in compact mode, {args.ring:.0f} s of a ringing alarm "
              f"(wave writer, period_size {PERIOD})")
        program = desktop.start(desktop.install(settings(0)))
        window = desktop.find_window(COMPACT)
        time.sleep(2)  # past the greeting
        watch = DamageWatch(desktop.display, window)
        before, started = cpu_ticks(f"/proc/{program.pid}/stat"), time.monotonic()
        report_display("displayed second, compact, idle", watch.collect(args.idle))
        idle = (cpu_ticks(f"/proc/{program.pid}/stat") - before) / os.sysconf("SC_CLK_TCK")
        print(f"program CPU, compact, idle: {100.0 * idle / (time.monotonic() - started):.2f} % of one core")
        watch.close()
        desktop.close(COMPACT)
        program.wait(timeout=10)

        directory = desktop.install()
        ring_at = time.localtime(time.time() + 6)
        with open(os.path.join(directory, "zozeduv.ini"), "wb") as f:
            f.write(settings(1, (ring_at.tm_hour, ring_at.tm_min, ring_at.tm_sec)))
        capture = FifoCapture(directory, period_size=PERIOD)
        program = desktop.start(directory, extra_env=capture.env)
        window = desktop.find_window(CHARACTER)
        watch = DamageWatch(desktop.display, window)
        wait_for(lambda: len(capture.finished()) >= 2, timeout=15, what="the alarm's first playing")
        whole, main_thread = f"/proc/{program.pid}/stat", f"/proc/{program.pid}/task/{program.pid}/stat"
        before, before_main, started = cpu_ticks(whole), cpu_ticks(main_thread), time.monotonic()
        times = watch.collect(args.ring)
        used = (cpu_ticks(whole) - before) / os.sysconf("SC_CLK_TCK")
        used_main = (cpu_ticks(main_thread) - before_main) / os.sysconf("SC_CLK_TCK")
        elapsed = time.monotonic() - started
        watch.close()
        report_display("displayed second, character, ringing", times)

        alarm = [p for p in capture.finished()[1:] if p.opened_wall >= time.mktime(ring_at)]
        lead = clip_lead("MIPO01")
        figures = [f for f in (first_sample_lateness(p, lead) for p in alarm) if f]
        sample = [f[0] for f in figures]
        opened = [f[1] for f in figures]
        print(f"alarm playings heard: {len(figures)} of {len(alarm)}")
        print(f"device opened after its second began: {describe(opened)}")
        print(f"first sample left OpenAL after its second began: {describe(sample)}"
              f"  [{verdict(percentile(sample, 95), 30.0)} the 30 ms p95 target]")
        share = 100.0 * used / elapsed
        print(f"program CPU while ringing: {used:.2f} s in {elapsed:.1f} s = {share:.2f} % of one core"
              f"  [{verdict(share, 2.0)} the 2 % target]")
        print(f"  of which the user-interface thread: {used_main:.2f} s = "
              f"{100.0 * used_main / elapsed:.2f} %")
    finally:
        desktop.stop()
        if capture:
            capture.stop()


if __name__ == "__main__":
    main()
