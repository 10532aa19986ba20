# SPDX-License-Identifier: MIT
"""A real X desktop for end-to-end tests: Xvfb with a window manager (openbox unless told
otherwise), the program copied into a fresh directory, the tools a person's hands would be
(xdotool) and the test's own look at the windows through the X server (xwindows)."""

import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import lockplaces
from xwindows import XWindows

BUILD_DIR = os.environ.get("ZOZEDUV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))

# The window manager of a Desktop made without one: ZOZEDUV_E2E_WM, so that one suite of cases can
# run once under each window manager.
WINDOW_MANAGER = os.environ.get("ZOZEDUV_E2E_WM", "openbox")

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

    # The library's build that takes a lock around each reading of the clock. The other one,
    # told to read the file at every reading, lets threads that read at once share its parse of
    # the file, so now and then a reading gives the real time: OpenAL's mixer, which paces the
    # wave writer by the wall clock, then writes all the hours of the offset at once.
    LIBRARY = (glob.glob("/usr/lib/*/faketime/libfaketimeMT.so.1") or ["libfaketimeMT.so.1"])[0]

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
        # real, as Qt's timers need. Files keep their real times: fontconfig keeps a font
        # folder's cache only while the folder's time matches the one the cache was made for, so
        # a program that saw the times moved by the offset found every cache stale, read all the
        # fonts again (half a second of processor time) and, as root, wrote the shared caches
        # over for its own times, which every other program of the run then found stale in turn.
        return {"LD_PRELOAD": self.LIBRARY, "FAKETIME_TIMESTAMP_FILE": self.path,
                "FAKETIME_NO_CACHE": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "1",
                "NO_FAKE_STAT": "1"}


class Desktop:
    """One X display with a window manager running on it: Xvfb with openbox, metacity, xfwm4 or
    mutter, or mutter's XWayland."""

    # How each window manager starts. Session management is off, as no session manager runs;
    # {ready} is a file that openbox makes once it manages windows. xfwm4 and mutter read their
    # settings through D-Bus services, so they have a session bus of their own. No suite runs
    # under xfwm4 or mutter on Xvfb: they are for trying a case by hand, and xfwm4 is not among
    # the set-up's packages.
    WINDOW_MANAGERS = {
        "openbox": ["openbox", "--sm-disable", "--startup", "touch {ready}"],
        "metacity": ["metacity", "--sm-disable"],
        "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"],
        "mutter": ["dbus-run-session", "--", "mutter", "--x11", "--sm-disable"],
    }

    # mutter as a Wayland compositor without a screen of its own, with its XWayland as the X
    # server: the clock is an X client there as under GNOME on Wayland.
    XWAYLAND = "mutter-xwayland"

    def __init__(self, width=1280, height=800, wm=None, monitors=None):
        """monitors, for mutter-xwayland only: the sizes of its virtual monitors, side by side
        from the left, the first the primary; one of width by height unless told."""
        self.wm = wm or WINDOW_MANAGER
        if self.wm not in self.WINDOW_MANAGERS and self.wm != self.XWAYLAND:
            raise ValueError(f"unknown window manager {self.wm!r}")
        if monitors is not None and self.wm != self.XWAYLAND:
            raise ValueError("only mutter-xwayland has more than one monitor")
        self.width, self.height = width, height
        self.tmp = tempfile.mkdtemp(prefix="zozeduv-e2e-")
        self.runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER", "DISPLAY",
                    "XAUTHORITY"):
            self.env.pop(key, None)
        self.env.update({"XDG_RUNTIME_DIR": self.runtime,
                         "LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8",
                         "HOME": self.tmp})
        self.programs = []
        self.xvfb = None
        self.window_manager = None
        try:
            if self.wm == self.XWAYLAND:
                self._start_xwayland(monitors or [(width, height)])
            else:
                self._start_xvfb()
                self._start_window_manager()
        except BaseException:
            # No tearDown follows a failed setUp: the X server and the window manager go here.
            self.stop()
            raise

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        # Without GLX: nothing on these desktops draws with OpenGL, and the extension's set-up
        # (Mesa's software renderer loaded and probed) is most of the server's start-up time.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-dpi", "96",
             "-extension", "GLX"],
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
        self.env["DISPLAY"] = self.display

    def _start_xwayland(self, monitors):
        # mutter says which X display its XWayland has, and leaves the key to it in the
        # runtime directory; XWayland itself starts at the first X client.
        args = ["dbus-run-session", "--", "mutter", "--headless", "--wayland", "--sm-disable"]
        for width, height in monitors:
            args += ["--virtual-monitor", f"{width}x{height}"]
        self._launch_window_manager(args)

        def display():
            with open(self.window_manager_log, "rb") as f:
                found = re.search(rb"Using public X11 display (:\d+)", f.read())
            keys = glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*"))
            self._check_window_manager()
            return found and keys and (found.group(1).decode(), keys[0])
        self.display, key = wait_for(display, timeout=60, what="mutter's X display")
        self.env.update({"DISPLAY": self.display, "XAUTHORITY": key})
        wait_for(self._wm_ready, timeout=60, what=self.wm)

    def _start_window_manager(self):
        # A window mapped before the window manager manages windows can be left unmanaged, so
        # the tests wait for it: openbox runs its --startup command then; the others are ready
        # once their check window names them on the root window.
        ready = os.path.join(self.tmp, "wm-ready")
        self._launch_window_manager([a.format(ready=ready) for a in self.WINDOW_MANAGERS[self.wm]])
        needs_file = self.wm == "openbox"
        try:
            wait_for(lambda: (not needs_file or os.path.exists(ready)) and self._wm_ready(),
                     timeout=60, what=self.wm)
        except AssertionError as error:
            # What it said, and what it was doing, tell a hang from a slow start.
            with open(self.window_manager_log, "rb") as f:
                said = f.read()[-2000:].decode(errors="replace")
            try:
                with open(f"/proc/{self.window_manager.pid}/wchan") as f:
                    said += f"\nwaiting in {f.read()}"
                with open(f"/proc/{self.window_manager.pid}/stat") as f:
                    said += f"\nstat: {f.read()}"
            except OSError:
                pass
            raise AssertionError(f"{error}: {said}") from None

    def _launch_window_manager(self, args):
        env = dict(self.env)
        # metacity's and mutter's settings (GSettings) are the defaults, kept in memory:
        # nothing is written into the tests' home directory, and metacity needs no session bus
        # for them.
        env["GSETTINGS_BACKEND"] = "memory"
        self.window_manager_log = os.path.join(self.tmp, "window-manager.log")
        with open(self.window_manager_log, "wb") as log:
            # A process group of its own, so that stop() ends a bus with its services too; but
            # not a session of its own. The kernel shares a core among sessions first
            # (autogroups), and a new session's share on cores that others keep busy starts near
            # nothing and stays there while it waits to run: metacity, runnable all along, then
            # got about 0.1 s of time in a minute and managed no window, and mutter's XWayland
            # stamped the two clicks of a double-click far apart.
            self.window_manager = subprocess.Popen(args, env=env, stdout=log,
                                                   stderr=subprocess.STDOUT,
                                                   stdin=subprocess.DEVNULL,
                                                   process_group=0)

    def _check_window_manager(self):
        if self.window_manager.poll() is not None:
            with open(self.window_manager_log, "rb") as f:
                said = f.read()[-2000:].decode(errors="replace")
            raise AssertionError(f"{self.wm} ended at start: exit "
                                 f"{self.window_manager.returncode}: {said}")

    def _wm_ready(self):
        self._check_window_manager()
        check = self.x.property(self.x.root, "_NET_SUPPORTING_WM_CHECK")
        if not (check and check[0] and self.x.text(check[0], "_NET_WM_NAME")):
            return False
        return self.wm not in self.COMPOSITING or self._compositing()

    # The window managers that start compositing (metacity's own compositor, on by default)
    # after they have named themselves on the root window.
    COMPOSITING = {"metacity"}

    def _compositing(self):
        # Until the compositor has taken the screen's overlay window and let input through it,
        # the overlay, mapped over every window, takes the clicks meant for them.
        display = self.x.display
        selection = display.intern_atom(f"_NET_WM_CM_S{display.get_default_screen()}")
        return bool(display.get_selection_owner(selection)) and self.x.overlay_passes_input()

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

    def start(self, directory, extra_env=None, faketime=None, lock_places=None):
        """lock_places: (runtime, place) for /run/user/<uid> and /tmp/zozeduv-<uid>; by default
        the desktop's runtime folder and a folder of its own."""
        env = dict(self.env)
        # Without a configured sound back end the program beeps; tests that listen set one.
        env.setdefault("ALSOFT_DRIVERS", "null")
        if extra_env:
            env.update(extra_env)
        env = {key: value for key, value in env.items() if value is not None}  # None: unset
        clock = None
        if faketime:
            # The program's clock starts at that local time ("@YYYY-MM-DD HH:MM:SS").
            clock = FakedClock(directory, faketime)
            env.pop("FAKETIME", None)
            env.update(clock.env())
        uid = os.geteuid()
        runtime, place = lock_places or (self.runtime, lockplaces.temporary_place(self.tmp, uid))
        args = lockplaces.wrap([os.path.join(directory, "zozeduv")], uid, runtime, place, env)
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
            self._x = XWindows(self.display, self.env.get("XAUTHORITY"))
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
        """Outer (x, y) of the window's frame as the eye sees it: the client's corner less the
        frame's left and top extents where the window manager announces them
        (_NET_FRAME_EXTENTS), since metacity's and mutter's frame windows have invisible
        borders round them; otherwise the window manager's frame round the client."""
        found = self.x.frame(window)
        if found is None:
            raise AssertionError(f"no window {window:#x}")
        if self.x.parent(window) == self.x.root.id:
            return found
        extents = self.x.frame_extents(window)
        if extents:
            x, y, _, _ = self.geometry(window)
            return x - extents[0], y - extents[2]
        return found

    def framed(self, window, timeout=30.0):
        """Waits until the window manager has framed the window and it stands still: it sits in
        a frame of the window manager's, whose extents are announced (_NET_FRAME_EXTENTS), and
        its place and size, the extents and the frame's place read the same before and after its
        program has dealt with everything sent to it so far. A window is found, and may be
        active, before that: read earlier, its place is the client's before the frame came, or
        one the program moves it from once it hears of the extents."""
        def look():
            return self.x.geometry(window), self.x.frame_extents(window), self.frame(window)

        def still():
            if self.x.parent(window) in (None, self.x.root.id) or not self.x.frame_extents(window):
                return False
            before = look()
            self.settle(window)
            return before == look()
        wait_for(still, timeout=timeout, what=f"window {window:#x} framed and still")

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

    def double_click(self, x, y):
        """The pointer moved to (x, y) of the root window and the left button clicked twice there,
        all in one go (see XWindows.double_click)."""
        self.x.double_click(x, y)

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
        if self.window_manager is not None and self.window_manager.poll() is None:
            try:
                os.killpg(self.window_manager.pid, signal.SIGTERM)
                self.window_manager.wait(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(self.window_manager.pid, signal.SIGKILL)
                self.window_manager.wait()
        if self.xvfb is not None and self.xvfb.poll() is None:
            self.xvfb.send_signal(signal.SIGTERM)
            try:
                self.xvfb.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)


# --- what a window asks of the window manager and what the window manager draws ---

MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_RESIZE, MWM_FUNC_MOVE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 2, 4, 8, 16, 32
MWM_DECOR_BORDER, MWM_DECOR_RESIZEH, MWM_DECOR_TITLE, MWM_DECOR_MENU = 2, 4, 8, 16
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 32, 64


def motif_hints(desktop, window):
    """The window's _MOTIF_WM_HINTS as (flags, functions, decorations), or None without them."""
    values = desktop.x.property(window, "_MOTIF_WM_HINTS")
    return tuple(values[:3]) if values and len(values) >= 3 else None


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
    actions = desktop.x.atoms(window, "_NET_WM_ALLOWED_ACTIONS")
    test.assertIn("_NET_WM_ACTION_CLOSE", actions)
    for action in ("MAXIMIZE", "RESIZE") + (("MINIMIZE",) if drawn else ()):
        test.assertFalse([a for a in actions if a.startswith(f"_NET_WM_ACTION_{action}")], actions)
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
