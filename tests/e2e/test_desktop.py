# SPDX-License-Identifier: MIT
"""The desktop the end-to-end tests stand on, under the window manager the run names: its window
manager shares the test's session, so that it gets its share of busy cores, and a double-click
reaches a window with its two clicks stamped as close as a hand's."""

import os
import unittest

from desktop import Desktop, wait_for
from xwindows import GONE, XWindows

import Xlib.X  # noqa: E402 (found through xwindows' path)

# Qt's double-click time, which the clicks must fall well within.
DOUBLE_CLICK_MS = 400


def where_clicks_went(windows, window, heard):
    """Where the pointer is, what stands on the screen there and who holds the pointer, for a
    failure's message: the clicks go to the window under the pointer unless a client has
    grabbed it, or a compositor's overlay, which the root's children do not list, takes them."""
    display = windows.display
    root = display.screen().root
    pointer = root.query_pointer()
    under = pointer.child.id if pointer.child else 0
    lines = [f"pointer at ({pointer.root_x}, {pointer.root_y}) over {under:#x}"
             f" (the test's window {window.id:#x})"]
    grab = root.grab_pointer(False, Xlib.X.ButtonPressMask, Xlib.X.GrabModeAsync,
                             Xlib.X.GrabModeAsync, Xlib.X.NONE, Xlib.X.NONE, Xlib.X.CurrentTime)
    if grab == Xlib.X.GrabSuccess:
        display.ungrab_pointer(Xlib.X.CurrentTime)
        display.sync()
    names = {Xlib.X.GrabSuccess: "none", Xlib.X.AlreadyGrabbed: "held by another client",
             Xlib.X.GrabFrozen: "frozen by another client's grab"}
    lines.append(f"pointer grab: {names.get(grab, grab)}")
    lines.append("root's children, bottom to top "
                 "(id, x, y, width, height, mapped, override-redirect, input-only):")
    for child in root.query_tree().children:
        try:
            at, attributes = child.get_geometry(), child.get_attributes()
        except GONE:
            continue
        lines.append(f"  {child.id:#x} {at.x} {at.y} {at.width} {at.height} "
                     f"{attributes.map_state == Xlib.X.IsViewable} "
                     f"{bool(attributes.override_redirect)} "
                     f"{attributes.win_class == Xlib.X.InputOnly}")
    lines.append(f"compositor's overlay lets input through: {windows.overlay_passes_input()}")
    lines.append(f"events heard: {[(type(e).__name__, getattr(e, 'time', None)) for e in heard]}")
    return "\n".join(lines)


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
        watcher = XWindows(self.desktop.display, self.desktop.env.get("XAUTHORITY"))
        listener = watcher.display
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
            heard = []
            for _ in range(10):
                self.desktop.double_click(300, 300)
                presses = []

                def two_presses():
                    while listener.pending_events():
                        event = listener.next_event()
                        heard.append(event)
                        if event.type == Xlib.X.ButtonPress:
                            presses.append(event.time)
                    return len(presses) >= 2
                try:
                    wait_for(two_presses, what="the double-click's two presses")
                except AssertionError as error:
                    went = where_clicks_went(watcher, window, heard)
                    raise AssertionError(f"{error}: {went}") from None
                self.assertEqual(len(presses), 2)
                self.assertLess((presses[1] - presses[0]) & 0xFFFFFFFF, DOUBLE_CLICK_MS // 4)
        finally:
            watcher.close()


if __name__ == "__main__":
    unittest.main()
