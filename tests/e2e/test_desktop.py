# SPDX-License-Identifier: MIT
"""The desktop the end-to-end tests stand on, under the window manager the run names: its window
manager shares the test's session, so that it gets its share of busy cores, and a double-click
reaches a window with its two clicks stamped as close as a hand's."""

import os
import unittest

from desktop import Desktop, wait_for
from xwindows import XWindows

import Xlib.X  # noqa: E402 (found through xwindows' path)

# Qt's double-click time, which the clicks must fall well within.
DOUBLE_CLICK_MS = 400


class DesktopTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def test_the_window_manager_runs_in_the_tests_session_in_a_group_of_its_own(self):
        # The kernel shares a core among sessions before the processes in each; a window
        # manager in a session of its own was left waiting for a core for a minute.
        manager = self.desktop.window_manager.pid
        self.assertEqual(os.getsid(manager), os.getsid(0))
        # stop() ends the group, a bus with its services too.
        self.assertEqual(os.getpgid(manager), manager)

    def test_a_double_click_is_stamped_within_the_double_click_time(self):
        # A connection of the test's own, whose events nothing else reads.
        listener = XWindows(self.desktop.display, self.desktop.env.get("XAUTHORITY")).display
        try:
            screen = listener.screen()
            window = screen.root.create_window(
                200, 200, 300, 300, 0, screen.root_depth, override_redirect=1,
                event_mask=Xlib.X.ButtonPressMask | Xlib.X.StructureNotifyMask)
            window.map()
            listener.sync()

            def mapped():
                while listener.pending_events():
                    if listener.next_event().type == Xlib.X.MapNotify:
                        return True
                return False
            wait_for(mapped, what="the test's window mapped")
            for _ in range(10):
                self.desktop.double_click(300, 300)
                presses = []

                def two_presses():
                    while listener.pending_events():
                        event = listener.next_event()
                        if event.type == Xlib.X.ButtonPress:
                            presses.append(event.time)
                    return len(presses) >= 2
                wait_for(two_presses, what="the double-click's two presses")
                self.assertEqual(len(presses), 2)
                self.assertLess((presses[1] - presses[0]) & 0xFFFFFFFF, DOUBLE_CLICK_MS // 4)
        finally:
            listener.close()


if __name__ == "__main__":
    unittest.main()
