# SPDX-License-Identifier: MIT
"""A real X desktop for end-to-end tests: Xvfb with the openbox window manager, the program
copied into a fresh directory, the tools a person's hands would be (xdotool) and the test's own
look at the windows through the X server (xwindows)."""

import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time

from xwindows import XWindows

BUILD_DIR = os.environ.get("ZOZEDUV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))

DEFAULT_FILE = b"0,0,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"


def read(path):
    """A file's bytes, such as the settings file the program wrote."""
    with open(path, "rb") as f:
        return f.read()


def wait_for(predicate, timeout=30.0, interval=0.01, what="condition"):
    """Polls until predicate gives something true and returns it. The time-out only ends a wait
    for what never comes; on a busy machine what comes may take long. A look at the windows is
    one request to the X server, so looking often costs little and a wait ends soon after its
    state comes."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def local_epoch(when):
    """Seconds since the epoch of a local time "YYYY-MM-DD HH:MM:SS", with an optional fraction."""
    whole, _, fraction = when.lstrip("@").partition(".")
    return time.mktime(time.strptime(whole, "%Y-%m-%d %H:%M:%S")) + float("0." + (fraction or "0"))


class FakedClock:
    """The program's wall clock through libfaketime: the faked time is the real time plus an
    offset kept in a file that the library reads again at every reading of the clock. A test
    therefore knows the program's time at every moment and can move it while the program runs,
    for example only once the greeting has ended."""

    LIBRARY = (glob.glob("/usr/lib/*/faketime/libfaketime.so.1") or ["libfaketime.so.1"])[0]

    def __init__(self, directory, when):
        self.path = os.path.join(directory, "faketime.rc")
        self.set(when)

    def set(self, when):
        """Makes it now the local time when ("YYYY-MM-DD HH:MM:SS[.fraction]")."""
        self.offset = local_epoch(when) - time.time()
        # Written aside and renamed, so the library never reads half a line.
        with open(self.path + ".new", "w") as f:
            f.write(f"{self.offset:+.6f}\n")
        os.replace(self.path + ".new", self.path)

    def now(self):
        """The program's time now, in seconds since the epoch."""
        return time.time() + self.offset

    def real(self, when):
        """The real time.time() at which the program's clock shows the local time when."""
        return local_epoch(when) - self.offset

    def env(self):
        # The library itself, without the faketime wrapper, so the program is the process that
        # owns the library's shared memory (Desktop.stop removes it); the monotonic clock stays
        # real, as Qt's timers need.
        return {"LD_PRELOAD": self.LIBRARY, "FAKETIME_TIMESTAMP_FILE": self.path,
                "FAKETIME_NO_CACHE": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}


class Desktop:
    """One Xvfb display with openbox running on it."""

    def __init__(self, width=1280, height=800):
        self.width, self.height = width, height
        self.tmp = tempfile.mkdtemp(prefix="zozeduv-e2e-")
        self.runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(self.runtime, 0o700)
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-dpi", "96"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER"):
            self.env.pop(key, None)
        self.env.update({"DISPLAY": self.display, "XDG_RUNTIME_DIR": self.runtime,
                         "LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8",
                         "HOME": self.tmp})
        # openbox runs its --startup command once it manages windows; a window mapped before
        # that can be left unmanaged, so the tests wait for it.
        ready = os.path.join(self.tmp, "openbox-ready")
        self.programs = []
        self.openbox = subprocess.Popen(["openbox", "--sm-disable", "--startup", f"touch {ready}"],
                                        env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: os.path.exists(ready) and self._wm_ready(), timeout=60, what="openbox")
        except BaseException:
            # No tearDown follows a failed setUp: the X server and openbox go here.
            self.stop()
            raise

    def _wm_ready(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def run(self, args, check=True):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise AssertionError(f"{args} failed: {result.stderr}")
        return result.stdout

    def install(self, settings=None, with_sound_library=True):
        """Copies the built program (and its sound library) into a fresh directory."""
        directory = tempfile.mkdtemp(prefix="app-", dir=self.tmp)
        shutil.copy2(os.path.join(BUILD_DIR, "zozeduv"), directory)
        library = os.path.join(BUILD_DIR, "libVbDSnd2.so")
        if with_sound_library and os.path.exists(library):
            shutil.copy2(library, directory)
        if settings is not None:
            with open(os.path.join(directory, "zozeduv.ini"), "wb") as f:
                f.write(settings)
        return directory

    def start(self, directory, extra_env=None, faketime=None):
        env = dict(self.env)
        # Without a configured sound back end the program beeps; tests that listen set one.
        env.setdefault("ALSOFT_DRIVERS", "null")
        if extra_env:
            env.update(extra_env)
        args = [os.path.join(directory, "zozeduv")]
        clock = None
        if faketime:
            # The program's clock starts at that local time ("@YYYY-MM-DD HH:MM:SS").
            clock = FakedClock(directory, faketime)
            env.pop("FAKETIME", None)
            env.update(clock.env())
        log_path = os.path.join(directory, "program.log")
        with open(log_path, "wb") as log:
            process = subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL)
        process.log_path = log_path
        process.clock = clock
        self.programs.append(process)
        return process

    # --- windows as the window manager sees them ---

    @property
    def x(self):
        """The test's own connection to the display, opened at the first question."""
        if getattr(self, "_x", None) is None:
            self._x = XWindows(self.display)
        return self._x

    def windows(self):
        """Managed, mapped windows as (id, title), from the window manager's client list."""
        return [(w, self.x.name(w) or "") for w in self.x.client_list()]

    def visible_windows(self, name):
        return [w for w, title in self.windows() if title == name]

    def find_window(self, name, timeout=30.0):
        def search():
            found = self.visible_windows(name)
            return found[0] if found else None
        try:
            return wait_for(search, timeout=timeout, what=f"window {name!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}; {self.report()}") from None

    def report(self):
        """What the started programs said and how they stand, for a failure's message."""
        lines = [f"windows: {self.windows()}"]
        for process in self.programs:
            state = "running" if process.poll() is None else f"exit {process.returncode}"
            log = getattr(process, "log_path", None)
            text = ""
            if log and os.path.exists(log):
                with open(log, "rb") as f:
                    text = f.read()[-2000:].decode(errors="replace")
            lines.append(f"{process.args[-1]} ({state}): {text}")
        return "\n".join(lines)

    def geometry(self, window):
        """Client (x, y, width, height) of a window in root coordinates."""
        found = self.x.geometry(window)
        if found is None:
            raise AssertionError(f"no window {window:#x}")
        return found

    def frame(self, window):
        """Outer (x, y) of the window's frame: the window manager's parent of the client."""
        found = self.x.frame(window)
        if found is None:
            raise AssertionError(f"no window {window:#x}")
        return found

    def viewable(self, window):
        """The window is mapped, and so are all its ancestors."""
        return self.x.viewable(window)

    def popups(self):
        """The program's menus on the screen: its mapped windows that bypass the window manager."""
        return [w for w in self.x.children()
                if self.x.wm_class(w) == ("zozeduv", "zozeduv")
                and self.x.viewable(w) and self.x.override_redirect(w)]

    def title(self, window):
        return self.x.name(window) or ""

    def net_wm_state(self, window):
        """The names in the window's _NET_WM_STATE, separated by spaces."""
        return " ".join(self.x.atoms(window, "_NET_WM_STATE"))

    def frame_extents(self, window):
        """(left, right, top, bottom) of the frame round the client."""
        return self.x.frame_extents(window)

    def active_window(self):
        return self.x.active_window()

    def stacking(self):
        """The managed windows from the bottom to the top."""
        return self.x.client_list(stacking=True)

    def pointer(self):
        return self.x.pointer()

    def native_windows(self, name):
        """Every window of that title that exists, mapped or not, managed or not: the root's
        children and the clients inside the window manager's frames."""
        found = []
        for top in self.x.children():
            for window in [top] + self.x.children(top):
                if self.x.name(window) == name:
                    found.append(window)
        return found

    def settle(self, window):
        """Waits until the window's program has dealt with everything sent to it so far, such
        as keys just typed: the moment to look at what they did, or did not do."""
        self.x.ping(window)

    def close(self, name):
        """Asks the window manager to close the window, as its close box does."""
        found = self.visible_windows(name)
        if not found:
            raise AssertionError(f"no window {name!r} to close; {self.report()}")
        self.x.close_window(found[0])

    def screenshot(self, path):
        """The whole screen as a PNG file."""
        return self.x.write_png(path, 0, 0, self.width, self.height)

    def pixel(self, x, y):
        """The (r, g, b) of the screen at a point of the root window."""
        return self.x.pixels(x, y, 1, 1)[0]

    def pixels(self, window, area):
        """The RGB pixels of an area (left, top, width, height) of a window's client, as the
        screen shows them, as (r, g, b) tuples row by row."""
        x, y, _, _ = self.geometry(window)
        left, top, width, height = area
        return self.x.pixels(x + left, y + top, width, height)

    def share(self, window, area, test):
        """The share of an area's pixels for which test(pixel) holds."""
        pixels = self.pixels(window, area)
        return sum(1 for p in pixels if test(p)) / len(pixels)

    def stop(self):
        if getattr(self, "_x", None) is not None:
            self._x.close()
            self._x = None
        for process in self.programs:
            if process.poll() is None:
                process.kill()
                process.wait()
            # libfaketime keeps a shared-memory segment and a semaphore named after the process
            # it is loaded into, for the programs that process starts, and leaves both behind
            # however the process ends.
            if getattr(process, "clock", None) is not None:
                for leftover in (f"faketime_shm_{process.pid}", f"sem.faketime_sem_{process.pid}"):
                    try:
                        os.unlink(os.path.join("/dev/shm", leftover))
                    except FileNotFoundError:
                        pass
        for process in (self.openbox, self.xvfb):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)
