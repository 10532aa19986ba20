# SPDX-License-Identifier: MIT
"""The real program on a real X desktop: where it opens, what it saves when its window is
closed, and a second start while it runs."""

import os
import subprocess
import unittest

from desktop import BUILD_DIR, DEFAULT_FILE, Desktop, read, wait_for
from people import Account

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"
WRITE_ERROR_TITLE = "ミポちゃんクロック"
WRITE_ERROR_TEXT = "書き込みエラーです。"


def red(pixel):
    r, g, b = pixel
    return r > 200 and g < 80 and b < 80


class StartupTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def test_first_start_opens_at_the_corner_and_saves_the_defaults(self):
        directory = self.desktop.install()
        program = self.desktop.start(directory)
        window = self.desktop.find_window(CHARACTER)
        wait_for(lambda: self.desktop.frame(window) == (0, 0), what="frame at 0,0")
        self.assertEqual(self.desktop.geometry(window)[2:], (321, 122))
        self.assertEqual(self.desktop.title(window), CHARACTER)
        self.assertEqual(self.desktop.visible_windows(COMPACT), [])

        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(os.path.join(directory, "zozeduv.ini")), DEFAULT_FILE)

    def test_compact_mode_opens_at_the_saved_place(self):
        settings = b"600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,-5,0,0,0\r\n"
        directory = self.desktop.install(settings)
        program = self.desktop.start(directory)
        window = self.desktop.find_window(COMPACT)
        # 600 and 750 twips are 40 and 50 pixels at 96 DPI; the bar has no frame.
        wait_for(lambda: self.desktop.frame(window) == (50, 40), what="bar at 50,40")
        self.assertEqual(self.desktop.geometry(window)[2:], (161, 17))
        self.assertEqual(self.desktop.visible_windows(CHARACTER), [])

        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(os.path.join(directory, "zozeduv.ini")),
                         b"600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n")

    def settled_pixels(self, window):
        """The window's client pixels once two screenshots in a row agree."""
        _, _, width, height = self.desktop.geometry(window)
        last = [None]

        def same_twice():
            now = self.desktop.pixels(window, (0, 0, width, height))
            settled = now == last[0]
            last[0] = now
            return settled
        wait_for(same_twice, timeout=30, what="the window drawn")
        return last[0], (width, height)

    def activate(self, window):
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
        wait_for(lambda: self.desktop.active_window() == window, what="the window active")

    def test_a_file_that_cannot_be_written_at_exit_shows_the_write_error_then_ends(self):
        settings = b"600,750,1,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n"
        directory = self.desktop.install(settings)
        ini = os.path.join(directory, "zozeduv.ini")
        os.chmod(ini, 0o444)
        program = self.desktop.start(directory)
        self.desktop.find_window(CHARACTER)
        # The pointer away from every window, so that no button is drawn as under it.
        self.desktop.run(["xdotool", "mousemove", str(self.desktop.width - 1),
                          str(self.desktop.height - 1)])
        self.desktop.close(CHARACTER)

        box = self.desktop.find_window(WRITE_ERROR_TITLE)
        self.assertEqual(self.desktop.title(box), WRITE_ERROR_TITLE)
        self.assertIn("_NET_WM_STATE_MODAL", self.desktop.net_wm_state(box))
        self.assertIsNone(program.poll())
        self.activate(box)
        seen, size = self.settled_pixels(box)
        # The critical icon is a red disc at the box's left.
        width, height = size
        icon = [seen[y * width + x] for y in range(height) for x in range(width // 3)]
        self.assertGreater(sum(1 for p in icon if red(p)) / len(icon), 0.1)

        # The toolkit's own critical box with that title and text and a single OK button looks
        # the same to the pixel: the text and the buttons are those.
        reference = subprocess.Popen(
            [os.path.join(BUILD_DIR, "reference_message_box"), "critical", WRITE_ERROR_TITLE,
             WRITE_ERROR_TEXT], env=self.desktop.env, stdout=subprocess.PIPE, text=True)
        self.addCleanup(reference.stdout.close)
        self.addCleanup(reference.wait)
        self.addCleanup(reference.kill)
        ok_x, ok_y, ok_width, ok_height = map(int, reference.stdout.readline().split()[1:])
        other = wait_for(lambda: [w for w in self.desktop.visible_windows(WRITE_ERROR_TITLE)
                                  if w != box], timeout=30, what="the toolkit's box")[0]
        self.activate(other)
        expected, expected_size = self.settled_pixels(other)
        self.assertEqual(size, expected_size)
        differing = sum(1 for a, b in zip(seen, expected) if a != b)
        self.assertEqual(differing, 0, f"{differing} of {len(seen)} pixels differ")
        self.desktop.run(["xdotool", "key", "Return"])
        self.assertEqual(reference.wait(timeout=30), 0)

        # OK ends the program, and the file keeps what it held.
        self.activate(box)
        self.desktop.run(["xdotool", "mousemove", "--window", str(box),
                          str(ok_x + ok_width // 2), str(ok_y + ok_height // 2), "click", "1"])
        self.assertEqual(program.wait(timeout=30), 0)
        self.assertEqual(read(ini), settings)

    def test_second_start_ends_at_once_and_leaves_the_first_alone(self):
        # Both copies run as an ordinary user, to whom a file without permissions is closed
        # (root reads and writes any file), so the second copy cannot even read its file.
        account = Account()
        self.addCleanup(account.remove)
        first_dir = account.install(BUILD_DIR)
        first = account.start(self.desktop, first_dir)
        window = self.desktop.find_window(CHARACTER)

        second_dir = account.install(BUILD_DIR, b"not a settings file")
        ini = os.path.join(second_dir, "zozeduv.ini")
        os.chmod(ini, 0o000)
        before = os.stat(ini)
        second = account.start(self.desktop, second_dir)
        self.assertEqual(second.wait(timeout=60), 0)
        # The second copy never touched its settings file and opened no window.
        after = os.stat(ini)
        self.assertEqual((after.st_ino, after.st_mode, after.st_mtime_ns),
                         (before.st_ino, before.st_mode, before.st_mtime_ns))
        os.chmod(ini, 0o644)
        self.assertEqual(read(ini), b"not a settings file")
        self.assertEqual(sorted(os.listdir(second_dir)), ["libVbDSnd2.so", "zozeduv", "zozeduv.ini"])
        self.assertEqual(self.desktop.visible_windows(CHARACTER), [window])
        self.assertIsNone(first.poll())

        self.desktop.close(CHARACTER)
        self.assertEqual(first.wait(timeout=60), 0)

    def test_of_twenty_racing_starts_exactly_one_runs(self):
        directory = self.desktop.install()
        processes = [self.desktop.start(directory) for _ in range(20)]
        # However slowly they start, all but one end by themselves.
        wait_for(lambda: sum(p.poll() is None for p in processes) <= 1, timeout=120,
                 what="all but one start to end")
        running = [p for p in processes if p.poll() is None]
        self.assertEqual(len(running), 1)
        self.assertTrue(all(p.returncode == 0 for p in processes if p not in running))
        self.desktop.find_window(CHARACTER)
        self.assertEqual(len(self.desktop.visible_windows(CHARACTER)), 1)

    def test_a_killed_instance_does_not_block_the_next(self):
        directory = self.desktop.install()
        first = self.desktop.start(directory)
        self.desktop.find_window(CHARACTER)
        first.kill()
        first.wait()
        second = self.desktop.start(directory)
        self.desktop.find_window(CHARACTER)
        self.assertIsNone(second.poll())


if __name__ == "__main__":
    unittest.main()
