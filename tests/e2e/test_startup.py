"""The real program on a real X desktop: where it opens, what it saves when its window is
closed, and a second start while it runs."""

import os
import subprocess
import time
import unittest

from desktop import DEFAULT_FILE, Desktop, read, wait_for

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"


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
        self.assertEqual(program.wait(timeout=10), 0)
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
        self.assertEqual(program.wait(timeout=10), 0)
        self.assertEqual(read(os.path.join(directory, "zozeduv.ini")),
                         b"600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n")

    def test_second_start_ends_at_once_and_leaves_the_first_alone(self):
        first_dir = self.desktop.install()
        first = self.desktop.start(first_dir)
        window = self.desktop.find_window(CHARACTER)

        second_dir = self.desktop.install(b"not a settings file")
        os.chmod(os.path.join(second_dir, "zozeduv.ini"), 0o000)
        second = self.desktop.start(second_dir)
        self.assertEqual(second.wait(timeout=5), 0)
        # The second copy never touched its settings file and opened no window.
        os.chmod(os.path.join(second_dir, "zozeduv.ini"), 0o644)
        self.assertEqual(read(os.path.join(second_dir, "zozeduv.ini")), b"not a settings file")
        self.assertEqual(self.desktop.visible_windows(CHARACTER), [window])
        self.assertIsNone(first.poll())

        self.desktop.close(CHARACTER)
        self.assertEqual(first.wait(timeout=10), 0)

    def test_of_twenty_racing_starts_exactly_one_runs(self):
        directory = self.desktop.install()
        processes = [self.desktop.start(directory) for _ in range(20)]
        time.sleep(3)
        running = [p for p in processes if p.poll() is None]
        self.assertEqual(len(running), 1)
        self.assertTrue(all(p.returncode == 0 for p in processes if p not in running))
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
