# SPDX-License-Identifier: MIT
"""The real program's alarm and chime around what real wall clocks do: the night summer time
ends, a clock set back after the alarm was stopped, a short stall or step over the alarm's
second. The clock is set by libfaketime and the sound heard through OpenAL's wave writer, as in
test_alarm; the clock is moved only while the sound device is closed."""

import os
import signal
import time
import unittest
from datetime import datetime, timezone
from zoneinfo import ZoneInfo

from desktop import Desktop, wait_for
from test_alarm import CHARACTER, PINK, STOP_BUTTON, FifoCapture

BERLIN = ZoneInfo("Europe/Berlin")


def epoch(text, zone, fold=0):
    """Seconds since the epoch of "YYYY-MM-DD HH:MM:SS[.fraction]" in a zone; fold=1 is the
    second of the two times a clock set back shows."""
    whole, _, fraction = text.partition(".")
    moment = datetime.strptime(whole, "%Y-%m-%d %H:%M:%S").replace(tzinfo=zone, fold=fold)
    return moment.timestamp() + float("0." + (fraction or "0"))


def set_epoch(clock, seconds):
    """Sets the faked clock (desktop.FakedClock) to a moment given in seconds since the epoch,
    the way its own set does, so that no local time of the test's zone comes between."""
    clock.offset = seconds - time.time()
    with open(clock.path + ".new", "w") as f:
        f.write(f"{clock.offset:+.6f}\n")
    os.replace(clock.path + ".new", clock.path)


def local_text(seconds):
    """A moment as the test's own local time, as the faked clock's start is written."""
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(int(seconds)))


class WallClockTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.capture = None

    def tearDown(self):
        self.desktop.stop()
        if self.capture:
            self.capture.stop()

    def start(self, settings, zone, start):
        """The program in a zone (TZ), its clock at start (seconds since the epoch)."""
        directory = self.desktop.install(settings)
        self.capture = FifoCapture(directory)
        env = dict(self.capture.env, TZ=zone)
        program = self.desktop.start(directory, extra_env=env, faketime="@" + local_text(start))
        set_epoch(program.clock, start)
        window = self.desktop.find_window(CHARACTER)
        # The greeting has played and its device closed after the linger.
        wait_for(lambda: len(self.capture.finished()) >= 1, timeout=60, what="the greeting")
        return program, window

    def stop_shown(self, window):
        return self.desktop.share(window, STOP_BUTTON, lambda p: p == PINK) < 0.5

    def wait_for_program_time(self, clock, seconds, what):
        wait_for(lambda: clock.now() >= seconds, interval=0.005, timeout=60, what=what)

    def press_stop(self, window):
        x, y, width, height = STOP_BUTTON
        self.desktop.run(["xdotool", "mousemove", "--window", str(window),
                          str(x + width // 2), str(y + height // 2), "click", "1"])
        wait_for(lambda: not self.stop_shown(window), what="the Stop button hidden")

    def end(self, program):
        self.assertIsNone(program.poll())
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)

    # --- the chime -------------------------------------------------------------------------

    def test_both_two_oclocks_chime_the_night_summer_time_ends(self):
        # Character window; alarm off; chime on; first voice.
        settings = b"0,0,1,0,0,0,0,1,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        program, _ = self.start(settings, "Europe/Berlin", epoch("2026-10-25 01:58:00", BERLIN))
        clock = program.clock
        set_epoch(clock, epoch("2026-10-25 01:59:58.5", BERLIN))
        wait_for(lambda: len(self.capture.sounds()) >= 2, timeout=30, what="02:00 CEST's chime")
        wait_for(lambda: len(self.capture.finished()) >= 2, timeout=60, what="the device closed")

        # An hour on, 03:00 summer time is 02:00 winter time.
        set_epoch(clock, epoch("2026-10-25 02:59:58.5", BERLIN))
        second = epoch("2026-10-25 02:00:00", BERLIN, fold=1)
        wait_for(lambda: len(self.capture.sounds()) >= 3, timeout=30, what="02:00 CET's chime")
        chime = self.capture.sounds()[2]
        self.assertTrue(-0.3 < chime.start - (second - clock.offset) < 1.0, self.capture.sounds())
        self.end(program)

    # --- the alarm -------------------------------------------------------------------------

    def ring_and_stop(self, program, window, alarm):
        """Lets the alarm ring at alarm (seconds since the epoch), presses Stop and waits until
        the device has closed again."""
        clock = program.clock
        set_epoch(clock, alarm - 1.5)
        wait_for(lambda: self.stop_shown(window), timeout=30, what="the alarm")
        wait_for(lambda: len(self.capture.sounds()) >= 3, timeout=30, what="two ringing seconds")
        wait_for(lambda: 0.3 < clock.now() % 1.0 < 0.6, interval=0.01, what="mid-second")
        self.press_stop(window)
        heard = len(self.capture.sounds(complete=False))
        wait_for(lambda: len(self.capture.finished()) >= 2, timeout=60, what="the device closed")
        return heard

    def assert_quiet(self, program, window, heard, until, what):
        self.wait_for_program_time(program.clock, until, what)
        self.assertEqual(len(self.capture.sounds(complete=False)), heard, self.capture.sounds())
        self.assertFalse(self.stop_shown(window), "the alarm rings again")
        self.assertEqual(len(self.capture.playings), 2, "the device opened again")

    def test_the_clock_set_back_after_stop_does_not_ring_the_alarm_again(self):
        # Character window; alarm 07:00:00 on; chime off; first voice.
        settings = b"0,0,1,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        utc = timezone.utc
        program, window = self.start(settings, "UTC", epoch("2026-12-18 06:58:00", utc))
        heard = self.ring_and_stop(program, window, epoch("2026-12-18 07:00:00", utc))

        set_epoch(program.clock, epoch("2026-12-18 06:59:56.5", utc))
        self.assert_quiet(program, window, heard, epoch("2026-12-18 07:00:03", utc),
                          "07:00:03 once more")
        self.end(program)

    def test_an_alarm_in_the_hour_that_comes_twice_rings_once(self):
        # Character window; alarm 02:30:00 on; chime off; first voice.
        settings = b"0,0,1,2,30,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        program, window = self.start(settings, "Europe/Berlin",
                                     epoch("2026-10-25 02:28:00", BERLIN))
        heard = self.ring_and_stop(program, window, epoch("2026-10-25 02:30:00", BERLIN))

        # The clock goes on to 02:30 winter time, an hour after the first.
        set_epoch(program.clock, epoch("2026-10-25 02:29:56.5", BERLIN, fold=1))
        self.assert_quiet(program, window, heard, epoch("2026-10-25 02:30:03", BERLIN, fold=1),
                          "02:30:03 CET")
        self.end(program)

    def test_a_step_of_under_two_seconds_over_the_alarm_rings(self):
        # Character window; alarm 07:00:00 on; chime off; first voice.
        settings = b"0,0,1,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        utc = timezone.utc
        program, window = self.start(settings, "UTC", epoch("2026-12-18 06:58:00", utc))
        clock = program.clock
        set_epoch(clock, epoch("2026-12-18 06:59:58.5", utc))
        # From 06:59:59.45 on to 07:00:01.05, as a time server's step.
        self.wait_for_program_time(clock, epoch("2026-12-18 06:59:59.45", utc), "06:59:59.45")
        set_epoch(clock, epoch("2026-12-18 07:00:01.05", utc))
        wait_for(lambda: self.stop_shown(window), timeout=30, what="the alarm")
        wait_for(lambda: len(self.capture.sounds()) >= 2, timeout=30, what="a ringing second")
        self.end(program)

    def test_a_stall_over_the_alarm_rings(self):
        # Character window; alarm 07:00:00 on; chime off; first voice.
        settings = b"0,0,1,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        utc = timezone.utc
        program, window = self.start(settings, "UTC", epoch("2026-12-18 06:58:00", utc))
        clock = program.clock
        set_epoch(clock, epoch("2026-12-18 06:59:58.5", utc))
        # The program stopped from 06:59:59.50 to 07:00:01.20.
        self.wait_for_program_time(clock, epoch("2026-12-18 06:59:59.5", utc), "06:59:59.5")
        os.kill(program.pid, signal.SIGSTOP)
        try:
            self.wait_for_program_time(clock, epoch("2026-12-18 07:00:01.2", utc), "07:00:01.2")
        finally:
            os.kill(program.pid, signal.SIGCONT)
        wait_for(lambda: self.stop_shown(window), timeout=30, what="the alarm")
        wait_for(lambda: len(self.capture.sounds()) >= 2, timeout=30, what="a ringing second")
        self.end(program)


if __name__ == "__main__":
    unittest.main()
