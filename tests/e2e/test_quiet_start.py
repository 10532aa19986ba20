# SPDX-License-Identifier: MIT
"""What the real program says when it starts: nothing but one line for each thing a user must
know (no sound device, native Wayland refused, no display, no X11 plugin), never the sound
libraries' or Qt's own chatter."""

import os
import socket
import subprocess
import tempfile
import unittest

import lockplaces
from desktop import BUILD_DIR, Desktop, wait_for

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"
BEEP_LINE = "zozeduv: no sound device can be opened; the voice falls back to the beep."
WAYLAND_LINE = ("zozeduv: runs through XWayland, not native Wayland as QT_QPA_PLATFORM asks: "
                "it places its windows itself, which Wayland does not allow.")
# The compact bar at top 600, left 750 twips: 40 and 50 pixels at 96 DPI.
COMPACT_AT_50_40 = b"600,750,0,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"


def lines(process):
    with open(process.log_path, "rb") as f:
        return f.read().decode(errors="replace").splitlines()


class AbsentDisplay:
    """A display that no X server has, nor can take while the test holds it: its lock file,
    made atomically, names this live process, so a server starting there takes it for one
    already running (and with -displayfd moves on to the next number)."""

    def __enter__(self):
        for number in range(400, 1000):
            lock = f"/tmp/.X{number}-lock"
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            with os.fdopen(fd, "w") as f:
                f.write(f"{os.getpid():10d}\n")
            # A server that made no lock file (in another mount namespace, say) still listens.
            if self.listening(number):
                os.unlink(lock)
                continue
            self.lock, self.name = lock, f":{number}"
            return self
        raise AssertionError("no display number to hold")

    def __exit__(self, *exc):
        os.unlink(self.lock)

    @staticmethod
    def listening(number):
        for address in (f"\0/tmp/.X11-unix/X{number}", f"/tmp/.X11-unix/X{number}"):
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                try:
                    probe.connect(address)
                    return True
                except OSError:
                    pass
        return False


class QuietStartTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def run_until_closed(self, directory, env, window_name):
        program = self.desktop.start(directory, extra_env=env)
        self.desktop.find_window(window_name)
        self.desktop.close(window_name)
        self.assertEqual(program.wait(timeout=60), 0)
        return program

    def test_without_a_sound_server_one_line_tells_of_the_beep(self):
        # No sound server and an ALSA with no device: OpenAL tries every back end it has.
        empty = os.path.join(self.desktop.tmp, "empty.conf")
        open(empty, "w").close()
        directory = self.desktop.install()
        env = {"ALSOFT_DRIVERS": "", "ALSOFT_CONF": empty, "ALSA_CONFIG_PATH": empty,
               "PULSE_SERVER": "unix:/nonexistent/pulse", "PULSE_RUNTIME_PATH": self.desktop.tmp}
        program = self.run_until_closed(directory, env, CHARACTER)
        self.assertEqual(lines(program), [BEEP_LINE])

    def test_a_request_for_native_wayland_runs_on_x_at_the_saved_place(self):
        for name, env, expected in [
            ("QT_QPA_PLATFORM=wayland", {"QT_QPA_PLATFORM": "wayland"}, [WAYLAND_LINE]),
            ("QT_QPA_PLATFORM=wayland;xcb", {"QT_QPA_PLATFORM": "wayland;xcb"}, [WAYLAND_LINE]),
            ("a Wayland session, no choice", {"WAYLAND_DISPLAY": "wayland-77"}, []),
            ("QT_QPA_PLATFORM=xcb", {"QT_QPA_PLATFORM": "xcb"}, []),
        ]:
            with self.subTest(name):
                directory = self.desktop.install(COMPACT_AT_50_40)
                program = self.desktop.start(directory, extra_env=env)
                bar = self.desktop.find_window(COMPACT)
                wait_for(lambda: self.desktop.frame(bar) == (50, 40), what="bar at 50,40")
                self.desktop.close(COMPACT)
                self.assertEqual(program.wait(timeout=60), 0)
                self.assertEqual(lines(program), expected)

    def test_without_a_display_one_line_and_no_window(self):
        absent = AbsentDisplay()
        with absent:
            self.check_without_a_display(absent.name)

    def check_without_a_display(self, absent):
        for name, env, expected in [
            ("no X server there", {"DISPLAY": absent},
             f"zozeduv: cannot open the display DISPLAY={absent}."),
            ("DISPLAY unset", {"DISPLAY": ""},
             "zozeduv: no display to open: DISPLAY is not set."),
            ("Wayland without XWayland", {"DISPLAY": "", "WAYLAND_DISPLAY": "wayland-77"},
             "zozeduv: no X display to open: DISPLAY is not set (under Wayland the clock runs "
             "through XWayland, which is not running)."),
            ("Wayland asked for, no XWayland",
             {"DISPLAY": "", "WAYLAND_DISPLAY": "wayland-77", "QT_QPA_PLATFORM": "wayland"},
             None),
        ]:
            with self.subTest(name):
                directory = self.desktop.install()
                program = self.desktop.start(directory, extra_env=env)
                self.assertEqual(program.wait(timeout=60), 1)
                said = lines(program)
                if expected is None:
                    self.assertEqual(said[0], WAYLAND_LINE)
                    self.assertEqual(len(said), 2)
                    self.assertIn("DISPLAY is not set", said[1])
                else:
                    self.assertEqual(said, [expected])
                self.assertFalse(os.path.exists(os.path.join(directory, "zozeduv.ini")))

    def test_without_the_x11_plugin_one_line_instead_of_qt_abort(self):
        plugins = subprocess.run(["qtpaths6", "--plugin-dir"], capture_output=True, text=True,
                                 check=True).stdout.strip()
        platforms = os.path.join(plugins, "platforms")
        self.assertTrue(os.path.isfile(os.path.join(platforms, "libqxcb.so")))
        directory = self.desktop.install()
        program = os.path.join(directory, "zozeduv")
        # An empty folder over Qt's platform plugins, seen by this one process only.
        unshare = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-m"]
        env = dict(self.desktop.env, ALSOFT_DRIVERS="null")
        uid = os.geteuid()
        result = subprocess.run(
            lockplaces.wrap(unshare + ["sh", "-c", 'mount -t tmpfs tmpfs "$1" && exec "$2"', "-",
                                       platforms, program],
                            uid, self.desktop.runtime,
                            lockplaces.temporary_place(self.desktop.tmp, uid)),
            env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.splitlines(),
                         ["zozeduv: Qt's X11 platform plugin (platforms/libqxcb.so) is missing; "
                          "on Debian it comes with libqt6gui6."])


if __name__ == "__main__":
    unittest.main()
