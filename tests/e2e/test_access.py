# SPDX-License-Identifier: MIT
"""The real program as a screen reader meets it, through AT-SPI on the session bus: every control
of the two display windows and the two dialogs has a name, the time label reads the time, and
the alarm and chime indicators say the state they show. Runs under dbus-run-session."""

import os
import re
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
COMPACT = "Form2"
SETTINGS = "アラームと時報の設定"
ABOUT = "ミポちゃんCLOCKのバージョン情報"

ALARM_OFF, ALARM_ON = "アラーム：オフ", "アラーム：オン"
CHIME_OFF, CHIME_ON = "時報：オフ", "時報：オン"

# Character mode at 100, 200 px; alarm 07:05:09 off, chime on, first voice. The clock stands at
# noon, far from the alarm the test switches on.
START = b"3000,1500,1,7,5,9,0,1,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
NOON = "@2026-12-18 12:00:00"


class AccessTest(unittest.TestCase):
    def setUp(self):
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            self.fail("needs a session bus: run under dbus-run-session")
        # The accessibility bus is started on demand; Qt looks for it once, at its start, so
        # it is asked for before the program starts.
        pyatspi.Registry.getDesktop(0)
        self.desktop = Desktop()

    def launch(self, settings):
        self.directory = self.desktop.install(settings)
        self.program = self.desktop.start(self.directory, faketime=NOON,
                                          extra_env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})

    def tearDown(self):
        self.desktop.stop()

    # --- what the screen reader finds ---

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "zozeduv":
                return app
        return None

    def window(self, title):
        """The program's top-level window of that title, once AT-SPI shows it."""
        def find():
            app = self.application()
            if app is None:
                return None
            for i in range(app.childCount):
                child = app.getChildAtIndex(i)
                if child is not None and child.name == title:
                    return child
            return None
        return wait_for(find, timeout=60, what=f"{title!r} through AT-SPI")

    @staticmethod
    def controls(window):
        """Every control below the window, shown or hidden, as (role, name, object)."""
        found = []

        def walk(node):
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                found.append((child.getRoleName(), child.name, child))
                walk(child)
        walk(window)
        return found

    def assert_all_named(self, window, title):
        controls = self.controls(window)
        self.assertTrue(controls, f"{title!r} shows no controls")
        unnamed = [role for role, name, _ in controls if not name.strip()]
        self.assertEqual(unnamed, [], f"controls without a name in {title!r}")
        return controls

    @staticmethod
    def names(controls, role):
        return sorted(name for r, name, _ in controls if r == role)

    @staticmethod
    def by_name(controls, role, name):
        return next(node for r, n, node in controls if r == role and n == name)

    def do(self, node, action):
        """Carries out one of the control's actions, as a screen reader's user does."""
        actions = node.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        self.assertIn(action, names)
        actions.doAction(names.index(action))

    def open_from_menu(self, window, downs, title):
        x, y, _, _ = self.desktop.geometry(window)
        self.desktop.run(["xdotool", "mousemove", str(x + 40), str(y + 40), "click", "3"])
        wait_for(self.desktop.popups, what="the popup menu")
        self.desktop.run(["xdotool", "key", "--delay", "60"] + ["Down"] * downs + ["Return"])
        return self.window(title)

    # --- the test ---

    def test_every_control_has_a_name_and_the_indicators_follow_the_state(self):
        self.launch(START)
        x_window = self.desktop.find_window(CHARACTER)
        character = self.window(CHARACTER)
        controls = self.assert_all_named(character, CHARACTER)
        self.assertIn("ミポちゃん", self.names(controls, "image"))
        self.assertIn("止める", self.names(controls, "push button"))
        # The alarm is off and the chime on: both bulbs say so, and so does the alarm clock.
        wait_for(lambda: self.names(self.controls(character), "image")
                 == sorted(["ミポちゃん", ALARM_OFF, ALARM_OFF, CHIME_ON]),
                 what="the indicators' names")

        # The time label reads the time and follows the clock.
        def time_label():
            names = [n for n in self.names(self.controls(character), "label")
                     if re.fullmatch(r"\d\d:\d\d:\d\d", n) and n != "07:05:09"]
            return names[0] if names else None
        first = wait_for(time_label, what="the time label")
        wait_for(lambda: time_label() not in (None, first),
                 what="the time label's name following the clock")
        self.assertIn("07:05:09", self.names(self.controls(character), "label"))

        # The bar, hidden, has its names too.
        self.assert_all_named(self.window(COMPACT), COMPACT)

        # The settings dialog: the alarm switched on by its check box, through AT-SPI.
        dialog = self.open_from_menu(x_window, 2, SETTINGS)
        controls = self.assert_all_named(dialog, SETTINGS)
        self.assertEqual(self.names(controls, "scroll bar"),
                         sorted(["アラームの時", "アラームの分", "アラームの秒"]))
        self.assertIn("試聴", self.names(controls, "push button"))
        self.assertEqual(self.names(controls, "image"), sorted([ALARM_OFF, ALARM_OFF, CHIME_ON]))
        self.do(self.by_name(controls, "check box", "有効にする"), "Toggle")
        wait_for(lambda: self.names(self.controls(dialog), "image")
                 == sorted([ALARM_ON, ALARM_ON, CHIME_ON]), what="the dialog's bulbs named on")
        self.do(self.by_name(controls, "check box", "時報を鳴らす"), "Toggle")
        wait_for(lambda: self.names(self.controls(dialog), "image")
                 == sorted([ALARM_ON, ALARM_ON, CHIME_OFF]), what="the alarm clock named off")
        self.do(self.by_name(controls, "push button", "閉じる"), "Press")
        wait_for(lambda: not self.desktop.visible_windows(SETTINGS), what="the dialog closed")

        # Back in the character window, its indicators say the new states.
        wait_for(lambda: self.names(self.controls(character), "image")
                 == sorted(["ミポちゃん", ALARM_ON, ALARM_ON, CHIME_OFF]),
                 what="the character window's indicators named anew")

        # The about box.
        about = self.open_from_menu(x_window, 4, ABOUT)
        controls = self.assert_all_named(about, ABOUT)
        self.assertEqual(self.names(controls, "image"), ["ミポちゃんCLOCKのアイコン"])
        self.do(self.by_name(controls, "push button", "OK"), "Press")
        wait_for(lambda: not self.desktop.visible_windows(ABOUT), what="the about box closed")

        self.desktop.close(CHARACTER)
        self.assertEqual(self.program.wait(timeout=60), 0)

    def test_after_stop_no_hidden_button_is_focused_when_a_menu_closes(self):
        # Character mode at 100, 200 px; alarm 12:00:02 on, chime off: it rings just after the
        # start.
        self.launch(b"3000,1500,1,12,0,2,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n")
        x_window = self.desktop.find_window(CHARACTER)
        character = self.window(CHARACTER)
        stop = self.by_name(self.controls(character), "push button", "止める")
        wait_for(lambda: stop.getState().contains(pyatspi.STATE_SHOWING), what="止める shown")
        wait_for(lambda: stop.getState().contains(pyatspi.STATE_FOCUSED), what="止める focused")
        # Pressed once the alarm's own second is over, so that it rings no more.
        clock = self.program.clock
        past = clock.now() + 1.3
        wait_for(lambda: clock.now() > past, what="the alarm's second over")
        x, y, _, _ = self.desktop.geometry(x_window)
        self.desktop.run(["xdotool", "mousemove", str(x + 289), str(y + 20), "click", "1"])
        wait_for(lambda: not stop.getState().contains(pyatspi.STATE_SHOWING), what="止める hidden")

        # A popup menu opened over the window and closed with Esc, once the stopped alarm is
        # idle and the menu opens.
        def menu_opened():
            self.desktop.run(["xdotool", "mousemove", str(x + 40), str(y + 40), "click", "3"])
            try:
                return wait_for(self.desktop.popups, timeout=1, what="the popup menu")
            except AssertionError:
                return None
        wait_for(menu_opened, what="the popup menu")
        self.desktop.run(["xdotool", "key", "Escape"])
        wait_for(lambda: not self.desktop.popups(), what="the menu closed")
        # Menus leave the focus where they found it; AT-SPI hears of it a moment later.
        wait_for(lambda: character.getState().contains(pyatspi.STATE_ACTIVE),
                 what="the character window active")
        # A focus handed to a hidden button as the menu closed would reach AT-SPI as an event
        # some time after the program dealt with it, and the states read here come from the
        # library's record of those events; no state tells that every such event has come, so
        # this waits a while for one that ought never to come.
        time.sleep(0.3)
        focused = [name for role, name, node in self.controls(character)
                   if node.getState().contains(pyatspi.STATE_FOCUSED)]
        self.assertEqual(focused, [])

        self.desktop.close(CHARACTER)
        self.assertEqual(self.program.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
