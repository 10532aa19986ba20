# SPDX-License-Identifier: MIT
"""Where the real program keeps its settings when it may not write beside itself: a folder in
someone else's hands is refused with one line, a read-only file beside the program is where the
user's own settings start, and a full disk in the in-place rewrite keeps the old file."""

import os
import shutil
import subprocess
import tempfile
import unittest

from desktop import BUILD_DIR, Desktop, read, wait_for
from people import NOBODY, Account, is_root

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"
WRITE_ERROR = "ミポちゃんクロック"

# The compact bar at 40, 50 pixels, an alarm at 07:30:00 that is on, the chime on, the random
# voice, a text; the trailing -5 is written back as 0, so that every save changes the file.
KEPT = b"600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,-5,0,0,0\r\n"
REWRITTEN = b"600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n"


class SettingsPlaceTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def log(self, program):
        return read(program.log_path).decode(errors="replace")

    def read_only_install(self, settings=None):
        """The program in a folder even root may not write: a read-only bind mount of its own."""
        directory = self.desktop.install(settings)
        log = os.path.join(directory, "program.log")
        writable_log = os.path.join(self.desktop.tmp, "read-only-program.log")
        for path in (log, writable_log):
            with open(path, "wb"):
                pass
        subprocess.run(["mount", "--bind", directory, directory], check=True)
        subprocess.run(["mount", "-o", "remount,bind,ro", directory], check=True)
        # Only the test's log of the program stays writable.
        subprocess.run(["mount", "--bind", writable_log, log], check=True)

        def unmount():
            for process in self.desktop.programs:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            subprocess.run(["umount", "-l", directory], check=False)
        self.addCleanup(unmount)
        return directory

    # --- a folder in someone else's hands ---

    def test_a_settings_folder_in_someone_elses_hands_is_refused_with_one_line(self):
        self.assertTrue(is_root(), "makes folders of two users, so it runs as root, as CI does")
        victims_file = b"a file of the user's own\n"

        def link_to_another_users_folder(config, base):
            theirs = os.path.join(base, "theirs")
            os.mkdir(theirs, 0o755)
            with open(os.path.join(theirs, "zozeduv.ini"), "wb") as f:
                f.write(KEPT)
            os.chown(theirs, NOBODY, NOBODY)
            os.symlink(theirs, config)
            os.lchown(config, NOBODY, NOBODY)
            return theirs, "a symbolic link of another user"

        def open_to_all(config, base):
            os.mkdir(config)
            os.chmod(config, 0o777)
            # A link planted in it to a file of the user's, which a save would overwrite.
            victim = os.path.join(base, "victim")
            with open(victim, "wb") as f:
                f.write(victims_file)
            os.symlink(victim, os.path.join(config, "zozeduv.ini"))
            return config, "its mode 0777 lets others in"

        def owned_by_another_user(config, base):
            os.mkdir(config, 0o755)
            with open(os.path.join(config, "zozeduv.ini"), "wb") as f:
                f.write(KEPT)
            os.chown(config, NOBODY, NOBODY)
            return config, "owned by another user"

        def the_users_own(config, base):
            os.mkdir(config, 0o700)
            with open(os.path.join(config, "zozeduv.ini"), "wb") as f:
                f.write(KEPT)
            return config, None

        def the_users_private_group(config, base):
            # root's group holds nobody but root.
            os.mkdir(config)
            os.chmod(config, 0o775)
            with open(os.path.join(config, "zozeduv.ini"), "wb") as f:
                f.write(KEPT)
            return config, None

        cases = [("a link to another user's folder", link_to_another_users_folder),
                 ("a folder open to all", open_to_all),
                 ("a folder of another user", owned_by_another_user),
                 ("the user's own folder", the_users_own),
                 ("a folder of the user's private group", the_users_private_group)]
        directory = self.read_only_install()
        for name, make in cases:
            with self.subTest(name):
                base = tempfile.mkdtemp(prefix="config-", dir=self.desktop.tmp)
                config = os.path.join(base, "zozeduv")
                real, why = make(config, base)
                before = {n: read(os.path.join(real, n)) for n in os.listdir(real)}
                program = self.desktop.start(directory, extra_env={"XDG_CONFIG_HOME": base})
                if why is None:
                    bar = self.desktop.find_window(COMPACT)
                    wait_for(lambda: self.desktop.frame(bar) == (50, 40), what="bar at 50,40")
                    self.desktop.close(COMPACT)
                    self.assertEqual(program.wait(timeout=60), 0)
                    self.assertEqual(self.log(program), "")
                    self.assertEqual(read(os.path.join(config, "zozeduv.ini")), REWRITTEN)
                    continue
                # The defaults: the character window at the top left corner.
                window = self.desktop.find_window(CHARACTER)
                wait_for(lambda: self.desktop.frame(window) == (0, 0), what="window at 0,0")
                folder = f"the settings folder {config} is not used ("
                lines = self.log(program).splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("zozeduv: " + folder), lines)
                self.assertIn(why, lines[0])
                self.assertTrue(lines[0].endswith(
                    "; the clock starts with its defaults and saves nothing"), lines)
                # The end saves nothing, says why, and shows no box.
                self.desktop.close(CHARACTER)
                self.assertEqual(program.wait(timeout=60), 0)
                lines = self.log(program).splitlines()
                self.assertEqual(len(lines), 2, lines)
                self.assertTrue(lines[1].startswith(
                    "zozeduv: the settings are not saved: " + folder), lines)
                self.assertEqual(self.desktop.visible_windows(WRITE_ERROR), [])
                self.assertEqual({n: read(os.path.join(real, n)) for n in os.listdir(real)},
                                 before)
                if make is open_to_all:
                    self.assertEqual(read(os.path.join(base, "victim")), victims_file)

    # --- a read-only file in a read-only folder ---

    def test_a_read_only_file_beside_the_program_is_where_the_users_settings_start(self):
        account = Account()
        self.addCleanup(account.remove)
        directory = account.install(BUILD_DIR, KEPT)
        given = os.path.join(directory, "zozeduv.ini")
        os.chmod(given, 0o444)
        os.chmod(directory, 0o555)
        self.addCleanup(os.chmod, directory, 0o755)
        own = os.path.join(account.home, ".config", "zozeduv", "zozeduv.ini")

        # Its position and its alarm are used, and the user's changes go to their own copy.
        program = account.start(self.desktop, directory)
        bar = self.desktop.find_window(COMPACT)
        wait_for(lambda: self.desktop.frame(bar) == (50, 40), what="bar at 50,40")
        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(self.log(program), "")
        self.assertEqual(self.desktop.visible_windows(WRITE_ERROR), [])
        self.assertEqual(read(own), REWRITTEN)
        self.assertEqual(read(given), KEPT)

        # From then on the user's copy is the one read.
        with open(own, "wb") as f:
            f.write(REWRITTEN.replace(b"600,750,", b"300,1500,"))
        program = account.start(self.desktop, directory)
        bar = self.desktop.find_window(COMPACT)
        wait_for(lambda: self.desktop.frame(bar) == (100, 20), what="bar at 100,20")
        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(own), REWRITTEN.replace(b"600,750,", b"300,1500,"))
        self.assertEqual(read(given), KEPT)

    # --- a full disk in the in-place rewrite ---

    def test_a_full_disk_in_the_in_place_rewrite_keeps_the_old_file_byte_for_byte(self):
        self.assertTrue(is_root(), "mounts a small file system, so it runs as root, as CI does")
        account = Account()
        self.addCleanup(account.remove)
        mount_point = tempfile.mkdtemp(prefix="full-", dir=account.base)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m,mode=0755", "tmpfs", mount_point],
                       check=True)

        def unmount():
            for process in self.desktop.programs:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            subprocess.run(["umount", "-l", mount_point], check=False)
        self.addCleanup(unmount)
        for name in ("zozeduv", "libVbDSnd2.so"):
            if os.path.exists(os.path.join(BUILD_DIR, name)):
                shutil.copy2(os.path.join(BUILD_DIR, name), mount_point)
        # 4096 bytes, whose unquoted text the save writes between quotes: two bytes longer, so
        # the new content needs a block the disk no longer has.
        head, tail = b"600,750,0,7,30,0,1,1,0\r\n", b"\r\n\"\"\r\n2,0,0,0,0\r\n"
        old = head + b"x" * (4096 - len(head) - len(tail)) + tail
        ini = os.path.join(mount_point, "zozeduv.ini")
        with open(ini, "wb") as f:
            f.write(old)
        for name in os.listdir(mount_point):
            os.chown(os.path.join(mount_point, name), NOBODY, NOBODY)
        os.chown(mount_point, NOBODY, NOBODY)
        os.chmod(mount_point, 0o555)
        # Fill what is left, unbuffered: a buffered writer would fail again when it closes.
        with open(os.path.join(mount_point, "filler"), "wb", buffering=0) as filler:
            try:
                while True:
                    filler.write(b"\0" * 4096)
            except OSError:
                pass

        program = account.start(self.desktop, mount_point)
        self.desktop.find_window(COMPACT)
        self.desktop.close(COMPACT)
        box = self.desktop.find_window(WRITE_ERROR)
        self.assertEqual(read(ini), old)
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(box), "key", "Return"])
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(ini), old)
        self.assertEqual(sorted(os.listdir(mount_point)),
                         sorted(["filler", "zozeduv", "zozeduv.ini", "libVbDSnd2.so"]))

        # With room again, the same save goes through in place.
        os.remove(os.path.join(mount_point, "filler"))
        program = account.start(self.desktop, mount_point)
        self.desktop.find_window(COMPACT)
        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(ini), head + b"\"" + b"x" * (4096 - len(head) - len(tail)) + b"\"" +
                         tail)


if __name__ == "__main__":
    unittest.main()
