#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints what one press of the about box's "システム情報..." button costs on hostile registry
files, each just under the reader's 1 MiB cap: deep nesting, long continued values, many keys
and removals (the hives of tests/registry/HostileHives.h). Not a test; it only prints figures.

How it measures (the registry_bench executable, built beside the program by CMake):
- Each hive is written to a file, and a fresh process points the registry layer at it and
  presses the button (StartSysInfo) several times, with the program start replaced by a
  recorder so that nothing runs. The time is the wall time of each press: the file's reading,
  its parsing and both lookups, all on the calling thread, which in the clock is the thread
  whose 100 ms tick the press holds up.
- Memory: the peak resident size over the presses less the resident size just before them
  (the peak is started afresh through /proc/self/clear_refs), so the figure is what a press
  needed beyond what the process already held.

Usage: benchmarks/registry_bench.py [--build DIR] [--presses N]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TIME_TARGET_MS = 100.0
MEMORY_TARGET_MB = 50.0


def bench(binary, *args):
    out = subprocess.run([binary, *args], capture_output=True, text=True, timeout=600,
                         env=dict(os.environ, LC_ALL="C.UTF-8"))
    if out.returncode != 0:
        sys.exit(f"registry_bench {' '.join(args)} failed: {out.stderr.strip()}")
    return out.stdout.splitlines()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("ZOZEDUV_BUILD_DIR",
                                                          os.path.join(HERE, "..", "build")))
    parser.add_argument("--presses", type=int, default=10)
    args = parser.parse_args()
    binary = os.path.join(os.path.abspath(args.build), "registry_bench")
    if not os.path.exists(binary):
        sys.exit(f"no registry_bench in {args.build}: build the project first")

    hives = [line.split(" ", 1) for line in bench(binary, "--list")]
    print(f"{'hive':48} {'bytes':>8} {'median ms':>10} {'max ms':>8} {'peak MB':>8}")
    worst_ms = worst_mb = 0.0
    with tempfile.TemporaryDirectory(prefix="registry-bench-") as work:
        for index, name in hives:
            path = os.path.join(work, f"hive{index}.reg")
            bench(binary, "--write", index, path)
            times, peak = [], 0.0
            for line in bench(binary, "--press", path, str(args.presses)):
                key, value = line.split()
                if key == "press_ms":
                    times.append(float(value))
                elif key == "peak_kib":
                    peak = int(value) / 1024.0
            worst_ms = max(worst_ms, max(times))
            worst_mb = max(worst_mb, peak)
            print(f"{name:48} {os.path.getsize(path):8} {statistics.median(times):10.2f} "
                  f"{max(times):8.2f} {peak:8.1f}")
    verdict = "meets" if worst_ms < TIME_TARGET_MS else "misses"
    print(f"slowest press: {worst_ms:.2f} ms  [{verdict} the {TIME_TARGET_MS:.0f} ms target]")
    verdict = "meets" if worst_mb < MEMORY_TARGET_MB else "misses"
    print(f"largest peak:  {worst_mb:.1f} MB  [{verdict} the {MEMORY_TARGET_MB:.0f} MB target]")


if __name__ == "__main__":
    main()
