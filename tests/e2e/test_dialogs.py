# SPDX-License-Identifier: MIT
"""The settings dialog and the about box of the real program on a real X desktop, opened from
the popup menu and worked with the mouse and the keyboard as a person would."""

import os
import unittest

from desktop import Desktop, assert_close_box_alone, read, wait_for

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"
SETTINGS = "アラームと時報の設定"
ABOUT = "ミポちゃんCLOCKのバージョン情報"
MESSAGE = "zozeduv"

# The character window at 100, 200 px (1500, 3000 twips); alarm 00:00:00 off, chime off,
# first voice. The clock stands at noon, far from any alarm time the tests set.
START = b"1500,3000,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
NOON = "@2026-12-18 12:00:00"

# Colours as the screen shows them (R, G, B).
GREEN = (0, 255, 0)
CYAN = (0, 255, 255)
PINK = (255, 192, 255)

# Places in the character window's client area, in pixels (x, y, width, height).
DATE_LABEL_TOP = (121, 8, 40, 1)  # the date label's top row: its background only
ALARM_TEXT = (144, 96, 60, 16)
BULB = (216, 88, 32, 32)
ALARM_CLOCK = (264, 88, 32, 32)
# The compact bar's client, left of its label and inside its one-pixel outline.
BAR_LEFT = (2, 3, 5, 10)


def px(twips):
    return round(twips / 15)


def centre_of(left, top, width, height):
    """The middle of a control given in twips, in client pixels."""
    return px(left + width / 2), px(top + height / 2)


def half_up(value):
    return int(value + 0.5)


class DialogsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    # --- hands and eyes ---

    def click(self, window, x, y, button=1):
        wx, wy, _, _ = self.desktop.geometry(window)
        self.desktop.run(["xdotool", "mousemove", str(wx + x), str(wy + y),
                          "click", str(button)])

    def key(self, *keys):
        self.desktop.run(["xdotool", "key", "--delay", "60"] + list(keys))

    def active_window(self):
        return self.desktop.active_window()

    def choose_from_menu(self, character, downs):
        """Opens the popup menu over the window (on the character window, over the mascot's
        picture) and chooses the item that many places down."""
        _, _, width, height = self.desktop.geometry(character)
        self.click(character, min(40, width // 2), min(40, height // 2), button=3)
        wait_for(self.desktop.popups, what="the popup menu")
        self.key(*(["Down"] * downs), "Return")

    def open_dialog(self, character, downs, title):
        self.choose_from_menu(character, downs)
        dialog = self.desktop.find_window(title)
        wait_for(lambda: self.active_window() == dialog, what=f"{title} active")
        return dialog

    def frame_extents(self, window):
        return self.desktop.frame_extents(window)

    def assert_centred(self, window, client_size):
        """The outer frame stands at (screen − outer size) / 2, worked in twips."""
        self.desktop.framed(window)
        self.assertEqual(self.desktop.geometry(window)[2:], client_size)
        left, right, top, bottom = self.frame_extents(window)
        outer_w = client_size[0] + left + right
        outer_h = client_size[1] + top + bottom
        expected = (half_up((self.desktop.width * 15 - outer_w * 15) / 2 / 15),
                    half_up((self.desktop.height * 15 - outer_h * 15) / 2 / 15))
        self.assertEqual(self.desktop.frame(window), expected)

    # --- the settings dialog ---

    def test_settings_dialog_sets_the_alarm_and_the_window_shows_it(self):
        directory = self.desktop.install(START)
        ini = os.path.join(directory, "zozeduv.ini")
        program = self.desktop.start(directory, faketime=NOON)
        character = self.desktop.find_window(CHARACTER)
        wait_for(lambda: self.desktop.frame(character) == (200, 100), what="the window at 200,100")
        wait_for(lambda: self.desktop.share(character, DATE_LABEL_TOP, lambda p: p == GREEN) > 0.9,
                 what="green date label")
        # The labels may be painted before the pictures beside them on a busy machine: the
        # window is looked at until all of it shows the alarm off and the chime off.
        wait_for(lambda: self.desktop.share(character, BULB, self.yellow) < 0.02
                 and self.desktop.share(character, ALARM_CLOCK, self.red) < 0.02,
                 what="the bulb and the alarm clock off")
        alarm_text_before = self.desktop.pixels(character, ALARM_TEXT)

        dialog = self.open_dialog(character, 2, SETTINGS)
        self.assert_centred(dialog, (232, 208))

        # Right arrows: hour 7, minute 5, second 4 and then one back with the left arrow.
        arrows_y = px(840 + 255 / 2)
        for left, clicks in ((120, 7), (840, 5), (1560, 4)):
            right_arrow = px(left + 375) - 4
            for _ in range(clicks):
                self.click(dialog, right_arrow, arrows_y)
        self.click(dialog, px(1560) + 4, arrows_y)
        self.click(dialog, *centre_of(2160, 360, 400, 180))  # 有効にする
        self.click(dialog, *centre_of(120, 1440, 400, 255))  # 時報を鳴らす
        self.click(dialog, *centre_of(120, 2280, 400, 255))  # 鳴き声２（ウェ）
        # Esc is no cancel: the dialog stays.
        self.key("Escape")
        # Once the program has dealt with the key, the dialog is still mapped and managed.
        self.desktop.settle(dialog)
        self.assertTrue(self.desktop.viewable(dialog))
        self.assertEqual(self.desktop.visible_windows(SETTINGS), [dialog])
        self.assertEqual(read(ini), START)  # nothing is saved while it is open

        self.click(dialog, *centre_of(2040, 2640, 1305, 345))  # 閉じる
        wait_for(lambda: not self.desktop.visible_windows(SETTINGS), what="the dialog closed")

        wait_for(lambda: self.desktop.share(character, DATE_LABEL_TOP, lambda p: p == CYAN) > 0.9,
                 what="cyan date label")
        wait_for(lambda: self.desktop.share(character, BULB, self.yellow) > 0.1,
                 what="the lit bulb")
        wait_for(lambda: self.desktop.share(character, ALARM_CLOCK, self.red) > 0.1,
                 what="the alarm clock")
        self.assertNotEqual(self.desktop.pixels(character, ALARM_TEXT), alarm_text_before)
        self.assertEqual(read(ini), START)  # closing the dialog saved nothing either

        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(ini), b"1500,3000,1,7,5,3,1,1,0\r\n\"\"\r\n\"\"\r\n1,0,0,0,0\r\n")

    @staticmethod
    def yellow(p):
        return p[0] > 200 and p[1] > 170 and p[2] < 120

    @staticmethod
    def red(p):
        return p[0] > 150 and p[1] < 80 and p[2] < 80

    def test_settings_dialog_keys_and_the_close_box(self):
        directory = self.desktop.install(START)
        ini = os.path.join(directory, "zozeduv.ini")
        program = self.desktop.start(directory, faketime=NOON)
        character = self.desktop.find_window(CHARACTER)
        wait_for(lambda: self.desktop.share(character, DATE_LABEL_TOP, lambda p: p == GREEN) > 0.9,
                 what="green date label")

        dialog = self.open_dialog(character, 2, SETTINGS)
        # The focus starts on 閉じる; Tab goes on to the option group, the preview button and
        # then the hour's scroll bar, whose arrow keys set the hour.
        self.key("Tab", "Tab", "Tab", "Right", "Right", "Right", "Left")
        self.key("space")  # on the hour's scroll bar: nothing
        self.key("Tab", "Tab", "Tab", "space")  # the alarm check box
        self.desktop.close(SETTINGS)
        wait_for(lambda: not self.desktop.visible_windows(SETTINGS), what="closed by its close box")
        wait_for(lambda: self.desktop.share(character, DATE_LABEL_TOP, lambda p: p == CYAN) > 0.9,
                 what="cyan date label")

        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(ini), b"1500,3000,1,2,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n")

    def test_the_scroll_bar_with_the_focus_shows_it(self):
        directory = self.desktop.install(START)
        program = self.desktop.start(directory, faketime=NOON)
        character = self.desktop.find_window(CHARACTER)
        wait_for(lambda: self.desktop.share(character, DATE_LABEL_TOP, lambda p: p == GREEN) > 0.9,
                 what="green date label")
        dialog = self.open_dialog(character, 2, SETTINGS)
        bars = [(px(left), px(840), px(375), px(255)) for left in (120, 840, 1560)]
        # Active is not yet drawn: the bars without their focus mark are taken once each shows
        # its arrows, and the dialog has dealt with everything sent to it.
        for bar in bars:
            wait_for(lambda: len(set(self.desktop.pixels(dialog, bar))) > 1, what="the scroll bars")
        self.desktop.settle(dialog)
        unfocused = [self.desktop.pixels(dialog, bar) for bar in bars]
        self.assertEqual(unfocused[1], unfocused[2])
        # From 閉じる: the option group, the preview button, then each scroll bar in turn.
        self.key("Tab", "Tab")
        for focused in range(3):
            self.key("Tab")

            def marked_alone():
                now = [self.desktop.pixels(dialog, bar) for bar in bars]
                return all((now[i] != unfocused[i]) == (i == focused) for i in range(3))
            wait_for(marked_alone, what=f"a focus mark on scroll bar {focused} alone")
        self.desktop.close(SETTINGS)
        wait_for(lambda: not self.desktop.visible_windows(SETTINGS), what="the dialog closed")
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)

    def test_dialogs_over_the_compact_bar_leave_the_program_running(self):
        # The bar is the only other window, and Qt does not count it as a main window.
        settings = b"1500,3000,0,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        directory = self.desktop.install(settings)
        ini = os.path.join(directory, "zozeduv.ini")
        program = self.desktop.start(directory, faketime=NOON)
        bar = self.desktop.find_window(COMPACT)
        wait_for(lambda: self.desktop.share(bar, BAR_LEFT, lambda p: p == GREEN) > 0.9,
                 what="green bar")

        dialog = self.open_dialog(bar, 2, SETTINGS)
        self.assert_centred(dialog, (232, 208))
        # From 閉じる: the option group, the preview, the three scroll bars, the alarm box.
        self.key(*(["Tab"] * 6), "space")
        self.click(dialog, *centre_of(2040, 2640, 1305, 345))  # 閉じる
        wait_for(lambda: not self.desktop.visible_windows(SETTINGS), what="the dialog closed")
        wait_for(lambda: self.desktop.share(bar, BAR_LEFT, lambda p: p == CYAN) > 0.9,
                 what="cyan bar")

        about = self.open_dialog(bar, 4, ABOUT)
        self.assert_centred(about, (230, 130))
        self.desktop.close(ABOUT)
        wait_for(lambda: not self.desktop.visible_windows(ABOUT), what="closed by its close box")
        # The program has dealt with the close, and runs on without a save.
        self.desktop.settle(bar)
        self.assertIsNone(program.poll())
        self.assertEqual(read(ini), settings)

        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(ini), b"1500,3000,0,0,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n")

    # --- the about box ---

    def test_about_box(self):
        directory = self.desktop.install(START)
        registry = os.path.join(directory, "registry.reg")  # not there: an empty registry
        program = self.desktop.start(directory, faketime=NOON,
                                     extra_env={"ZOZEDUV_REGISTRY": registry})
        character = self.desktop.find_window(CHARACTER)

        about = self.open_dialog(character, 4, ABOUT)
        self.assert_centred(about, (230, 130))
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.desktop.net_wm_state(about))
        self.assertEqual(self.desktop.title(about), ABOUT)
        self.key("Escape")
        wait_for(lambda: not self.desktop.visible_windows(ABOUT), what="closed by Esc")

        about = self.open_dialog(character, 4, ABOUT)
        self.key("Return")
        wait_for(lambda: not self.desktop.visible_windows(ABOUT), what="closed by Enter")

        # System information with no registry: the message, and the about box stays.
        about = self.open_dialog(character, 4, ABOUT)
        self.click(about, *centre_of(1800, 1440, 1380, 345))
        message = self.desktop.find_window(MESSAGE)
        wait_for(lambda: self.active_window() == message, what="the message active")
        self.key("Return")
        wait_for(lambda: not self.desktop.visible_windows(MESSAGE), what="the message closed")
        self.assertEqual(self.desktop.visible_windows(ABOUT), [about])

        # Now the registry names a program: it starts, and no message shows.
        marker = os.path.join(directory, "sysinfo.ran")
        tool = os.path.join(directory, "sysinfo tool")
        with open(tool, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s' \"$#\" > '{marker}'\n")
        os.chmod(tool, 0o755)
        with open(registry, "w") as f:
            f.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]"
                    f"\r\n\"PATH\"=\"{tool}\"\r\n")
        # The program's windows of that title so far (its hidden ones bear its name too).
        self.desktop.settle(about)
        before = self.desktop.native_windows(MESSAGE)
        self.click(about, *centre_of(1800, 1440, 1380, 345))
        wait_for(lambda: os.path.exists(marker), what="the tool started")
        self.assertEqual(read(marker), b"0")
        # The click has been dealt with: a message shown for it would have its window by now,
        # managed or not yet.
        self.desktop.settle(about)
        self.assertEqual(self.desktop.native_windows(MESSAGE), before)

        self.desktop.close(ABOUT)
        wait_for(lambda: not self.desktop.visible_windows(ABOUT), what="closed by its close box")
        self.assertIsNone(program.poll())
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)

    def test_both_dialogs_have_the_close_box_alone(self):
        program = self.desktop.start(self.desktop.install(START), faketime=NOON)
        character = self.desktop.find_window(CHARACTER)
        for downs, title in ((2, SETTINGS), (4, ABOUT)):
            with self.subTest(title):
                dialog = self.open_dialog(character, downs, title)
                assert_close_box_alone(self, self.desktop, dialog)
                # The title bar's close box still closes it.
                self.desktop.close(title)
                wait_for(lambda: not self.desktop.visible_windows(title), what=f"{title} closed")
        self.assertIsNone(program.poll())
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
