# SPDX-License-Identifier: MIT
"""The real program when the system's time zone changes under it: in a mount namespace of its
own, another zone is bound over /etc/localtime while it runs, as a new zone arrives on a
running system. Its time label, read through AT-SPI on the session bus, shows the new zone's
time at once, and an alarm set in the new zone rings at its second. Binding a file needs root,
as CI runs. Runs under dbus-run-session."""

import calendar
import os
import re
import subprocess
import sys
import time
import unittest

try:
    import pyatspi
except ImportError:  # a Python of its own ahead of the system's on the PATH
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyatspi

from desktop import Desktop, wait_for

CHARACTER = "ミポちゃんCLOCK"
TOKYO = "/usr/share/zoneinfo/Asia/Tokyo"
# The Stop button in the character window's client area, and its colour while hidden.
STOP_BUTTON = (268, 10, 42, 20)
PINK = (255, 192, 255)
TIME = re.compile(r"(\d\d):(\d\d):(\d\d)")

# Character window; alarm 15:59:30 on; chime off; first voice.
SETTINGS = b"600,750,1,15,59,30,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
ALARM_TEXT = "15:59:30"


def local_text(utc):
    """The test's own local time "YYYY-MM-DD HH:MM:SS[.fraction]" of a UTC time so written,
    as the faked clock is set."""
    whole, _, fraction = utc.partition(".")
    seconds = calendar.timegm(time.strptime(whole, "%Y-%m-%d %H:%M:%S"))
    text = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(seconds))
    return text + ("." + fraction if fraction else "")


class TimeZoneTest(unittest.TestCase):
    def setUp(self):
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            self.fail("needs a session bus: run under dbus-run-session")
        self.assertEqual(os.geteuid(), 0, "binding a zone over /etc/localtime needs root")
        # Qt looks for the accessibility bus once, at its start, so it is asked for first.
        pyatspi.Registry.getDesktop(0)
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)
        # The zone comes from /etc/localtime, as on a desktop, not from TZ.
        self.desktop.env.pop("TZ", None)

    def start_in_own_mounts(self, directory, fake_start_utc):
        """Starts the program in a mount namespace of its own whose mounts propagate nowhere:
        its file is started through unshare, which then runs the program in its place, so the
        process the test knows is the program itself."""
        program = os.path.join(directory, "zozeduv")
        os.rename(program, program + ".bin")
        with open(program, "w") as f:
            f.write("#!/bin/sh\nexec unshare --mount --propagation private "
                    f"\"{program}.bin\"\n")
        os.chmod(program, 0o755)
        return self.desktop.start(directory, faketime="@" + local_text(fake_start_utc),
                                  extra_env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})

    def bind_over_localtime(self, pid, zone):
        subprocess.run(["nsenter", "--target", str(pid), "--mount",
                        "mount", "--bind", zone, "/etc/localtime"], check=True)

    # --- what AT-SPI shows ---

    def character_window(self):
        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is None or app.name != "zozeduv":
                    continue
                for j in range(app.childCount):
                    child = app.getChildAtIndex(j)
                    if child is not None and child.name == CHARACTER:
                        return child
            return None
        return wait_for(find, timeout=60, what="the character window through AT-SPI")

    @staticmethod
    def labels(node):
        found = []
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            if child.getRoleName() == "label":
                found.append(child)
            found.extend(TimeZoneTest.labels(child))
        return found

    def time_label(self, window):
        """The label that shows the time: a time that is not the alarm's."""
        def find():
            for label in self.labels(window):
                if TIME.fullmatch(label.name) and label.name != ALARM_TEXT:
                    return label
            return None
        return wait_for(find, timeout=60, what="the time label")

    def stop_shown(self, window):
        pixels = self.desktop.pixels(window, STOP_BUTTON)
        return sum(1 for p in pixels if p == PINK) / len(pixels) < 0.5

    # --- the test ---

    def test_a_zone_bound_over_localtime_shows_at_once_and_its_alarm_rings(self):
        self.assertTrue(os.path.exists(TOKYO), TOKYO)
        directory = self.desktop.install(SETTINGS)
        program = self.start_in_own_mounts(directory, "2026-12-18 06:58:00")
        clock = program.clock
        x_window = self.desktop.find_window(CHARACTER)
        with open(f"/proc/{program.pid}/maps") as f:
            self.assertIn("libfaketime", f.read(), "libfaketime is not loaded into the program")
        self.assertNotEqual(os.readlink(f"/proc/{program.pid}/ns/mnt"),
                            os.readlink("/proc/self/ns/mnt"), "the program shares the test's mounts")
        label = self.time_label(self.character_window())

        # UTC, until the zone changes five seconds into the minute.
        clock.set(local_text("2026-12-18 06:59:03.5"))
        wait_for(lambda: label.name in ("06:59:04", "06:59:05"), timeout=30,
                 what="06:59:04 UTC on the time label")
        wait_for(lambda: clock.now() % 60 >= 5.2, interval=0.01, timeout=30, what="06:59:05.2")
        bound_at = clock.now() % 60
        # The binding ends with the program's namespace.
        self.bind_over_localtime(program.pid, TOKYO)

        # Every UTC time shown after the binding lies within a second of it; then Tokyo, in the
        # same minute. (However late this loop reads the label, it sees no more UTC times.)
        seen = []

        def tokyo():
            name = label.name
            if not seen or seen[-1] != name:
                seen.append(name)
            return name.startswith("15:59:")
        wait_for(tokyo, interval=0.02, timeout=30, what="Tokyo's time on the time label")
        late = [name for name in seen
                if name.startswith("06:59:") and int(name[-2:]) > int(bound_at) + 1]
        self.assertEqual(late, [], f"UTC shown after the zone changed at :{bound_at:.1f}: {seen}")

        # The alarm set for 15:59:30 in Tokyo rings at that second.
        self.assertFalse(self.stop_shown(x_window), "the alarm rang too early")
        wait_for(lambda: self.stop_shown(x_window), timeout=60, what="the alarm at 15:59:30")
        shown = label.name
        self.assertTrue("15:59:30" <= shown < "16:00:00", shown)
        self.assertIsNone(program.poll())

        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
