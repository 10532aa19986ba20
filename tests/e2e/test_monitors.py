# SPDX-License-Identifier: MIT
"""Two monitors side by side, as mutter's XWayland gives them to an X client: a window on the
second monitor keeps its place across exit and restart, its alarm settings with it, and a file
whose corner lies beyond today's monitors loads whole, the window brought onto a screen."""

import os
import unittest

from desktop import Desktop, read, wait_for

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"
MORNING = "@2026-12-18 10:00:00"
MONITOR = (1280, 1024)


def settings(top, left, mode):
    """The corner and the mode given; the alarm at 7:30:15 on, the chime on, the second voice."""
    return (f"{top},{left},{mode},7,30,15,1,1,0\r\n"
            "\"\"\r\n\"\"\r\n1,0,0,0,0\r\n").encode()


class MonitorsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = None

    def tearDown(self):
        if self.desktop:
            self.desktop.stop()

    def launch(self, monitors, data):
        self.desktop = Desktop(wm=Desktop.XWAYLAND, monitors=monitors)
        self.directory = self.desktop.install(data)
        return self.start()

    def start(self):
        self.program = self.desktop.start(self.directory, faketime=MORNING)
        return self.program

    def saved(self):
        return read(os.path.join(self.directory, "zozeduv.ini"))

    def shown(self, name):
        window = self.desktop.find_window(name)
        wait_for(lambda: "Map State: IsViewable" in
                 self.desktop.run(["xwininfo", "-id", str(window)], check=False),
                 what=f"{name!r} on the screen")
        return window

    def wait_at(self, window, corner, what):
        try:
            wait_for(lambda: self.desktop.frame(window) == corner, timeout=20, what=what)
        except AssertionError:
            self.fail(f"{what}: the outer corner is {self.desktop.frame(window)}, not {corner}")

    def mouse(self, *actions):
        self.desktop.run(["xdotool"] + [str(a) for a in actions])

    def test_a_bar_dragged_onto_the_second_monitor_comes_back_there_with_its_alarm(self):
        self.launch([MONITOR, MONITOR], settings(600, 750, 0))
        bar = self.shown(COMPACT)
        self.wait_at(bar, (50, 40), "the bar at the start")
        # By its text, across the monitors' border, to 1800, 300.
        self.mouse("mousemove", 90, 48, "mousedown", 1)
        for x, y in ((700, 150), (1400, 250), (1840, 308)):
            self.mouse("mousemove", x, y)
            wait_for(lambda: self.desktop.geometry(bar)[:2] == (x - 40, y - 8),
                     what=f"the bar following the pointer to {x - 40},{y - 8}")
        self.mouse("mouseup", 1)
        # On the second monitor the bar hands its place to the character window and back.
        self.desktop.double_click(1840, 308)
        window = self.shown(CHARACTER)
        self.wait_at(window, (1800, 300), "the character window on the second monitor")
        self.desktop.close(CHARACTER)
        self.assertEqual(self.program.wait(timeout=60), 0)
        # 1800 and 300 pixels are 27000 and 4500 twips.
        self.assertEqual(self.saved(), settings(4500, 27000, 1))

        self.start()
        window = self.shown(CHARACTER)
        self.wait_at(window, (1800, 300), "the character window after the restart")
        self.desktop.close(CHARACTER)
        self.assertEqual(self.program.wait(timeout=60), 0)
        self.assertEqual(self.saved(), settings(4500, 27000, 1))

    def test_a_corner_beyond_todays_monitors_loads_whole_with_the_window_on_a_screen(self):
        # Saved on a second monitor that is gone: 30000 twips are 2000 pixels, beyond the one
        # monitor of 1280.
        self.launch([MONITOR], settings(4500, 30000, 1))
        window = self.shown(CHARACTER)
        # The character window's client, 321 pixels wide, at the screen's right edge.
        self.wait_at(window, (1280 - 321, 300), "the character window on the screen")
        self.desktop.close(CHARACTER)
        self.assertEqual(self.program.wait(timeout=60), 0)
        # The alarm, the chime and the voice as they were; the corner where the window stood.
        self.assertEqual(self.saved(), settings(4500, (1280 - 321) * 15, 1))


if __name__ == "__main__":
    unittest.main()
