# SPDX-License-Identifier: MIT
"""The real program with sound outputs that fail under it: OpenAL's wave writer pointed at a FIFO
whose reader stops reading but keeps it open, or closes it in the middle of a clip, and a stderr
pipe whose reader has gone. The clock runs on through each, and still saves when it ends."""

import fcntl
import os
import signal
import subprocess
import termios
import threading
import time
import unittest
import struct

from desktop import Desktop, read, wait_for
from test_voice import BellListener

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"
CAPTURE_RATE = 22050
# Compact bar at 40, 50 px; alarm 07:00:00 on; chime off; first voice.
ALARM_AT_SEVEN = b"600,750,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
# Trailing bytes are never written back, so a file without them shows that a save ran.
TAIL = b"tail"
# The character window at 40, 50 px, no alarm.
CHARACTER_MODE = b"600,750,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
F_GETPIPE_SZ = 1032


class FifoReader:
    """The wave writer's file as a FIFO, opened for reading before the program starts (so that
    the writer's opening does not wait), read until `limit` bytes have come, then either left
    unread but open (a reader that hangs) or closed (a reader that went away)."""

    def __init__(self, directory, limit, close_at_limit):
        self.path = os.path.join(directory, "out.wav")
        os.mkfifo(self.path)
        self.fd = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
        self.pipe_size = fcntl.fcntl(self.fd, F_GETPIPE_SZ)
        self.limit = limit
        self.close_at_limit = close_at_limit
        self.count = 0
        self.reached = threading.Event()
        self._stopping = False
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        conf = os.path.join(directory, "alsoft.conf")
        with open(conf, "w") as f:
            f.write("[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\n"
                    f"frequency={CAPTURE_RATE}\n[wave]\nfile={self.path}\n")
        self.env = {"ALSOFT_CONF": conf, "ALSOFT_DRIVERS": "wave"}

    def _read(self):
        while not self._stopping and self.count < self.limit:
            try:
                data = os.read(self.fd, min(4096, self.limit - self.count))
            except BlockingIOError:
                data = None
            if data:
                self.count += len(data)
            else:
                time.sleep(0.005)  # nothing written yet, or no writer yet
        if self.close_at_limit and not self._stopping:
            os.close(self.fd)
            self.fd = None
        self.reached.set()

    def queued(self):
        """Bytes written into the FIFO and not read."""
        buf = struct.pack("i", 0)
        return struct.unpack("i", fcntl.ioctl(self.fd, termios.FIONREAD, buf))[0]

    def full(self):
        """The writer is held up: what it has put in leaves no room for another of its writes."""
        return self.queued() >= self.pipe_size - 8192

    def stop(self):
        self._stopping = True
        self._thread.join()
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


class SoundOutputTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)
        self.bell = BellListener(self.desktop.display)
        self.addCleanup(self.bell.close)

    def fifo(self, directory, limit, close_at_limit):
        reader = FifoReader(directory, limit, close_at_limit)
        self.addCleanup(reader.stop)
        return reader

    def labels(self, window):
        """The raw pixels of the window's client from its labels on (right of the portrait in
        the character window; the whole bar in the compact one)."""
        x, y, width, height = self.desktop.geometry(window)
        path = os.path.join(self.desktop.tmp, f"labels-{time.monotonic_ns()}.rgb")
        self.desktop.run(["import", "-silent", "-window", "root", "-crop",
                          f"{width}x{height}+{x}+{y}", f"rgb:{path}"])
        data = read(path)
        os.remove(path)
        return data

    def check_ticking(self, program, window, changes=3):
        """The displayed time goes on changing: `changes` different pictures of the labels in a
        row."""
        shown = []

        def ticked():
            self.assertIsNone(program.poll(), "the program has died")
            picture = self.labels(window)
            if not shown or picture != shown[-1]:
                shown.append(picture)
            return len(shown) > changes
        wait_for(ticked, timeout=60, interval=0.1, what="the displayed time changing")

    def check_signal_saves_at_once(self, program, ini):
        program.send_signal(signal.SIGTERM)
        sent = time.monotonic()
        try:
            status = program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("SIGTERM did not end the program")
        ended = time.monotonic() - sent
        self.assertEqual(status, 0)
        self.assertLess(ended, 1.0, "SIGTERM took longer than a second")
        saved = read(ini)
        self.assertFalse(saved.endswith(TAIL), saved)
        self.assertEqual(saved.count(b"\r\n"), 4, saved)

    def test_an_output_that_stops_taking_sound_leaves_the_clock_running(self):
        directory = self.desktop.install(ALARM_AT_SEVEN + TAIL)
        # A second of sound is read, the greeting's, then nothing more: the FIFO fills and the
        # writer, OpenAL's mixer, waits in write() for as long as the reader keeps it open.
        reader = self.fifo(directory, 44 + 2 * CAPTURE_RATE, close_at_limit=False)
        program = self.desktop.start(directory, extra_env=reader.env,
                                     faketime="@2026-12-18 06:58:00")
        clock = program.clock
        self.desktop.find_window(COMPACT)
        reader.reached.wait(timeout=60)
        self.assertTrue(reader.reached.is_set(), "the greeting never reached the FIFO")
        wait_for(reader.full, timeout=60, what="the FIFO full")

        # The alarm rings two seconds from here. Each ringing second needs the sound device,
        # whose mixer is stuck (if the device still lingers) or whose closing is (if it does not).
        clock.set("2026-12-18 06:59:58")
        window = self.desktop.find_window(CHARACTER, timeout=30)
        # The program gives the stuck output up and beeps instead, each second, as without a
        # device; the clock ticks on meanwhile.
        wait_for(lambda: self.bell.bells >= 2, timeout=60, what="ringing seconds beeping")
        self.check_ticking(program, window)
        self.assertIsNone(program.poll())
        # Past the moment at which the program lets an idle sound library go.
        until = clock.now() + 12
        wait_for(lambda: clock.now() > until, timeout=60, what="the library's unloading")
        self.check_ticking(program, window)
        self.assertIsNone(program.poll())
        self.check_signal_saves_at_once(program, os.path.join(directory, "zozeduv.ini"))

    def test_an_output_closed_in_the_middle_of_the_greeting_leaves_the_clock_running(self):
        directory = self.desktop.install(CHARACTER_MODE + TAIL)
        # 20 000 bytes are less than half a second: the greeting is still being written.
        reader = self.fifo(directory, 20000, close_at_limit=True)
        program = self.desktop.start(directory, extra_env=reader.env)
        window = self.desktop.find_window(CHARACTER)
        reader.reached.wait(timeout=60)
        self.assertTrue(reader.reached.is_set(), "the greeting never reached the FIFO")
        self.check_ticking(program, window)
        self.assertIsNone(program.poll(), "the program died when its sound output closed")
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertFalse(read(os.path.join(directory, "zozeduv.ini")).endswith(TAIL))

    def test_a_closed_stderr_pipe_leaves_the_clock_running(self):
        directory = self.desktop.install(ALARM_AT_SEVEN + TAIL)
        env = dict(self.desktop.env)
        # No such driver: the program says so on stderr, then beeps.
        env["ALSOFT_DRIVERS"] = "bogus"
        # As (zozeduv) 2>&1 | true: the pipe's reader has gone before the program writes.
        out, into = os.pipe()
        os.close(out)
        program = subprocess.Popen([os.path.join(directory, "zozeduv")], env=env,
                                   stdin=subprocess.DEVNULL, stdout=into, stderr=into)
        os.close(into)
        self.desktop.programs.append(program)
        bar = self.desktop.find_window(COMPACT)
        wait_for(lambda: self.bell.bells >= 1, timeout=60, what="the greeting's beep")
        self.check_ticking(program, bar)
        self.assertIsNone(program.poll(), "the program died writing to stderr")
        self.check_signal_saves_at_once(program, os.path.join(directory, "zozeduv.ini"))


if __name__ == "__main__":
    unittest.main()
