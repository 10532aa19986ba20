# SPDX-License-Identifier: MIT
"""The two display windows on a real X desktop, used as a person would: the popup menu, the mode
switches at the same outer corner, dragging the bar, always on top, the task bar, the sizes and
colours, and closing."""

import os
import signal
import subprocess
import unittest

from desktop import (MWM_HINTS_DECORATIONS, Desktop, assert_close_box_alone, motif_hints, read,
                     wait_for)
from xwindows import Xutil

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"

PINK = (255, 192, 255)
GREEN = (0, 255, 0)
CYAN = (0, 255, 255)
BLACK = (0, 0, 0)

# A morning when no alarm of these tests is due, for the tests that switch the alarm on. The others
# run on the real clock.
MORNING = "@2026-12-18 10:00:00"


def settings(top, left, mode, alarm_enabled=0, chime_enabled=0, top_most=0):
    return (f"{top},{left},{mode},7,30,0,{alarm_enabled},{chime_enabled},{top_most}\r\n"
            "\"\"\r\n\"\"\r\n0,0,0,0,0\r\n").encode()


class WindowsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    # --- helpers: what a person sees and does ---

    def launch(self, data, faketime=None):
        self.directory = self.desktop.install(data)
        self.program = self.desktop.start(self.directory, faketime=faketime)
        return self.program

    def saved(self):
        return read(os.path.join(self.directory, "zozeduv.ini"))

    def pixel(self, x, y):
        return self.desktop.pixel(x, y)

    def mouse(self, *actions):
        self.desktop.run(["xdotool"] + [str(a) for a in actions])

    def double_click(self, x, y):
        self.desktop.double_click(x, y)

    def wait_shown(self, name):
        """The window once it is on the screen and painted, so that a click reaches it."""
        window = self.desktop.find_window(name)

        def painted():
            if not self.desktop.viewable(window):
                return False
            x, y, _, _ = self.desktop.geometry(window)
            return self.pixel(x + 2, y + 2) != BLACK
        wait_for(painted, what=f"{name!r} painted")
        return window

    def wait_gone(self, name):
        wait_for(lambda: not self.desktop.visible_windows(name), what=f"{name!r} hidden")

    def popups(self):
        return self.desktop.popups()

    def open_menu(self, x, y):
        self.mouse("mousemove", x, y, "click", 3)
        return wait_for(self.popups, what="popup menu")

    def choose(self, *keys):
        """Picks a menu item with the keyboard, as a person can: Down to it, Return."""
        self.mouse("key", "--delay", 60, *keys)
        wait_for(lambda: not self.popups(), what="menu closed")

    def choose_compact_mode(self):
        self.choose("Down", "Right", "Return")

    def choose_character_mode(self):
        self.choose("Down", "Right", "Down", "Return")

    def choose_top_most(self):
        self.choose("Down", "Down", "Down", "Return")

    def state(self, window):
        return self.desktop.net_wm_state(window)

    # --- the popup menu ---

    def test_right_click_opens_the_menu_at_the_pointer_over_either_window(self):
        self.launch(settings(1200, 1500, 1))
        window = self.wait_shown(CHARACTER)
        wait_for(lambda: self.desktop.frame(window) == (100, 80), what="frame at 100,80")
        x, y, _, _ = self.desktop.geometry(window)

        menu = self.open_menu(x + 60, y + 50)[0]
        mx, my, mw, mh = self.desktop.geometry(menu)
        self.assertEqual((mx, my), (x + 60, y + 50))
        self.assertGreater(mw, 0)
        self.mouse("key", "Escape")
        wait_for(lambda: not self.popups(), what="menu closed")
        # Closing the menu without a choice changes nothing.
        self.assertEqual(self.desktop.visible_windows(CHARACTER), [window])

        self.choose_compact_mode_from(x + 60, y + 50)
        bar = self.wait_shown(COMPACT)
        bx, by, _, _ = self.desktop.geometry(bar)
        menu = self.open_menu(bx + 30, by + 8)[0]
        self.assertEqual(self.desktop.geometry(menu)[:2], (bx + 30, by + 8))
        self.mouse("key", "Escape")

    def test_the_menu_key_and_shift_f10_open_the_menu_at_the_client_corner_of_either_window(self):
        self.launch(settings(1200, 1500, 1))
        window = self.wait_shown(CHARACTER)
        wait_for(lambda: self.desktop.frame(window) == (100, 80), what="frame at 100,80")
        wait_for(lambda: self.active_window() == window, what="the character window active")
        # The pointer stands elsewhere: the menu does not go to it.
        self.mouse("mousemove", 600, 500)
        for key in ("Menu", "shift+F10"):
            with self.subTest(window=CHARACTER, key=key):
                x, y, _, _ = self.desktop.geometry(window)
                self.mouse("key", key)
                menus = wait_for(self.popups, what=f"the menu from {key}")
                self.assertEqual(len(menus), 1)
                self.assertEqual(self.desktop.geometry(menus[0])[:2], (x, y))
                self.mouse("key", "Escape")
                wait_for(lambda: not self.popups(), what="menu closed")
                # Nothing opens it a second time after it has closed: once the program has
                # dealt with every key, no menu is on the screen.
                self.desktop.settle(window)
                self.assertEqual(self.popups(), [])

        self.mouse("key", "Menu")
        wait_for(self.popups, what="the menu")
        self.choose_compact_mode()
        bar = self.wait_shown(COMPACT)
        wait_for(lambda: self.active_window() == bar, what="the bar active")
        self.mouse("mousemove", 600, 500)
        for key in ("Menu", "shift+F10"):
            with self.subTest(window=COMPACT, key=key):
                self.mouse("key", key)
                menus = wait_for(self.popups, what=f"the menu from {key}")
                self.assertEqual(self.desktop.geometry(menus[0])[:2], (100, 80))
                self.mouse("key", "Escape")
                wait_for(lambda: not self.popups(), what="menu closed")

    def active_window(self):
        return self.desktop.active_window()

    def choose_compact_mode_from(self, x, y):
        self.open_menu(x, y)
        self.choose_compact_mode()

    # --- mode switches at the same outer corner ---

    def test_mode_switches_keep_the_outer_top_left_corner(self):
        self.launch(settings(1200, 1500, 1))
        window = self.wait_shown(CHARACTER)
        wait_for(lambda: self.desktop.frame(window) == (100, 80), what="frame at 100,80")

        # The person moves the character window by its caption bar first.
        fx, fy = self.desktop.frame(window)
        x, y, _, _ = self.desktop.geometry(window)
        caption = (x + 100, fy + (y - fy) // 2)
        self.mouse("mousemove", *caption, "mousedown", 1)
        self.mouse("mousemove", caption[0] + 93, caption[1] + 41)
        self.mouse("mousemove", caption[0] + 103, caption[1] + 47, "mouseup", 1)
        wait_for(lambda: self.desktop.frame(window) == (fx + 103, fy + 47), what="moved frame")
        corner = self.desktop.frame(window)

        x, y, _, _ = self.desktop.geometry(window)
        self.choose_compact_mode_from(x + 60, y + 50)
        bar = self.wait_shown(COMPACT)
        self.wait_gone(CHARACTER)
        wait_for(lambda: self.desktop.frame(bar) == corner, what=f"bar at {corner}")
        self.assertEqual(self.desktop.geometry(bar)[:2], corner)

        # A double-click on the bar brings the character window back, frame at the same corner.
        self.double_click(corner[0] + 40, corner[1] + 8)
        window = self.wait_shown(CHARACTER)
        self.wait_gone(COMPACT)
        wait_for(lambda: self.desktop.frame(window) == corner, what=f"frame at {corner}")

        # And a double-click on the photograph goes back to the bar.
        x, y, _, _ = self.desktop.geometry(window)
        self.double_click(x + 50, y + 50)
        bar = self.wait_shown(COMPACT)
        wait_for(lambda: self.desktop.frame(bar) == corner, what=f"bar at {corner}")

        self.desktop.close(COMPACT)
        self.assertEqual(self.program.wait(timeout=60), 0)
        self.assertEqual(self.saved(), settings(corner[1] * 15, corner[0] * 15, 0))

    def test_a_mode_command_in_its_own_mode_changes_nothing(self):
        self.launch(settings(1200, 1500, 1))
        window = self.wait_shown(CHARACTER)
        wait_for(lambda: self.desktop.frame(window) == (100, 80), what="frame at 100,80")
        x, y, _, _ = self.desktop.geometry(window)
        self.open_menu(x + 60, y + 50)
        self.choose_character_mode()
        self.assertEqual(self.desktop.visible_windows(CHARACTER), [window])
        self.assertEqual(self.desktop.visible_windows(COMPACT), [])
        self.assertEqual(self.desktop.frame(window), (100, 80))

    # --- the bar: drag, colours, frame ---

    def test_dragging_the_bar_moves_it_with_the_pointer_and_the_place_is_saved(self):
        self.launch(settings(600, 750, 0))
        bar = self.wait_shown(COMPACT)
        wait_for(lambda: self.desktop.geometry(bar)[:2] == (50, 40), what="bar at 50,40")
        grab = (50 + 40, 40 + 8)
        # 300 twips to the right and 150 down are 20 and 10 pixels, in small steps.
        self.mouse("mousemove", *grab, "mousedown", 1)
        for step in range(1, 11):
            self.mouse("mousemove", grab[0] + 2 * step, grab[1] + step)
            wait_for(lambda: self.desktop.geometry(bar)[:2] == (50 + 2 * step, 40 + step),
                     what=f"bar following step {step}")
        self.mouse("mouseup", 1)
        self.assertEqual(self.desktop.geometry(bar)[:2], (70, 50))
        # The grabbed point is still under the pointer.
        self.assertEqual(self.desktop.pointer(), (grab[0] + 20, grab[1] + 10))

        self.desktop.close(COMPACT)
        self.assertEqual(self.program.wait(timeout=60), 0)
        self.assertEqual(self.saved(), settings(750, 1050, 0))

    def test_a_drag_step_the_window_manager_carries_out_late_moves_the_bar_both_ways(self):
        # The window manager held up while the bar is dragged right and down, as on a busy
        # machine: the program's wait for each move to be carried out ends before it is.
        self.launch(settings(600, 750, 0))
        bar = self.wait_shown(COMPACT)
        wait_for(lambda: self.desktop.geometry(bar)[:2] == (50, 40), what="bar at 50,40")
        self.mouse("mousemove", 90, 48, "mousedown", 1)
        self.desktop.settle(bar)
        manager = self.desktop.window_manager.pid
        os.kill(manager, signal.SIGSTOP)
        try:
            self.mouse("mousemove", 120, 68)
            self.desktop.settle(bar)
        finally:
            os.kill(manager, signal.SIGCONT)
        wait_for(lambda: self.desktop.geometry(bar)[:2] == (80, 60), what="bar at 80,60")
        self.mouse("mouseup", 1)
        self.desktop.settle(bar)
        self.assertEqual(self.desktop.geometry(bar)[:2], (80, 60))
        self.desktop.close(COMPACT)
        self.assertEqual(self.program.wait(timeout=60), 0)
        self.assertEqual(self.saved(), settings(900, 1200, 0))

    def test_a_fast_drag_outside_the_bar_still_moves_it(self):
        self.launch(settings(600, 750, 0))
        bar = self.wait_shown(COMPACT)
        wait_for(lambda: self.desktop.geometry(bar)[:2] == (50, 40), what="bar at 50,40")
        self.mouse("mousemove", 60, 45, "mousedown", 1)
        # One jump far outside the bar, then the release out there.
        self.mouse("mousemove", 460, 345)
        self.mouse("mouseup", 1)
        wait_for(lambda: self.desktop.geometry(bar)[:2] == (450, 340), what="bar at 450,340")
        self.desktop.close(COMPACT)
        self.assertEqual(self.program.wait(timeout=60), 0)
        self.assertEqual(self.saved(), settings(340 * 15, 450 * 15, 0))

    def test_the_bar_has_its_size_frame_and_the_alarm_colour(self):
        for alarm, colour in ((0, GREEN), (1, CYAN)):
            with self.subTest(alarm=alarm):
                program = self.launch(settings(600, 750, 0, alarm_enabled=alarm),
                                      faketime=MORNING if alarm else None)
                bar = self.wait_shown(COMPACT)
                wait_for(lambda: self.desktop.geometry(bar) == (50, 40, 161, 17),
                         what="bar at 50,40, 161 x 17")
                # The label (from 8 pixels in) and the form are one colour; the frame is black.
                # The label takes the state's colour when the bar is activated, which the window
                # manager does a moment after the bar shows in the label's designed cyan, so the
                # form and the label are waited for together.
                places = ((50 + 4, 40 + 8), (50 + 9, 40 + 1), (50 + 158, 40 + 8))
                wait_for(lambda: all(self.pixel(x, y) == colour for x, y in places),
                         what="form and label colour")
                for x, y in ((50, 40), (50 + 80, 40), (50 + 160, 40 + 16), (50, 40 + 10)):
                    self.assertEqual(self.pixel(x, y), BLACK, f"frame at {x},{y}")
                self.desktop.close(COMPACT)
                self.assertEqual(program.wait(timeout=60), 0)

    def test_the_character_window_has_its_size_and_colours(self):
        self.launch(settings(1200, 1500, 1, alarm_enabled=0, chime_enabled=1))
        window = self.wait_shown(CHARACTER)
        wait_for(lambda: self.desktop.frame(window) == (100, 80), what="frame at 100,80")
        x, y, w, h = self.desktop.geometry(window)
        self.assertEqual((w, h), (321, 122))
        self.assertEqual(self.pixel(x + 2, y + 2), PINK)
        self.assertEqual(self.pixel(x + 318, y + 119), PINK)
        # The date label at 120,120 twips and the time label at 120,600, green with the alarm off.
        # Each label is painted on its own, so both are waited for.
        wait_for(lambda: self.pixel(x + 121, y + 9) == GREEN == self.pixel(x + 121, y + 41),
                 what="date and time labels green")
        # The alarm time's label, at 2160,1440 twips, is pink like the window: its top-left
        # pixel, above the first digit's edge.
        self.assertEqual(self.pixel(x + 144, y + 96), PINK)

    # --- always on top ---

    def test_always_on_top_is_set_and_cleared_for_the_window_manager(self):
        self.launch(settings(1200, 1500, 1))
        window = self.wait_shown(CHARACTER)
        wait_for(lambda: self.desktop.frame(window) == (100, 80), what="frame at 100,80")
        self.assertNotIn("_NET_WM_STATE_ABOVE", self.state(window))
        x, y, _, _ = self.desktop.geometry(window)

        self.open_menu(x + 60, y + 50)
        self.choose_top_most()
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.state(window), what="above set")
        # The window kept its place.
        self.assertEqual(self.desktop.frame(window), (100, 80))

        # It carries over to the bar through the switch.
        self.choose_compact_mode_from(x + 60, y + 50)
        bar = self.wait_shown(COMPACT)
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.state(bar), what="above on the bar")

        self.open_menu(100 + 30, 80 + 8)
        self.choose_top_most()
        wait_for(lambda: "_NET_WM_STATE_ABOVE" not in self.state(bar), what="above cleared")
        self.assertEqual(self.desktop.geometry(bar)[:2], (100, 80))

        self.desktop.close(COMPACT)
        self.assertEqual(self.program.wait(timeout=60), 0)
        self.assertEqual(self.saved(), settings(1200, 1500, 0, top_most=0))

    def test_a_saved_always_on_top_is_applied_at_start(self):
        self.launch(settings(600, 750, 0, top_most=1))
        bar = self.wait_shown(COMPACT)
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.state(bar), what="above at start")

    # --- task bar, border and icons ---

    def test_only_the_character_window_has_a_task_bar_entry(self):
        self.launch(settings(1200, 1500, 1))
        window = self.wait_shown(CHARACTER)
        wait_for(lambda: self.desktop.frame(window) == (100, 80), what="frame at 100,80")
        self.assertNotIn("SKIP_TASKBAR", self.state(window))
        x, y, _, _ = self.desktop.geometry(window)
        # Through two switches, since the window manager drops the hint when a window hides.
        for _ in range(2):
            self.choose_compact_mode_from(x + 60, y + 50)
            bar = self.wait_shown(COMPACT)
            wait_for(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in self.state(bar), what="skip taskbar")
            self.assertIn("_NET_WM_STATE_SKIP_PAGER", self.state(bar))
            self.double_click(100 + 40, 80 + 8)
            window = self.wait_shown(CHARACTER)
            self.assertNotIn("SKIP_TASKBAR", self.state(window))

    def test_the_character_window_is_fixed_with_only_a_close_box_asked_for(self):
        self.launch(settings(1200, 1500, 1))
        window = self.wait_shown(CHARACTER)
        x = self.desktop.x
        flags, functions, decorations = x.property(window, "_MOTIF_WM_HINTS")[:3]
        self.assertEqual(flags & 3, 3)
        # Functions: close, no minimise (0x08), no maximise (0x10); decorations: title (0x08) and
        # window menu (0x10), no minimise (0x20) and no maximise (0x40) button.
        self.assertTrue(functions & 0x20)
        self.assertFalse(functions & 0x18)
        self.assertEqual(decorations & 0x18, 0x18)
        self.assertFalse(decorations & 0x60)
        hints = x.normal_hints(window)
        self.assertTrue(hints.flags & Xutil.PMinSize and hints.flags & Xutil.PMaxSize)
        self.assertEqual((hints.min_width, hints.min_height), (321, 122))
        self.assertEqual((hints.max_width, hints.max_height), (321, 122))
        actions = x.atoms(window, "_NET_WM_ALLOWED_ACTIONS")
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertNotIn("_NET_WM_ACTION_RESIZE", actions)
        self.assertFalse([a for a in actions if a.startswith("_NET_WM_ACTION_MAXIMIZE")], actions)
        self.assertIn((32, 32), x.icon_sizes(window))
        # Asked of every window manager: the close box alone. (Openbox keeps the minimise box of
        # a window with a task bar entry, and the greyed maximise box beside it.)
        assert_close_box_alone(self, self.desktop, window, drawn=False)

    def test_the_bar_has_no_border_and_an_icon(self):
        self.launch(settings(600, 750, 0))
        bar = self.wait_shown(COMPACT)
        wait_for(lambda: self.desktop.geometry(bar)[:2] == (50, 40), what="bar at 50,40")
        self.assertEqual(self.desktop.frame(bar), (50, 40))
        # openbox frames it with no border; metacity does not frame it at all, and announces
        # no extents.
        self.assertIn(self.desktop.x.frame_extents(bar), ((0, 0, 0, 0), None))
        self.assertIn((32, 32), self.desktop.x.icon_sizes(bar))
        # It asks for no decorations at all.
        hints = motif_hints(self.desktop, bar)
        self.assertEqual((hints[0] & MWM_HINTS_DECORATIONS, hints[2]), (MWM_HINTS_DECORATIONS, 0))
        # Started in compact mode, it stays out of the task bar from the first show.
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.state(bar))

    # --- closing ---

    def test_closing_the_character_window_saves_and_ends(self):
        self.launch(settings(1200, 1500, 0, alarm_enabled=1, chime_enabled=1, top_most=1),
                    faketime=MORNING)
        bar = self.wait_shown(COMPACT)
        wait_for(lambda: self.desktop.geometry(bar)[:2] == (100, 80), what="bar at 100,80")
        self.double_click(100 + 40, 80 + 8)
        self.wait_shown(CHARACTER)
        self.desktop.close(CHARACTER)
        self.assertEqual(self.program.wait(timeout=60), 0)
        self.assertEqual(self.saved(),
                         settings(1200, 1500, 1, alarm_enabled=1, chime_enabled=1, top_most=1))

    # --- a high-DPI screen ---

    def test_the_bar_frame_is_one_screen_pixel_on_each_edge_at_any_scale(self):
        for scale, size in (("1", (161, 17)), ("1.25", (201, 21)), ("1.5", (242, 26)),
                            ("2", (322, 34))):
            with self.subTest(scale=scale):
                self.directory = self.desktop.install(settings(600, 750, 0))
                program = self.desktop.start(self.directory, extra_env={"QT_SCALE_FACTOR": scale})
                bar = self.wait_shown(COMPACT)
                wait_for(lambda: self.desktop.geometry(bar)[2:] == size, what=f"bar {size}")
                width, height = size
                wait_for(lambda: set(self.desktop.pixels(bar, (width - 2, 1, 1, height - 2)))
                         == {GREEN}, what="the bar green inside its right edge")
                for name, area, colours in (
                        ("right edge", (width - 1, 0, 1, height), {BLACK}),
                        ("bottom edge", (0, height - 1, width, 1), {BLACK}),
                        ("left edge", (0, 0, 1, height), {BLACK}),
                        ("top edge", (0, 0, width, 1), {BLACK}),
                        ("inside the bottom edge", (1, height - 2, width - 2, 1), {GREEN}),
                        ("inside the left edge", (1, 1, 1, height - 2), {GREEN})):
                    self.assertEqual(set(self.desktop.pixels(bar, area)), colours, name)
                self.desktop.close(COMPACT)
                self.assertEqual(program.wait(timeout=60), 0)

    def test_a_scaled_screen_keeps_the_saved_place_through_a_mode_switch(self):
        # The window manager counts in screen pixels, the saved place in the clock's own.
        for scale in ("1.5", "2"):
            for mode, first, second in ((0, COMPACT, CHARACTER), (1, CHARACTER, COMPACT)):
                with self.subTest(scale=scale, mode=mode):
                    self.directory = self.desktop.install(settings(1200, 1500, mode))
                    program = self.desktop.start(self.directory,
                                                 extra_env={"QT_SCALE_FACTOR": scale})
                    corner = (round(100 * float(scale)), round(80 * float(scale)))
                    window = self.wait_shown(first)
                    wait_for(lambda: self.desktop.frame(window) == corner,
                             what=f"{first!r} at {corner}")
                    x, y, _, _ = self.desktop.geometry(window)
                    self.double_click(x + 30, y + 8)
                    other = self.wait_shown(second)
                    wait_for(lambda: self.desktop.frame(other) == corner,
                             what=f"{second!r} at {corner}")
                    self.desktop.close(second)
                    self.assertEqual(program.wait(timeout=60), 0)
                    self.assertEqual(self.saved(), settings(1200, 1500, 1 - mode))

    def test_the_mascot_has_the_screen_pixels_of_its_drawing_at_scale_1_and_2(self):
        images = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                              "resources", "images")
        for scale, picture, side in (("1", "mascot.png", 105), ("2", "mascot@2x.png", 210)):
            with self.subTest(scale=scale):
                drawn = subprocess.run(["convert", os.path.join(images, picture), "-depth", "8",
                                        "rgb:-"], capture_output=True, check=True).stdout
                drawn = [tuple(drawn[i:i + 3]) for i in range(0, len(drawn), 3)]
                self.assertEqual(len(drawn), side * side)
                self.directory = self.desktop.install(settings(1200, 1500, 1))
                program = self.desktop.start(self.directory, extra_env={"QT_SCALE_FACTOR": scale})
                window = self.wait_shown(CHARACTER)
                # The photograph at 120, 120 twips: 8, 8 of our pixels.
                at = 8 * int(scale)
                wait_for(lambda: self.desktop.pixels(window, (at, at, side, side)) == drawn,
                         what=f"the mascot's {side}-pixel drawing on the screen")
                self.desktop.close(CHARACTER)
                self.assertEqual(program.wait(timeout=60), 0)

    def test_sizes_follow_the_screen_dpi(self):
        directory = self.desktop.install(settings(1200, 1500, 1))
        self.directory = directory
        self.program = self.desktop.start(directory, extra_env={"QT_FONT_DPI": "192"})
        window = self.wait_shown(CHARACTER)
        wait_for(lambda: self.desktop.geometry(window)[2:] == (642, 244), what="642 x 244")
        wait_for(lambda: self.desktop.frame(window) == (200, 160), what="frame at 200,160")


if __name__ == "__main__":
    unittest.main()
