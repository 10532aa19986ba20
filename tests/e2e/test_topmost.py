# SPDX-License-Identifier: MIT
"""Always on top through many mode switches and the dialogs, on a real X desktop: each window
keeps its one native window, the shared outer corner and its window manager hints, and the exit
saves the place and the alarm whole."""

import os
import unittest

from desktop import Desktop, read, wait_for

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"
SETTINGS = "アラームと時報の設定"
BLACK = (0, 0, 0)



def settings(top_most):
    """Character mode at 100, 80 px, alarm 07:30:15 on, chime on, the random voice."""
    return f"1200,1500,1,7,30,15,1,1,{top_most}\r\n\"\"\r\n\"\"\r\n2,0,0,0,0\r\n".encode()


# The clock stands at ten in the morning, far from the alarm.
CORNER = (100, 80)
MORNING = "@2026-12-18 10:00:00"


class TopMostTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.ids = {}
        self.trip = "at the start"
        self.top_most = 1

    def launch(self, top_most):
        self.top_most = top_most
        self.directory = self.desktop.install(settings(top_most))
        self.program = self.desktop.start(
            self.directory, faketime=MORNING,
            extra_env={"QT_LOGGING_RULES": "qt.qpa.*=true"})

    def tearDown(self):
        self.desktop.stop()

    # --- eyes and hands ---

    def key(self, *keys):
        self.desktop.run(["xdotool", "key", "--delay", "60"] + list(keys))

    def click(self, x, y, button=1):
        self.desktop.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def pixel(self, x, y):
        return self.desktop.pixel(x, y)

    def shown(self, name):
        """The window, once it alone of the two is on the screen and painted; the same native
        window as the last time it was shown."""
        other = COMPACT if name == CHARACTER else CHARACTER
        window = self.desktop.find_window(name)
        wait_for(lambda: not self.desktop.visible_windows(other), what=f"{other!r} hidden")

        def painted():
            if not self.desktop.viewable(window):
                return False
            x, y, _, _ = self.desktop.geometry(window)
            return self.pixel(x + 2, y + 2) != BLACK
        wait_for(painted, what=f"{name!r} painted")
        self.assertEqual(self.ids.setdefault(name, window), window,
                         f"{self.trip}: {name!r} came back as another native window")
        return window

    def popups(self):
        return self.desktop.popups()

    def menu(self, window, *keys):
        """Opens the popup menu over the window and picks an item with the keyboard."""
        x, y, _, _ = self.desktop.geometry(window)
        self.click(x + 30, y + 8, button=3)
        wait_for(self.popups, what="popup menu")
        self.key(*keys)
        wait_for(lambda: not self.popups(), what="menu closed")

    def above(self, window):
        return "_NET_WM_STATE_ABOVE" in self.desktop.net_wm_state(window)

    def assert_in_place(self, window, name):
        """The outer corner within a pixel of where it started, always on top as asked, and the
        bar out of the task bar and the pager."""
        def near():
            x, y = self.desktop.frame(window)
            return abs(x - CORNER[0]) <= 1 and abs(y - CORNER[1]) <= 1
        try:
            wait_for(near, what=f"{name!r} at {CORNER}")
        except AssertionError:
            self.fail(f"{self.trip}: {name!r} at {self.desktop.frame(window)}, not {CORNER}; "
                      f"{self.desktop.report()}")
        wait_for(lambda: self.above(window) == bool(self.top_most),
                 what=f"{self.trip}: {name!r} above: {bool(self.top_most)}")
        if name == COMPACT:
            state = self.desktop.net_wm_state(window)
            self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state, self.trip)
            self.assertIn("_NET_WM_STATE_SKIP_PAGER", state, self.trip)

    def to_compact_by_double_click(self, character):
        x, y, _, _ = self.desktop.geometry(character)
        self.desktop.double_click(x + 50, y + 50)
        return self.shown(COMPACT)

    def to_character_by_double_click(self, bar):
        x, y, _, _ = self.desktop.geometry(bar)
        self.desktop.double_click(x + 40, y + 8)
        return self.shown(CHARACTER)

    def settings_dialog(self, window, name):
        """Opens and closes the settings dialog over the window: always on top is off while it
        is open and back afterwards, at the same corner."""
        self.menu(window, "Down", "Down", "Return")
        dialog = self.desktop.find_window(SETTINGS)
        wait_for(lambda: self.desktop.active_window() == dialog,
                 what="the dialog active")
        wait_for(lambda: not self.above(window),
                 what=f"{name!r} not above under the dialog")
        self.key("Return")  # 閉じる has the focus
        wait_for(lambda: not self.desktop.visible_windows(SETTINGS), what="the dialog closed")
        self.assert_in_place(window, name)

    # --- the round trips ---

    def test_round_trips_always_on_top(self):
        self.round_trips(1)

    def test_round_trips_not_on_top(self):
        self.round_trips(0)

    def round_trips(self, top_most):
        self.launch(top_most)
        character = self.shown(CHARACTER)
        self.assert_in_place(character, CHARACTER)
        self.settings_dialog(character, CHARACTER)

        for trip in range(8):
            self.trip = f"double-click round trip {trip + 1}"
            bar = self.to_compact_by_double_click(character)
            self.assert_in_place(bar, COMPACT)
            if trip == 0:
                self.settings_dialog(bar, COMPACT)
            character = self.to_character_by_double_click(bar)
            self.assert_in_place(character, CHARACTER)

        for trip in range(4):
            self.trip = f"menu round trip {trip + 1}"
            self.menu(character, "Down", "Right", "Return")
            bar = self.shown(COMPACT)
            self.assert_in_place(bar, COMPACT)
            self.menu(bar, "Down", "Right", "Down", "Return")
            character = self.shown(CHARACTER)
            self.assert_in_place(character, CHARACTER)
        self.trip = "after the round trips"

        # Always on top switched twice from the menu, then the exit from the menu.
        self.menu(character, "Down", "Down", "Down", "Return")
        wait_for(lambda: self.above(character) != bool(top_most),
                 what="always on top switched")
        self.menu(character, "Down", "Down", "Down", "Return")
        self.assert_in_place(character, CHARACTER)
        self.menu(character, *(["Down"] * 5), "Return")
        self.assertEqual(self.program.wait(timeout=60), 0)

        self.assertEqual(read(os.path.join(self.directory, "zozeduv.ini")), settings(top_most))
        log = read(self.program.log_path).decode(errors="replace")
        self.assertIn("qt.qpa.xcb", log)  # the platform's log was on
        self.assertNotIn("XCB error", log)
        self.assertNotIn("need to recreate window", log)


if __name__ == "__main__":
    unittest.main()
