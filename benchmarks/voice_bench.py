#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints how much the clock's voice costs: CPU time over one PlayVoice of MIPO01, and the delay
from calling PlayVoice to the first sample leaving OpenAL. Not a test; it only prints figures.

How it measures (the voice_bench executable, built beside the program by CMake):
- The clock is set up as the program does it: its windows (offscreen Qt platform), the running
  100 ms tick, the real libVbDSnd2.so loaded from the build directory at run time, and the
  start-up greeting, which also warms OpenAL up. OpenAL Soft plays into its wave writer, which
  writes in real time like a sound card; no other setting is changed unless a configuration
  below says so.
- CPU: getrusage of the whole process (the user-interface thread and OpenAL's mixer and writer
  threads) around each PlayVoice call, against the clip's length of 8256 / 11025 s. The same
  reading over an idle stretch of the same length gives the clock's own cost for comparison;
  the main thread's share is printed too.
- Delay: the time from just before the PlayVoice call to the moment the clip's OpenAL source
  first reports a sample offset above 0, polled without pause right after dsPlay. That is the
  moment OpenAL's mixer has taken the clip's first samples into a mixed update and handed it to
  the back end, dsInit2 included (which opens the device only when the library's linger of the
  last playing's device has passed; playings close together find it open). The wave writer writes each update to
  its file as soon as it is mixed; a sound card would play it after the buffered periods that
  OpenAL reports as the device latency, printed alongside. These runs spin while they poll, so
  they are kept apart from the CPU runs.

Usage: benchmarks/voice_bench.py [--build DIR] [--playings N]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

CONFIGURATIONS = [
    ("OpenAL's defaults (44100 Hz, period_size 1024, 3 periods)", ""),
    ("period_size 256", "period_size=256\n"),
]


def run(build, playings, extra):
    with tempfile.TemporaryDirectory(prefix="voice-bench-") as work:
        capture = os.path.join(work, "capture.wav")
        conf = os.path.join(work, "alsoft.conf")
        with open(conf, "w") as f:
            f.write(f"[general]\ndrivers=wave\n{extra}[wave]\nfile={capture}\n")
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, ALSOFT_CONF=conf, ALSOFT_DRIVERS="wave",
                   QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8")
        out = subprocess.run([os.path.join(build, "voice_bench"), "--playings", str(playings)],
                             cwd=work, env=env, capture_output=True, text=True, timeout=300)
        if out.returncode != 0:
            sys.exit(f"voice_bench failed: {out.stderr.strip()}")
    rows = {"idle": [], "cpu": [], "latency": []}
    clip_ms = None
    for line in out.stdout.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "clip_ms":
            clip_ms = float(words[1])
        elif words[0] in rows and len(words) > 2:
            rows[words[0]].append({k: float(v) for k, v in zip(words[1::2], words[2::2])})
        elif words[0] == "latency":
            sys.exit("OpenAL never mixed the clip")
    return clip_ms, rows


def spread(values, unit, digits=1):
    return (f"median {statistics.median(values):.{digits}f} {unit} "
            f"(min {min(values):.{digits}f}, max {max(values):.{digits}f})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("ZOZEDUV_BUILD_DIR",
                                                          os.path.join(HERE, "..", "build")))
    parser.add_argument("--playings", type=int, default=10)
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(args.build, "voice_bench")):
        sys.exit(f"no voice_bench in {args.build}: build the project first")

    for title, extra in CONFIGURATIONS:
        clip_ms, rows = run(args.build, args.playings, extra)
        cpu = [r["process_cpu_ms"] for r in rows["cpu"]]
        main_thread = [r["main_thread_cpu_ms"] for r in rows["cpu"]]
        wall = [r["wall_ms"] for r in rows["cpu"]]
        idle = [r["process_cpu_ms"] for r in rows["idle"]]
        if min(wall) < clip_ms:
            sys.exit("PlayVoice returned before the clip's length: the sound library did not open")
        share = [100.0 * c / clip_ms for c in cpu]
        net = [100.0 * (c - statistics.median(idle)) / clip_ms for c in cpu]
        mix = [r["first_mix_ms"] for r in rows["latency"]]
        opened = [r["init_ms"] for r in rows["latency"]]
        played = [r["play_ms"] for r in rows["latency"]]
        device = rows["latency"][0]["device_latency_ms"]

        print(f"== wave writer, {title}; {args.playings} playings of MIPO01 ({clip_ms:.1f} ms)")
        print(f"PlayVoice held its caller:        {spread(wall, 'ms')}")
        print(f"process CPU per PlayVoice:        {spread(cpu, 'ms', 2)}")
        print(f"  of which the main thread:       {spread(main_thread, 'ms', 2)}")
        print(f"  idle clock over as long:        {spread(idle, 'ms', 2)}")
        verdict = "meets" if statistics.median(share) < 5.0 else "misses"
        print(f"CPU share of the clip's length:   {spread(share, '%', 2)}"
              f"  [{verdict} the 5 % target]")
        print(f"  less the idle clock's share:    {spread(net, '%', 2)}")
        print(f"dsInit2 done (device opened):     {spread(opened, 'ms', 2)}")
        print(f"dsPlay done:                      {spread(played, 'ms', 2)}")
        verdict = "meets" if statistics.median(mix) < 30.0 else "misses"
        print(f"first samples mixed and handed on: {spread(mix, 'ms', 2)}"
              f"  [{verdict} the 30 ms target]")
        print(f"  a sound card would add the device latency OpenAL reports: {device:.1f} ms")
        print()


if __name__ == "__main__":
    main()
