# SPDX-License-Identifier: MIT
"""The tests' faked wall clock holds in every thread of a program at once. The program reads it
from its own threads and OpenAL's mixer from another; the mixer paces the wave writer by it, so
a single reading of the real time in between makes the writer take the step back and then the
step forward as hours of stream to catch up on. The files' times stay real."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

from desktop import BUILD_DIR, FakedClock

READERS = os.path.join(BUILD_DIR, "clock-readers")

# Prints time() and the st_mtime of stat(argv[1]) as the C library (and a library preloaded into
# it) gives them; st_mtim stands 88 bytes into struct stat on x86-64.
STAT_PROBE = """
import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
libc.time.restype = ctypes.c_long
buffer = ctypes.create_string_buffer(256)
if libc.stat(sys.argv[1].encode(), buffer) != 0:
    sys.exit(f"stat: errno {ctypes.get_errno()}")
print(libc.time(None), int.from_bytes(buffer.raw[88:96], "little", signed=True))
"""


class FakedClockTest(unittest.TestCase):
    def test_every_thread_reads_the_faked_time(self):
        with tempfile.TemporaryDirectory(prefix="zozeduv-clock-") as directory:
            # Ten hours back, and half a second, so that the real time reads far off.
            then = time.localtime(time.time() - 10 * 3600)
            clock = FakedClock(directory, time.strftime("%Y-%m-%d %H:%M:%S.5", then))
            env = dict(os.environ, **clock.env())
            readers = subprocess.run([READERS, "3", "100000"], env=env, check=True,
                                     capture_output=True, text=True, timeout=300)
            # The wall clock less the monotonic one, as the program should see it.
            expected = time.time() - time.monotonic() + clock.offset
            # Every reading's bounds hold it: none lies above it, none below, give or take far
            # less than the offset and more than the reckoning of expected can be off.
            low, high = (float(v) for v in readers.stdout.split())
            self.assertLess(low, expected + 1.0, readers.stdout)
            self.assertGreater(high, expected - 1.0, readers.stdout)

    def test_files_keep_their_real_times(self):
        # fontconfig keeps a font folder's cache while the folder's time is the one the cache
        # was made for, as make and others compare times: a faked clock must move the program's
        # "now", never the times that the C library's stat() reports. (Python's own os.stat does
        # not go through the library's stat(), so the probe calls it directly.)
        with tempfile.TemporaryDirectory(prefix="zozeduv-clock-") as directory:
            then = time.localtime(time.time() - 10 * 3600)
            clock = FakedClock(directory, time.strftime("%Y-%m-%d %H:%M:%S", then))
            env = dict(os.environ, **clock.env())
            seen = subprocess.run([sys.executable, "-c", STAT_PROBE, directory], env=env,
                                  check=True, capture_output=True, text=True, timeout=60)
            now, modified = (int(v) for v in seen.stdout.split())
            # The probe's clock is faked, or the check would say nothing.
            self.assertLess(now, time.time() - 9 * 3600, seen.stdout)
            self.assertEqual(modified, int(os.stat(directory).st_mtime), seen.stdout)

if __name__ == "__main__":
    unittest.main()
