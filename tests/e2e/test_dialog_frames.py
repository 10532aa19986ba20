# SPDX-License-Identifier: MIT
"""The two dialogs stand in the middle of the screen by the frame the window manager gives them,
also when the window manager is slow to say how wide that frame is."""

import os
import signal
import unittest

from desktop import Desktop, wait_for

COMPACT = "Form2"
SETTINGS = "アラームと時報の設定"
ABOUT = "ミポちゃんCLOCKのバージョン情報"

# The compact bar at 100, 200 px; alarm 00:00:00 off, chime off, first voice. The bar has no
# frame, and the character window has never been shown: no other window of the program tells
# the dialogs what frame to expect.
START = b"1500,3000,0,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
NOON = "@2026-12-18 12:00:00"
GREEN = (0, 255, 0)
BAR_LEFT = (2, 3, 5, 10)

# The menu items' places from the top and the dialogs' client sizes in pixels.
DIALOGS = ((2, SETTINGS, (232, 208)), (4, ABOUT, (230, 130)))


def half_up(value):
    return int(value + 0.5)


class DialogFramesTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def key(self, *keys):
        self.desktop.run(["xdotool", "key", "--delay", "60"] + list(keys))

    def open_menu(self, window):
        x, y, _, _ = self.desktop.geometry(window)
        self.desktop.run(["xdotool", "mousemove", str(x + 40), str(y + 8), "click", "3"])
        wait_for(self.desktop.popups, what="the popup menu")

    def centred_place(self, window):
        """Where the frame's corner belongs: (screen − outer size) / 2, worked in twips."""
        left, right, top, bottom = self.desktop.frame_extents(window)
        _, _, width, height = self.desktop.geometry(window)
        outer_w, outer_h = width + left + right, height + top + bottom
        return (half_up((self.desktop.width * 15 - outer_w * 15) / 2 / 15),
                half_up((self.desktop.height * 15 - outer_h * 15) / 2 / 15))

    def placement(self, window):
        """How the dialog stands, for a failure's message."""
        return (f"client {self.desktop.geometry(window)}, "
                f"frame extents {self.desktop.frame_extents(window)}, "
                f"frame at {self.desktop.frame(window)}, "
                f"centred at {self.centred_place(window)}; {self.desktop.report()}")

    def test_dialogs_are_centred_by_the_frame_a_window_manager_held_up_gives_them(self):
        program = self.desktop.start(self.desktop.install(START), faketime=NOON)
        bar = self.desktop.find_window(COMPACT)
        wait_for(lambda: self.desktop.share(bar, BAR_LEFT, lambda p: p == GREEN) > 0.9,
                 what="green bar")
        manager = self.desktop.window_manager.pid
        for downs, title, client_size in DIALOGS:
            with self.subTest(title):
                self.open_menu(bar)
                self.key(*(["Down"] * downs))
                # The window manager stops, as on a busy machine, while the dialog is shown:
                # it frames the dialog, and says how wide the frame is, only once it goes on.
                os.kill(manager, signal.SIGSTOP)
                try:
                    self.key("Return")
                    dialog = wait_for(lambda: self.desktop.native_windows(title),
                                      what=f"{title}'s window")[0]
                    # Once the dialog's program answers, it is in the dialog's own event loop:
                    # the dialog has been shown, and waits for the window manager to map it.
                    self.desktop.settle(dialog)
                finally:
                    os.kill(manager, signal.SIGCONT)
                dialog = self.desktop.find_window(title)
                self.desktop.framed(dialog)
                self.assertEqual(self.desktop.geometry(dialog)[2:], client_size)
                try:
                    wait_for(lambda: self.desktop.frame(dialog) == self.centred_place(dialog),
                             what=f"{title} centred by its frame")
                except AssertionError as error:
                    raise AssertionError(f"{error}: {self.placement(dialog)}") from None
                self.desktop.close(title)
                wait_for(lambda: not self.desktop.visible_windows(title), what=f"{title} closed")
                self.desktop.settle(bar)
        self.assertIsNone(program.poll())
        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
