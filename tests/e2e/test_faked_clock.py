# SPDX-License-Identifier: MIT
"""The tests' faked wall clock holds in every thread of a program at once. The program reads it
from its own threads and OpenAL's mixer from another; the mixer paces the wave writer by it, so
a single reading of the real time in between makes the writer take the step back and then the
step forward as hours of stream to catch up on."""

import os
import subprocess
import tempfile
import time
import unittest

from desktop import BUILD_DIR, FakedClock

READERS = os.path.join(BUILD_DIR, "clock-readers")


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


if __name__ == "__main__":
    unittest.main()
