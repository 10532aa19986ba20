# SPDX-License-Identifier: MIT
"""The settings file under faults a real machine reaches, with the real program: a full disk, a
save killed part way in a read-only directory, a FIFO, a directory or a device in the file's
place, texts of megabytes, and a bar dragged past the screen's edge."""

import os
import random
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from desktop import BUILD_DIR, Desktop, read, wait_for
from people import Account

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"
WRITE_ERROR = "ミポちゃんクロック"

# The compact bar at 40, 50 pixels, an alarm at 07:30:00 that is on, the chime on, the random
# voice, a text; and a trailing -5 that the program writes back as 0, so that every save
# changes the file.
KEPT = b"600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,-5,0,0,0\r\n"
REWRITTEN = b"600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n"


class SettingsFileTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def close_and_expect_the_write_error(self, program, name):
        self.desktop.close(name)
        box = self.desktop.find_window(WRITE_ERROR)
        self.assertIsNone(program.poll())
        return box

    def dismiss(self, box):
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(box), "key", "Return"])

    # --- a full disk ---

    def mount_full_tmpfs(self):
        mount_point = tempfile.mkdtemp(prefix="zozeduv-full-")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m,mode=0755", "tmpfs", mount_point],
                       check=True)

        def unmount():
            for process in self.desktop.programs:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            subprocess.run(["umount", "-l", mount_point], check=False)
            os.rmdir(mount_point)
        self.addCleanup(unmount)
        return mount_point

    def test_a_full_disk_keeps_the_old_file_byte_for_byte_and_shows_the_box(self):
        mount_point = self.mount_full_tmpfs()
        directory = self.desktop.install(KEPT)
        for name in os.listdir(directory):
            subprocess.run(["cp", "-p", os.path.join(directory, name), mount_point], check=True)
        # Fill what is left of the file system, unbuffered: a buffered writer would keep the
        # bytes of its last partial write and fail again when it closes.
        with open(os.path.join(mount_point, "filler"), "wb", buffering=0) as filler:
            try:
                while True:
                    filler.write(b"\0" * 65536)
                    filler.flush()
            except OSError:
                pass
        ini = os.path.join(mount_point, "zozeduv.ini")
        program = self.desktop.start(mount_point)
        self.desktop.find_window(COMPACT)
        box = self.close_and_expect_the_write_error(program, COMPACT)
        self.assertEqual(read(ini), KEPT)
        self.dismiss(box)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(ini), KEPT)
        self.assertEqual(sorted(os.listdir(mount_point)),
                         sorted(["filler", "zozeduv", "zozeduv.ini", "libVbDSnd2.so",
                                 "program.log"]))

    # --- saves killed part way ---

    def test_saves_killed_in_a_read_only_directory_never_leave_a_damaged_file(self):
        account = Account()
        self.addCleanup(account.remove)
        # The old file is longer than what the program writes, so a save cut off between
        # writing and truncating leaves new content followed by old bytes.
        old = KEPT + b"and the rest of an older, longer file\r\n" * 5
        directory = account.install(BUILD_DIR, old)
        ini = os.path.join(directory, "zozeduv.ini")
        os.chmod(directory, 0o555)
        self.addCleanup(os.chmod, directory, 0o755)
        allowed = {old: "old", REWRITTEN: "new", REWRITTEN + old[len(REWRITTEN):]: "new + old tail"}
        seen = {}
        generator = random.Random(10)
        for attempt in range(100):
            with open(ini, "r+b") as f:  # root writes into the read-only directory
                f.write(old)
                f.truncate()
            program = account.start(self.desktop, directory)
            self.desktop.find_window(COMPACT)
            self.desktop.close(COMPACT)
            # A busy wait: a sleep this short would be rounded up by the scheduler.
            end = time.monotonic() + generator.uniform(0, 0.010)
            while time.monotonic() < end:
                pass
            program.send_signal(signal.SIGKILL)
            program.wait(timeout=60)
            content = read(ini)
            self.assertIn(content, allowed, f"attempt {attempt}: {content!r}")
            seen[allowed[content]] = seen.get(allowed[content], 0) + 1
        self.assertEqual(sorted(os.listdir(directory)), ["libVbDSnd2.so", "zozeduv", "zozeduv.ini"])
        # What the last attempt left, the real program loads whole: the bar at its place.
        program = account.start(self.desktop, directory)
        bar = self.desktop.find_window(COMPACT)
        wait_for(lambda: self.desktop.frame(bar) == (50, 40), what="bar at 50,40")
        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(ini), REWRITTEN)
        print(f"outcomes of 100 killed saves: {seen}")

    # --- something other than a file in its place ---

    def special_file_case(self, make, describe, account=None):
        if account:
            directory = account.install(BUILD_DIR)
        else:
            directory = self.desktop.install()
        ini = os.path.join(directory, "zozeduv.ini")
        make(ini)
        before = describe(ini)
        if account:
            program = account.start(self.desktop, directory)
        else:
            program = self.desktop.start(directory)
        window = self.desktop.find_window(CHARACTER)
        # The defaults: the character window at the top left corner.
        wait_for(lambda: self.desktop.frame(window) == (0, 0), what="window at 0,0")
        box = self.close_and_expect_the_write_error(program, CHARACTER)
        self.dismiss(box)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(describe(ini), before)

    def test_a_fifo_as_the_file_starts_with_the_defaults_and_stays_a_fifo(self):
        self.special_file_case(lambda path: os.mkfifo(path, 0o644),
                               lambda path: stat.S_ISFIFO(os.lstat(path).st_mode))

    def test_a_directory_as_the_file_starts_with_the_defaults_and_stays(self):
        def make(path):
            os.mkdir(path)
            with open(os.path.join(path, "inside"), "wb") as f:
                f.write(b"kept")
        self.special_file_case(make, lambda path: (stat.S_ISDIR(os.lstat(path).st_mode),
                                                   os.listdir(path), read(path + "/inside")))

    def link_to_dev_zero(self, path):
        os.symlink("/dev/zero", path)

    def describe_link(self, path):
        return (os.readlink(path), stat.S_ISCHR(os.stat("/dev/zero").st_mode),
                os.stat("/dev/zero").st_rdev)

    def test_a_link_to_dev_zero_starts_with_the_defaults_and_the_device_stays(self):
        self.special_file_case(self.link_to_dev_zero, self.describe_link)

    def test_a_link_to_dev_zero_is_not_written_into_by_an_ordinary_user(self):
        account = Account()
        self.addCleanup(account.remove)
        self.special_file_case(self.link_to_dev_zero, self.describe_link, account)

    # --- long texts ---

    def test_a_ten_megabyte_text_round_trips(self):
        # Random bytes mapped onto letters, spaces, commas and semicolons: made at the speed of
        # bytes.translate, not of ten million calls from Python.
        alphabet = b"abcdefghij ,;"
        table = bytes(alphabet[i % len(alphabet)] for i in range(256))
        text = random.Random(4).randbytes(10_000_000).translate(table)
        content = b"0,0,1,7,30,0,1,1,0\r\n\"" + text + b"\"\r\n\"x\"\r\n1,0,0,0,0\r\n"
        directory = self.desktop.install(content)
        program = self.desktop.start(directory)
        window = self.desktop.find_window(CHARACTER)
        wait_for(lambda: self.desktop.frame(window) == (0, 0), what="window at 0,0")
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertTrue(read(os.path.join(directory, "zozeduv.ini")) == content)

    # --- a position the next start would reject ---

    def test_a_bar_dragged_to_x_minus_40_saves_a_file_the_next_start_loads_whole(self):
        directory = self.desktop.install(REWRITTEN)
        program = self.desktop.start(directory)
        bar = self.desktop.find_window(COMPACT)
        wait_for(lambda: self.desktop.frame(bar) == (50, 40), what="bar at 50,40")
        grab = (50 + 40, 40 + 8)
        self.desktop.run(["xdotool", "mousemove", *map(str, grab), "mousedown", "1"])
        for step in range(1, 10):
            self.desktop.run(["xdotool", "mousemove", str(grab[0] - 10 * step), str(grab[1])])
            wait_for(lambda: self.desktop.geometry(bar)[0] == 50 - 10 * step,
                     what=f"bar following step {step}")
        self.desktop.run(["xdotool", "mouseup", "1"])
        self.assertEqual(self.desktop.geometry(bar)[:2], (-40, 40))
        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)
        saved = b"600,0,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n"
        self.assertEqual(read(os.path.join(directory, "zozeduv.ini")), saved)

        # The next start takes every setting: the bar, at the left edge, in the alarm's cyan.
        program = self.desktop.start(directory)
        bar = self.desktop.find_window(COMPACT)
        wait_for(lambda: self.desktop.frame(bar) == (0, 40), what="bar at 0,40")
        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(os.path.join(directory, "zozeduv.ini")), saved)


if __name__ == "__main__":
    unittest.main()
