# SPDX-License-Identifier: MIT
"""How the real program starts and ends beyond its windows: the session's end by a signal, the
single-instance lock in a private place and its failures, and Qt's own command-line options,
which the program does not take."""

import array
import fcntl
import os
import queue
import re
import signal
import stat
import subprocess
import tempfile
import termios
import threading
import unittest

import lockplaces
from desktop import BUILD_DIR, Desktop, read, wait_for
from people import NOBODY, Account, is_root

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"
WRITE_ERROR = "ミポちゃんクロック"
SETTINGS = "アラームと時報の設定"
GREEN = (0, 255, 0)

# The compact bar at 40, 50 pixels (600, 750 twips), an alarm at 07:30:00 that is off.
BAR = b"600,750,0,7,30,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"


class Lines:
    """A process's output, line by line as it comes, read by a thread of its own. (Waiting with
    select on the pipe and then reading a line loses lines: the line reader takes everything
    the pipe holds into its buffer, so a second line that came with the first is no longer in
    the pipe, and the next wait on the pipe waits for it in vain. On a busy machine a session
    manager's "checkpoint asked" and the program's "save-yourself-done 1" come together so.)"""

    def __init__(self, stream):
        self._lines = queue.Queue()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            self._lines.put(line.strip())

    def next(self, timeout=30):
        try:
            return self._lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("the session manager said nothing") from None


class LinesTest(unittest.TestCase):
    def test_lines_that_come_together_are_each_read(self):
        # Both lines are in the pipe before the first is asked for.
        writer = subprocess.Popen(["sh", "-c", "echo one; echo two; exec sleep 60"],
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(writer.wait)
        self.addCleanup(writer.kill)
        def waiting():
            count = array.array("i", [0])
            fcntl.ioctl(writer.stdout.fileno(), termios.FIONREAD, count)
            return count[0] >= len("one\ntwo\n")
        wait_for(waiting, what="both lines in the pipe")
        lines = Lines(writer.stdout)
        self.assertEqual([lines.next(), lines.next()], ["one", "two"])


def bar_at(top_px, left_px):
    return f"{top_px * 15},{left_px * 15},0,7,30,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n".encode()


class LifecycleTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def log(self, program):
        return read(program.log_path).decode(errors="replace")

    def pixel(self, x, y):
        return self.desktop.pixel(x, y)

    def drag_bar(self, bar, dx, dy):
        grab = (50 + 40, 40 + 8)
        self.desktop.run(["xdotool", "mousemove", *map(str, grab), "mousedown", "1"])
        for step in range(1, 11):
            self.desktop.run(["xdotool", "mousemove", str(grab[0] + dx * step // 10),
                              str(grab[1] + dy * step // 10)])
            wait_for(lambda: self.desktop.geometry(bar)[:2] ==
                     (50 + dx * step // 10, 40 + dy * step // 10), what=f"drag step {step}")
        self.desktop.run(["xdotool", "mouseup", "1"])

    # --- the session's end ---

    def test_a_signal_after_a_drag_saves_the_new_place_and_ends(self):
        for name in ("SIGTERM", "SIGHUP", "SIGINT"):
            with self.subTest(signal=name):
                directory = self.desktop.install(BAR)
                program = self.desktop.start(directory)
                bar = self.desktop.find_window(COMPACT)
                wait_for(lambda: self.desktop.frame(bar) == (50, 40), what="bar at 50,40")
                self.drag_bar(bar, 20, 10)
                program.send_signal(getattr(signal, name))
                self.assertEqual(program.wait(timeout=60), 0, self.log(program))
                self.assertEqual(read(os.path.join(directory, "zozeduv.ini")), bar_at(50, 70))
                wait_for(lambda: not self.desktop.visible_windows(COMPACT), what="bar gone")

    def popups(self):
        return self.desktop.popups()

    def test_a_signal_while_the_settings_dialog_is_open_saves_and_ends(self):
        # The trailing bytes are not written back, so the file shows that a save ran.
        directory = self.desktop.install(BAR + b"tail")
        program = self.desktop.start(directory)
        bar = self.desktop.find_window(COMPACT)
        wait_for(lambda: self.desktop.frame(bar) == (50, 40), what="bar at 50,40")
        self.desktop.run(["xdotool", "mousemove", "90", "48", "click", "3"])
        wait_for(self.popups, what="popup menu")
        self.desktop.run(["xdotool", "key", "--delay", "60", "Down", "Down", "Return"])
        self.desktop.find_window(SETTINGS)
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(timeout=60), 0, self.log(program))
        self.assertEqual(read(os.path.join(directory, "zozeduv.ini")), BAR)

    def test_a_write_error_at_the_sessions_end_goes_to_stderr_without_a_box(self):
        directory = self.desktop.install(BAR + b"tail")
        ini = os.path.join(directory, "zozeduv.ini")
        os.chmod(ini, 0o444)
        program = self.desktop.start(directory)
        self.desktop.find_window(COMPACT)
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(self.desktop.visible_windows(WRITE_ERROR), [])
        self.assertRegex(self.log(program),
                         r"zozeduv: 書き込みエラーです。 " + re.escape(ini) + r"\n")
        self.assertEqual(read(ini), BAR + b"tail")

    def test_a_signal_while_the_write_error_box_waits_ends_at_once(self):
        directory = self.desktop.install(BAR + b"tail")
        ini = os.path.join(directory, "zozeduv.ini")
        os.chmod(ini, 0o444)
        program = self.desktop.start(directory)
        self.desktop.find_window(COMPACT)
        self.desktop.close(COMPACT)
        self.desktop.find_window(WRITE_ERROR)
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(ini), BAR + b"tail")

    def start_session_manager(self):
        manager = subprocess.Popen([os.path.join(BUILD_DIR, "xsmp-manager")], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True, bufsize=1)

        def stop():
            if manager.poll() is None:
                manager.kill()
            manager.wait()
        self.addCleanup(stop)
        manager.lines = Lines(manager.stdout)
        first = self.next_line(manager)
        self.assertTrue(first.startswith("listening "), first)
        return manager, first.split(" ", 1)[1]

    def next_line(self, manager, timeout=30):
        return manager.lines.next(timeout)

    def tell(self, manager, command):
        manager.stdin.write(command + "\n")
        manager.stdin.flush()

    def test_a_checkpoint_saves_and_a_logout_saves_and_ends(self):
        manager, address = self.start_session_manager()
        directory = self.desktop.install(BAR + b"tail")
        ini = os.path.join(directory, "zozeduv.ini")
        program = self.desktop.start(directory, extra_env={"SESSION_MANAGER": address})
        bar = self.desktop.find_window(COMPACT)
        self.assertEqual(self.next_line(manager), "registered")
        wait_for(lambda: self.desktop.frame(bar) == (50, 40), what="bar at 50,40")

        # A checkpoint: the settings are kept, the clock goes on.
        self.tell(manager, "checkpoint")
        self.assertEqual(self.next_line(manager), "checkpoint asked")
        self.assertEqual(self.next_line(manager), "save-yourself-done 1")
        self.assertEqual(read(ini), BAR)
        self.assertIsNone(program.poll())
        self.assertEqual(self.desktop.visible_windows(COMPACT), [bar])

        # A logout after a drag: the new place is saved and the clock ends.
        self.drag_bar(bar, 20, 10)
        self.tell(manager, "logout")
        self.assertEqual(self.next_line(manager), "logout asked")
        self.assertEqual(self.next_line(manager), "save-yourself-done 1")
        self.assertEqual(self.next_line(manager), "die sent")
        self.assertEqual(program.wait(timeout=60), 0, self.log(program))
        self.assertEqual(read(ini), bar_at(50, 70))

    # --- the single-instance lock ---

    def lock_failure(self, make, env=None, account=None):
        """Starts the program with something odd in the lock's place: it must say so in one
        line naming the lock and end with a non-zero status, having opened nothing."""
        runtime = account.runtime if account else self.desktop.runtime
        make(os.path.join(runtime, "zozeduv.lock"))
        # The program sees the session's runtime folder as /run/user/<uid>.
        uid = account.uid() if account else os.geteuid()
        lock = f"/run/user/{uid}/zozeduv.lock"
        if account:
            directory = account.install(BUILD_DIR, BAR)
            program = account.start(self.desktop, directory, env=env)
        else:
            directory = self.desktop.install(BAR)
            program = self.desktop.start(directory, extra_env=env)
        status = program.wait(timeout=30)
        output = self.log(program)
        self.assertNotEqual(status, 0, output)
        lines = output.splitlines()
        self.assertEqual(len(lines), 1, output)
        self.assertIn(lock, lines[0])
        self.assertTrue(lines[0].startswith("zozeduv: cannot take the single-instance lock"),
                        lines[0])
        self.assertEqual(self.desktop.visible_windows(COMPACT), [])
        self.assertEqual(read(os.path.join(directory, "zozeduv.ini")), BAR)
        return lines[0]

    def test_a_directory_or_a_fifo_as_the_lock_is_named_and_ends_non_zero(self):
        line = self.lock_failure(os.mkdir)
        self.assertRegex(line, "Is a directory|not a regular file")
        os.rmdir(os.path.join(self.desktop.runtime, "zozeduv.lock"))
        line = self.lock_failure(os.mkfifo)
        self.assertIn("not a regular file", line)

    def test_a_dangling_symlink_as_the_lock_is_named_and_ends_non_zero(self):
        target = os.path.join(self.desktop.tmp, "elsewhere.lock")
        self.lock_failure(lambda path: os.symlink(target, path))
        self.assertFalse(os.path.lexists(target))

    def test_another_users_lock_file_is_named_and_ends_non_zero(self):
        self.assertTrue(is_root(), "makes files of two users, so it runs as root, as CI does")

        def nobodys(path):
            with open(path, "wb"):
                pass
            os.chmod(path, 0o666)
            os.chown(path, NOBODY, NOBODY)
        line = self.lock_failure(nobodys)
        self.assertIn("belongs to another user", line)

        # An ordinary user, with root's file in its place.
        account = Account()
        self.addCleanup(account.remove)

        def roots(path):
            with open(path, "wb"):
                pass
            os.chmod(path, 0o644)
        line = self.lock_failure(roots, account=account)
        self.assertIn("Permission denied", line)

    def one_clock(self, first_dir, starts, lock_places=None):
        """Each start after the first ends at once, quietly, leaving the first one's bar."""
        first = self.desktop.start(first_dir, lock_places=lock_places)
        bar = self.desktop.find_window(COMPACT)
        for env in starts:
            directory = self.desktop.install(b"not a settings file")
            second = self.desktop.start(directory, extra_env=env, lock_places=lock_places)
            self.assertEqual(second.wait(timeout=30), 0, self.log(second))
            self.assertEqual(self.log(second), "")
            self.assertEqual(read(os.path.join(directory, "zozeduv.ini")), b"not a settings file")
            self.assertEqual(self.desktop.visible_windows(COMPACT), [bar])
            self.assertIsNone(first.poll())
        return first

    def test_one_clock_for_the_user_whatever_the_environment(self):
        for session in (True, False):
            with self.subTest(runtime_folder=session):
                place = tempfile.mkdtemp(prefix="lock-place-", dir=self.desktop.tmp)
                places = (self.desktop.runtime if session else None, place)
                first_dir = self.desktop.install(BAR)
                # The first with XDG_RUNTIME_DIR set, the others without it, the last with a
                # TMPDIR of its own as well.
                first = self.one_clock(first_dir, [
                    {"XDG_RUNTIME_DIR": None},
                    {"XDG_RUNTIME_DIR": None, "TMPDIR": self.desktop.tmp},
                    {"XDG_RUNTIME_DIR": tempfile.mkdtemp(dir=self.desktop.tmp),
                     "TMPDIR": "/nonexistent"},
                ], lock_places=places)
                held = os.path.join(self.desktop.runtime if session else place, "zozeduv.lock")
                self.assertTrue(stat.S_ISREG(os.lstat(held).st_mode))
                self.desktop.close(COMPACT)
                self.assertEqual(first.wait(timeout=60), 0)
                self.assertFalse(os.path.exists("/zozeduv-%d" % os.geteuid()))

    def test_without_a_runtime_folder_the_lock_is_in_the_users_folder_in_tmp(self):
        place = tempfile.mkdtemp(prefix="lock-place-", dir=self.desktop.tmp)
        first = self.one_clock(self.desktop.install(BAR), [{}], lock_places=(None, place))
        self.assertTrue(stat.S_ISREG(os.lstat(os.path.join(place, "zozeduv.lock")).st_mode))
        self.assertEqual(os.listdir(self.desktop.runtime), [])
        self.desktop.close(COMPACT)
        self.assertEqual(first.wait(timeout=60), 0)

    def test_a_folder_another_user_planted_in_tmp_is_named_and_ends_non_zero(self):
        self.assertTrue(is_root(), "makes files of two users, so it runs as root, as CI does")
        account = Account()
        self.addCleanup(account.remove)
        for name, mode, owner in (("open to all", 0o777, NOBODY), ("root's", 0o700, 0)):
            with self.subTest(name):
                planted = tempfile.mkdtemp(prefix="planted-", dir=account.base)
                os.chmod(planted, mode)
                os.chown(planted, owner, owner)
                directory = account.install(BUILD_DIR, BAR)
                program = account.start(self.desktop, directory, lock_places=(None, planted))
                self.assertEqual(program.wait(timeout=30), 1)
                line = self.log(program).splitlines()
                self.assertEqual(len(line), 1, line)
                self.assertTrue(line[0].startswith(
                    "zozeduv: no private directory for the single-instance lock"), line)
                self.assertIn(f"/tmp/zozeduv-{NOBODY}", line[0])
                self.assertEqual(os.listdir(planted), [])
                self.assertEqual(self.desktop.visible_windows(COMPACT), [])
                self.assertEqual(read(os.path.join(directory, "zozeduv.ini")), BAR)

    def test_a_runtime_folder_of_another_user_is_not_used(self):
        account = Account()
        self.addCleanup(account.remove)
        foreign = tempfile.mkdtemp(prefix="foreign-runtime-", dir=account.base)
        os.chmod(foreign, 0o777)
        place = lockplaces.temporary_place(account.base, account.uid())
        directory = account.install(BUILD_DIR, BAR)
        # In /run/user as well as in the environment.
        places = (foreign, place)
        program = account.start(self.desktop, directory, env={"XDG_RUNTIME_DIR": foreign},
                                lock_places=places)
        self.desktop.find_window(COMPACT)
        self.assertEqual(os.listdir(foreign), [])
        self.assertTrue(os.path.isfile(os.path.join(place, "zozeduv.lock")))
        # A second start in the same setting ends quietly: the lock it finds is held.
        second = account.start(self.desktop, directory, env={"XDG_RUNTIME_DIR": foreign},
                               lock_places=places)
        self.assertEqual(second.wait(timeout=30), 0)
        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)

    # --- the command line ---

    def test_qt_options_on_the_command_line_change_nothing(self):
        css = os.path.join(self.desktop.tmp, "red.css")
        with open(css, "w") as f:
            f.write("* { background-color: rgb(255, 0, 0); color: rgb(255, 0, 0); }\n")
        directory = self.desktop.install(BAR)
        env = dict(self.desktop.env, ALSOFT_DRIVERS="null")
        log_path = os.path.join(directory, "program.log")
        with open(log_path, "wb") as log:
            uid = os.geteuid()
            program = subprocess.Popen(
                lockplaces.wrap(
                    [os.path.join(directory, "zozeduv"), "-platform", "offscreen", "-style",
                     "fusion", "-stylesheet", css, "-reverse", "-geometry", "50x50+300+300"],
                    uid, self.desktop.runtime, lockplaces.temporary_place(self.desktop.tmp, uid)),
                env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        program.log_path = log_path
        self.desktop.programs.append(program)
        # On the X display, not off the screen, at its saved place, in its own colours.
        bar = self.desktop.find_window(COMPACT)
        wait_for(lambda: self.desktop.frame(bar) == (50, 40), what="bar at 50,40")
        # The form and its label are painted apart, so both are waited for.
        wait_for(lambda: self.pixel(50 + 4, 40 + 8) == GREEN == self.pixel(50 + 158, 40 + 8),
                 what="the bar's green")
        self.desktop.close(COMPACT)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(read(os.path.join(directory, "zozeduv.ini")), BAR)


if __name__ == "__main__":
    unittest.main()
