# SPDX-License-Identifier: MIT
"""The position hand-over between the bar and the character window on a real X desktop, under
the window manager the run names: many switches in a row, with and without always on top, after
a drag of the bar and on the alarm's way from the bar, then exit and restart. The outer corner
is the frame's as drawn, the saved line is that corner, and the next start stands there."""

import os
import unittest

from desktop import Desktop, read, wait_for

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"

# A morning far from the alarm of these tests, for the cases that do not ring.
MORNING = "@2026-12-18 10:00:00"


def settings(top, left, mode, alarm=(7, 30, 0), alarm_enabled=0, top_most=0):
    hour, minute, second = alarm
    return (f"{top},{left},{mode},{hour},{minute},{second},{alarm_enabled},0,{top_most}\r\n"
            "\"\"\r\n\"\"\r\n0,0,0,0,0\r\n").encode()


class HandOverTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    # --- helpers ---

    def launch(self, data, faketime=MORNING, extra_env=None):
        self.directory = self.desktop.install(data)
        self.program = self.desktop.start(self.directory, faketime=faketime,
                                          extra_env=extra_env)
        return self.program

    def restart(self):
        self.program = self.desktop.start(self.directory, faketime=MORNING)
        return self.program

    def saved(self):
        return read(os.path.join(self.directory, "zozeduv.ini"))

    def mouse(self, *actions):
        self.desktop.run(["xdotool"] + [str(a) for a in actions])

    def double_click(self, x, y):
        self.desktop.double_click(x, y)

    def shown(self, name):
        """The window once the server has it mapped on the screen."""
        window = self.desktop.find_window(name)
        wait_for(lambda: "Map State: IsViewable" in
                 self.desktop.run(["xwininfo", "-id", str(window)], check=False),
                 what=f"{name!r} on the screen")
        return window

    def wait_at(self, window, corner, what):
        """Waits for the window's outer corner to reach corner; a window that stands anywhere
        else ends the wait with the place it has."""
        try:
            wait_for(lambda: self.desktop.frame(window) == corner, timeout=20, what=what)
        except AssertionError:
            self.fail(f"{what}: the outer corner is {self.desktop.frame(window)}, not {corner}")

    def switch(self, window, name):
        """A double-click on the shown window (the bar's text, or the photograph), which shows
        the other one; returns the other window."""
        x, y, _, _ = self.desktop.geometry(window)
        other = CHARACTER if name == COMPACT else COMPACT
        if name == COMPACT:
            self.double_click(x + 40, y + 8)
        else:
            self.double_click(x + 50, y + 50)
        wait_for(lambda: not self.desktop.visible_windows(name), what=f"{name!r} hidden")
        return self.shown(other), other

    def drag_bar(self, bar, start, end):
        """Drags the bar by its text from its corner start until its corner is at end."""
        grab = (start[0] + 40, start[1] + 8)
        dx, dy = end[0] - start[0], end[1] - start[1]
        self.mouse("mousemove", *grab, "mousedown", 1)
        for step in range(1, 5):
            self.mouse("mousemove", grab[0] + dx * step // 4, grab[1] + dy * step // 4)
            target = (start[0] + dx * step // 4, start[1] + dy * step // 4)
            wait_for(lambda: self.desktop.geometry(bar)[:2] == target,
                     what=f"the bar following the pointer to {target}")
        self.mouse("mouseup", 1)

    def exit_and_restart(self, name, line, corner):
        """Closes the shown window, which ends the program; the file keeps line, and the next
        start shows the same window at corner."""
        self.desktop.close(name)
        self.assertEqual(self.program.wait(timeout=60), 0)
        self.assertEqual(self.saved(), line)
        self.restart()
        window = self.shown(name)
        self.wait_at(window, corner, f"{name!r} after the restart")
        return window

    # --- the cases ---

    def test_twenty_switches_keep_the_corner_with_and_without_always_on_top(self):
        # 3000 and 1500 twips are 200 and 100 pixels.
        corner = (200, 100)
        for top_most in (0, 1):
            with self.subTest(top_most=top_most):
                try:
                    self.launch(settings(1500, 3000, 1, top_most=top_most))
                    window, name = self.shown(CHARACTER), CHARACTER
                    self.wait_at(window, corner, "the character window at the start")
                    for switch in range(1, 21):
                        window, name = self.switch(window, name)
                        self.wait_at(window, corner, f"{name!r} after switch {switch}")
                    # After twenty switches the character window is the shown one again.
                    self.assertEqual(name, CHARACTER)
                    self.exit_and_restart(name, settings(1500, 3000, 1, top_most=top_most),
                                          corner)
                    self.desktop.close(name)
                    self.assertEqual(self.program.wait(timeout=60), 0)
                finally:
                    # A failed round leaves no clock behind to hold the next one's place.
                    if self.program.poll() is None:
                        self.program.kill()
                        self.program.wait()

    def test_switches_on_a_scaled_screen_keep_the_corner(self):
        # The window manager counts in the screen's pixels; the frame's extents there need not
        # fill whole pixels of the clock's.
        for scale in ("1.5", "2"):
            with self.subTest(scale=scale):
                try:
                    self.launch(settings(1500, 3000, 1), extra_env={"QT_SCALE_FACTOR": scale})
                    corner = (round(200 * float(scale)), round(100 * float(scale)))
                    window, name = self.shown(CHARACTER), CHARACTER
                    self.wait_at(window, corner, "the character window at the start")
                    for switch in range(1, 11):
                        window, name = self.switch(window, name)
                        self.wait_at(window, corner, f"{name!r} after switch {switch}")
                    self.desktop.close(name)
                    self.assertEqual(self.program.wait(timeout=60), 0)
                    self.assertEqual(self.saved(), settings(1500, 3000, 1))
                finally:
                    if self.program.poll() is None:
                        self.program.kill()
                        self.program.wait()

    def test_a_dragged_bar_hands_its_corner_to_the_character_window_and_back(self):
        for top_most in (0, 1):
            with self.subTest(top_most=top_most):
                try:
                    self.dragged_bar_round(top_most)
                finally:
                    if self.program.poll() is None:
                        self.program.kill()
                        self.program.wait()

    def dragged_bar_round(self, top_most):
        self.launch(settings(600, 750, 0, top_most=top_most))
        bar = self.shown(COMPACT)
        self.wait_at(bar, (50, 40), "the bar at the start")
        self.drag_bar(bar, (50, 40), (130, 220))
        window, name = bar, COMPACT
        for switch in range(1, 7):
            window, name = self.switch(window, name)
            self.wait_at(window, (130, 220), f"{name!r} after switch {switch} since the drag")
        self.assertEqual(name, COMPACT)
        # The bar is dragged again, and hands the new corner on.
        self.drag_bar(window, (130, 220), (310, 170))
        for switch in range(1, 4):
            window, name = self.switch(window, name)
            self.wait_at(window, (310, 170),
                         f"{name!r} after switch {switch} since the second drag")
        self.assertEqual(name, CHARACTER)
        # 130 and 220 pixels are 1950 and 3300 twips; 310 and 170, 4650 and 2550.
        self.exit_and_restart(name, settings(2550, 4650, 1, top_most=top_most), (310, 170))
        self.desktop.close(name)
        self.assertEqual(self.program.wait(timeout=60), 0)

    def test_the_alarm_from_a_dragged_bar_rings_in_the_bars_corner(self):
        # The character window has been on the screen, and is hidden, out of its frame, when
        # the alarm shows it again.
        self.launch(settings(1500, 3000, 1, alarm=(7, 0, 0), alarm_enabled=1),
                    faketime="@2026-12-18 06:58:00")
        window = self.shown(CHARACTER)
        self.wait_at(window, (200, 100), "the character window at the start")
        bar, _ = self.switch(window, CHARACTER)
        self.wait_at(bar, (200, 100), "the bar")
        self.drag_bar(bar, (200, 100), (140, 230))
        self.program.clock.set("2026-12-18 06:59:58.5")
        window = self.shown(CHARACTER)
        self.assertEqual(self.desktop.visible_windows(COMPACT), [])
        self.wait_at(window, (140, 230), "the ringing character window")
        self.desktop.close(CHARACTER)
        self.assertEqual(self.program.wait(timeout=60), 0)
        # 140 and 230 pixels are 2100 and 3450 twips.
        self.assertEqual(self.saved(), settings(3450, 2100, 1, alarm=(7, 0, 0), alarm_enabled=1))

if __name__ == "__main__":
    unittest.main()
