# SPDX-License-Identifier: MIT
"""A real X desktop for end-to-end tests: Xvfb with the openbox window manager, the program
copied into a fresh directory, and the tools a person's hands would be (xdotool, wmctrl)."""

import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

BUILD_DIR = os.environ.get("ZOZEDUV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))

DEFAULT_FILE = b"0,0,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"


def read(path):
    """A file's bytes, such as the settings file the program wrote."""
    with open(path, "rb") as f:
        return f.read()


def wait_for(predicate, timeout=30.0, interval=0.05, what="condition"):
    """Polls until predicate gives something true and returns it. The time-out only ends a wait
    for what never comes; on a busy machine what comes may take long."""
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

    def windows(self):
        """Managed, mapped windows as (id, title), from the window manager's client list."""
        out = self.run(["wmctrl", "-l"], check=False)
        result = []
        for line in out.splitlines():
            parts = line.split(None, 3)
            if len(parts) >= 3:
                result.append((int(parts[0], 16), parts[3] if len(parts) > 3 else ""))
        return result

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
        out = self.run(["xwininfo", "-id", str(window)])
        def field(label):
            return int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def frame(self, window):
        """Outer (x, y) of the window's frame: the window manager's parent of the client."""
        tree = self.run(["xwininfo", "-tree", "-id", str(window)])
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1), 16)
        if parent == root:
            x, y, _, _ = self.geometry(window)
            return x, y
        x, y, _, _ = self.geometry(parent)
        return x, y

    def popups(self):
        """The program's menus on the screen: its mapped windows that bypass the window manager."""
        out = self.run(["xwininfo", "-root", "-children"])
        found = []
        for match in re.finditer(r"^\s+(0x[0-9a-f]+) .*\(\"zozeduv\" \"zozeduv\"\)", out, re.M):
            info = self.run(["xwininfo", "-id", match.group(1)], check=False)
            if "Map State: IsViewable" in info and "Override Redirect State: yes" in info:
                found.append(int(match.group(1), 16))
        return found

    def title(self, window):
        return self.run(["xdotool", "getwindowname", str(window)]).strip()

    def net_wm_state(self, window):
        return self.run(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False)

    def close(self, name):
        """Asks the window manager to close the window, as its close box does."""
        self.run(["wmctrl", "-c", name])

    def screenshot(self, path):
        self.run(["import", "-silent", "-window", "root", path])
        return path

    def pixels(self, window, area):
        """The RGB pixels of an area (left, top, width, height) of a window's client, from a
        screenshot, as (r, g, b) tuples row by row."""
        x, y, _, _ = self.geometry(window)
        left, top, width, height = area
        path = os.path.join(self.tmp, f"area-{time.monotonic_ns()}.rgb")
        self.run(["import", "-silent", "-window", "root", "-crop",
                  f"{width}x{height}+{x + left}+{y + top}", "-depth", "8", f"rgb:{path}"])
        data = read(path)
        os.remove(path)
        return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]

    def share(self, window, area, test):
        """The share of an area's pixels for which test(pixel) holds."""
        pixels = self.pixels(window, area)
        return sum(1 for p in pixels if test(p)) / len(pixels)

    def stop(self):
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


# --- what a window asks of the window manager and what the window manager draws ---

MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_RESIZE, MWM_FUNC_MOVE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 2, 4, 8, 16, 32
MWM_DECOR_BORDER, MWM_DECOR_RESIZEH, MWM_DECOR_TITLE, MWM_DECOR_MENU = 2, 4, 8, 16
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 32, 64


def motif_hints(desktop, window):
    """The window's _MOTIF_WM_HINTS as (flags, functions, decorations), or None without them."""
    out = desktop.run(["xprop", "-id", str(window), "_MOTIF_WM_HINTS"], check=False)
    values = re.findall(r"0x[0-9a-f]+|\b\d+\b", out.partition("=")[2])
    if len(values) < 3:
        return None
    return tuple(int(v, 0) for v in values[:3])


def openbox_title_buttons(desktop, window):
    """The buttons openbox draws in the window's title bar, as client-relative (x, y, width,
    height) boxes, left to right: the shown square windows in the right half of the frame's
    title bar (openbox gives each button and the icon a window of its own, and maps only those
    it draws)."""
    tree = desktop.run(["xwininfo", "-tree", "-id", str(window)])
    frame = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
    cx, cy, width, _ = desktop.geometry(window)
    child = re.compile(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)$", re.M)
    frame_tree = desktop.run(["xwininfo", "-tree", "-id", frame])
    # The title bar: the frame's child as wide as the client, above it.
    title = None
    for match in child.finditer(frame_tree):
        w, h, ax, ay = (int(match.group(i)) for i in (2, 3, 6, 7))
        if w == width and ay < cy and h > 5:
            title = match.group(1)
    if title is None:
        return []
    buttons = []
    for match in child.finditer(desktop.run(["xwininfo", "-tree", "-id", title])):
        w, h, ax, ay = (int(match.group(i)) for i in (2, 3, 6, 7))
        if w != h or w < 6 or ax - cx < width // 2:
            continue
        info = desktop.run(["xwininfo", "-id", match.group(1)], check=False)
        if "Map State: IsViewable" in info:
            buttons.append((ax - cx, ay - cy, w, h))
    return sorted(buttons)


def assert_close_box_alone(test, desktop, window, drawn=True):
    """The framed window asks every window manager for the title bar with the window menu and
    the close box alone. With drawn, openbox draws just that: one button, the close box at the
    right end, and no other box of the close box's shape anywhere in the title bar."""
    hints = motif_hints(desktop, window)
    test.assertIsNotNone(hints, "no _MOTIF_WM_HINTS")
    flags, functions, decorations = hints
    test.assertEqual(flags & 3, 3, hints)  # functions and decorations given
    test.assertEqual(functions, MWM_FUNC_MOVE | MWM_FUNC_CLOSE, hints)
    test.assertEqual(decorations, MWM_DECOR_BORDER | MWM_DECOR_TITLE | MWM_DECOR_MENU, hints)
    actions = desktop.run(["xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"])
    test.assertIn("_NET_WM_ACTION_CLOSE", actions)
    for action in ("MAXIMIZE", "RESIZE") + (("MINIMIZE",) if drawn else ()):
        test.assertNotIn(f"_NET_WM_ACTION_{action}", actions)
    if not drawn:
        return

    buttons = wait_for(lambda: openbox_title_buttons(desktop, window), what="the title bar's buttons")
    _, _, width, _ = desktop.geometry(window)
    test.assertEqual(len(buttons), 1, f"buttons drawn: {buttons}")
    x, y, size, _ = buttons[0]
    test.assertGreater(x + size, width - size, "the close box is not at the right end")
    # In the screenshot: the title bar's band at the buttons' height, searched for squares with
    # the close box's outline (the minimise and maximise boxes share it; the title's letters do
    # not): the close box's own is the only one.
    band = desktop.pixels(window, (0, y, width, size))

    def outline(left):
        rows = [band[r * width + left:r * width + left + size] for r in range(size)]
        return (tuple(rows[0]), tuple(rows[-1]), tuple(row[0] for row in rows),
                tuple(row[-1] for row in rows))
    close = outline(x)
    boxes = [left for left in range(width - size + 1) if outline(left) == close]
    test.assertEqual(boxes, [x], "boxes like the close box drawn in the title bar")
