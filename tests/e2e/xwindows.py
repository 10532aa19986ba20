# SPDX-License-Identifier: MIT
"""Windows as the X server and the window manager describe them, asked over one connection of
the test's own (python3-xlib) rather than by starting xwininfo, wmctrl, xprop or import for
every look and parsing what they print."""

import os
import select
import struct
import sys
import threading
import time
import zlib

try:
    import Xlib
except ImportError:
    # A Python of its own (pyenv, a virtual environment) does not see Debian's packages.
    sys.path.append("/usr/lib/python3/dist-packages")
import Xlib.display
import Xlib.error
import Xlib.ext.composite
import Xlib.ext.shape
import Xlib.protocol.event
import Xlib.X
import Xlib.Xatom
import Xlib.Xutil

# The WM_NORMAL_HINTS flags (PMinSize and the others), for the tests that read them.
Xutil = Xlib.Xutil

# Errors that mean the window has gone (or never was) by the time it is asked about: a window of
# the program can be destroyed between two questions, which a test then reads as "not there".
GONE = (Xlib.error.BadWindow, Xlib.error.BadDrawable, Xlib.error.BadMatch, Xlib.error.BadValue)


class XWindows:
    """One connection to a display. Every question is a request and its reply, so the answer is
    the server's state at that moment; nothing is cached. The connection is shared by a test's
    threads, so requests go one at a time."""

    def __init__(self, display, xauthority=None):
        # The library finds the display's key through XAUTHORITY alone, read as it connects.
        saved = os.environ.get("XAUTHORITY")
        if xauthority:
            os.environ["XAUTHORITY"] = xauthority
        try:
            self.display = Xlib.display.Display(display)
        finally:
            if saved is None:
                os.environ.pop("XAUTHORITY", None)
            else:
                os.environ["XAUTHORITY"] = saved
        self.root = self.display.screen().root
        self._lock = threading.RLock()
        self._atoms = {}
        self._names = {}
        # The connection that hears the answers to pings, opened at the first and kept: a
        # connection's set-up costs the test and the server several times a ping's own work.
        self._listener = None
        self._listener_lock = threading.Lock()
        self._pings = 0

    def close(self):
        with self._listener_lock:
            if self._listener is not None:
                self._listener.close()
                self._listener = None
        with self._lock:
            self.display.close()

    # --- atoms and properties ---

    def atom(self, name):
        if name not in self._atoms:
            with self._lock:
                self._atoms[name] = self.display.intern_atom(name)
        return self._atoms[name]

    def atom_name(self, atom):
        if atom not in self._names:
            with self._lock:
                self._names[atom] = self.display.get_atom_name(atom)
        return self._names[atom]

    def _window(self, window):
        return self.display.create_resource_object("window", int(getattr(window, "id", window)))

    def property(self, window, name, kind=Xlib.X.AnyPropertyType):
        """The property's values (a list of numbers, or bytes for 8-bit ones), or None when the
        window has no such property or is gone."""
        with self._lock:
            try:
                reply = self._window(window).get_full_property(self.atom(name), kind)
            except GONE:
                return None
        if reply is None:
            return None
        return reply.value if reply.format == 8 else list(reply.value)

    def atoms(self, window, name):
        """The names of an atom-list property such as _NET_WM_STATE; empty when unset."""
        return [self.atom_name(a) for a in self.property(window, name, Xlib.Xatom.ATOM) or []]

    def text(self, window, name):
        value = self.property(window, name)
        if value is None:
            return None
        return value.decode("utf-8", errors="replace") if isinstance(value, bytes) else value

    # --- the window manager's view ---

    def client_list(self, stacking=False):
        """The managed windows, in the order of mapping or, with stacking, bottom to top."""
        name = "_NET_CLIENT_LIST_STACKING" if stacking else "_NET_CLIENT_LIST"
        return self.property(self.root, name, Xlib.Xatom.WINDOW) or []

    def active_window(self):
        active = self.property(self.root, "_NET_ACTIVE_WINDOW", Xlib.Xatom.WINDOW)
        return active[0] if active and active[0] else None

    def name(self, window):
        """The window's title as the window manager shows it: _NET_WM_NAME, else WM_NAME."""
        title = self.text(window, "_NET_WM_NAME")
        if title is None:
            title = self.text(window, "WM_NAME")
        return title

    def wm_class(self, window):
        """(instance, class) of WM_CLASS, or None."""
        value = self.property(window, "WM_CLASS", Xlib.Xatom.STRING)
        if not value:
            return None
        parts = value.split(b"\0")
        return tuple(p.decode(errors="replace") for p in parts[:2])

    def pid(self, window):
        value = self.property(window, "_NET_WM_PID", Xlib.Xatom.CARDINAL)
        return value[0] if value else None

    def frame_extents(self, window):
        """(left, right, top, bottom) of _NET_FRAME_EXTENTS, or None."""
        value = self.property(window, "_NET_FRAME_EXTENTS", Xlib.Xatom.CARDINAL)
        return tuple(value) if value else None

    def icon_sizes(self, window):
        """The (width, height) of each picture in _NET_WM_ICON."""
        data = self.property(window, "_NET_WM_ICON", Xlib.Xatom.CARDINAL) or []
        sizes, at = [], 0
        while at + 2 <= len(data):
            width, height = data[at], data[at + 1]
            sizes.append((width, height))
            at += 2 + width * height
        return sizes

    def normal_hints(self, window):
        """The min_width, max_height and the other fields of WM_NORMAL_HINTS, or None."""
        with self._lock:
            try:
                return self._window(window).get_wm_normal_hints()
            except GONE:
                return None

    # --- the X server's view ---

    def attributes(self, window):
        with self._lock:
            try:
                return self._window(window).get_attributes()
            except GONE:
                return None

    def viewable(self, window):
        attributes = self.attributes(window)
        return attributes is not None and attributes.map_state == Xlib.X.IsViewable

    def override_redirect(self, window):
        attributes = self.attributes(window)
        return attributes is not None and bool(attributes.override_redirect)

    def children(self, window=None):
        """The root's (or a window's) children, bottom to top."""
        with self._lock:
            try:
                return [c.id for c in self._window(window or self.root).query_tree().children]
            except GONE:
                return []

    def parent(self, window):
        with self._lock:
            try:
                return self._window(window).query_tree().parent.id
            except GONE:
                return None

    def geometry(self, window):
        """(x, y, width, height) of the window in root coordinates, or None: the place of its
        border's outer edge and the size inside the border, as xwininfo tells them."""
        with self._lock:
            try:
                target = self._window(window)
                size = target.get_geometry()
                # Translated from the window's own coordinates to the root's.
                at = self.root.translate_coords(target, -size.border_width, -size.border_width)
            except GONE:
                return None
        return at.x, at.y, size.width, size.height

    def frame(self, window):
        """Outer (x, y) of the window: of the window manager's frame round it, the root's child
        that holds it, or its own place when it has none."""
        top = window
        while True:
            parent = self.parent(top)
            if parent is None:
                return None
            if parent == self.root.id:
                break
            top = parent
        at = self.geometry(top)
        return None if at is None else at[:2]

    def pointer(self):
        """(x, y) of the pointer on the root window."""
        with self._lock:
            reply = self.root.query_pointer()
        return reply.root_x, reply.root_y

    def double_click(self, x, y, button=1):
        """Moves the pointer to (x, y) of the root window and clicks the button twice there, as
        XTest requests sent together. The server stamps each event with its time as it takes
        the request, and takes these one after the other, so the clicks are as close as a quick
        hand's whatever the machine does: two clicks sent by a tool that sleeps between them
        (xdotool's click --repeat) can be stamped further apart than the double-click time
        when the tool waits long for a core after its sleep."""
        with self._lock:
            self.display.xtest_fake_input(Xlib.X.MotionNotify, x=x, y=y)
            for _ in range(2):
                self.display.xtest_fake_input(Xlib.X.ButtonPress, button)
                self.display.xtest_fake_input(Xlib.X.ButtonRelease, button)
            self.display.sync()

    def overlay_passes_input(self):
        """Whether the compositing manager's overlay window, which covers the screen above every
        window, lets the pointer's input through to the windows below. The server maps the
        overlay for the first client that asks for it, taking input over the whole screen until
        that client empties its input shape: clicks meanwhile go to the overlay. The question is
        asked over a connection of its own, closed at once, as asking holds the overlay mapped
        until the asker lets go."""
        asker = Xlib.display.Display(self.display.get_display_name())
        try:
            overlay = asker.screen().root.composite_get_overlay_window().overlay_window
            return not overlay.shape_get_rectangles(Xlib.ext.shape.SK.Input).rectangles
        finally:
            asker.close()

    # --- pixels ---

    def pixels(self, x, y, width, height):
        """The screen's RGB pixels in an area of the root window, as (r, g, b) tuples row by
        row: what a screenshot of that area shows."""
        with self._lock:
            image = self.root.get_image(x, y, width, height, Xlib.X.ZPixmap, 0xFFFFFFFF)
            depth = self.display.screen().root_depth
            formats = {f.depth: f.bits_per_pixel for f in self.display.display.info.pixmap_formats}
            order = self.display.display.info.image_byte_order
        if depth != 24 or formats.get(24) != 32 or order != Xlib.X.LSBFirst:
            raise AssertionError(f"unexpected pixel format: depth {depth}, formats {formats}")
        data = image.data
        # Blue, green, red and a pad byte per pixel; rows hold no padding at 32 bits.
        return [(data[i + 2], data[i + 1], data[i]) for i in range(0, width * height * 4, 4)]

    def write_png(self, path, x, y, width, height):
        """An area of the screen as an RGB PNG file."""
        pixels = self.pixels(x, y, width, height)
        rows = b"".join(b"\0" + bytes(v for p in pixels[r * width:(r + 1) * width] for v in p)
                        for r in range(height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n"
                    + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))
        return path

    # --- the program's own event queue ---

    def ping(self, window, timeout=30.0):
        """Sends the window's program a _NET_WM_PING and waits for its answer. The program
        answers in the order its X events came, so once it has, it has read everything sent to
        it before; Qt hands input on to its widgets only after the pass over its X events that
        answers, so a second ping tells that that input has been dealt with too. The answer comes
        on a connection of its own, whose events nothing else reads, kept from ping to ping."""
        with self._listener_lock:
            if self._listener is None:
                listener = Xlib.display.Display(self.display.get_display_name())
                # Qt sends its answer to the root for StructureNotify and SubstructureRedirect;
                # only the window manager may take the latter.
                listener.screen().root.change_attributes(event_mask=Xlib.X.StructureNotifyMask)
                listener.sync()
                self._listener = listener
            self._ping(self._listener, window, timeout)

    def _ping(self, listener, window, timeout):
        protocols = self.atom("WM_PROTOCOLS")
        ping = self.atom("_NET_WM_PING")
        for _ in range(2):
            # Each ping's stamp is new on this connection, and far above the server times in
            # milliseconds that the window manager's own pings carry, whose answers come here
            # too; what came since the last ping (such answers, news of the root) is read past.
            self._pings += 1
            stamp = 0x40000000 | self._pings
            target = listener.create_resource_object("window", int(window))
            target.send_event(Xlib.protocol.event.ClientMessage(
                window=target, client_type=protocols,
                data=(32, [ping, stamp, int(window), 0, 0])), event_mask=0)
            listener.flush()
            deadline = time.monotonic() + timeout
            while True:
                while listener.pending_events():
                    event = listener.next_event()
                    if (event.type == Xlib.X.ClientMessage and event.client_type == protocols
                            and event.data[1][1] == stamp):
                        break
                else:
                    if time.monotonic() > deadline:
                        raise AssertionError(f"no answer to a ping of {int(window):#x}")
                    select.select([listener.fileno()], [], [], 0.05)
                    continue
                break

    # --- requests to the window manager ---

    def close_window(self, window):
        """Asks the window manager to close the window, as its close box does."""
        message = Xlib.protocol.event.ClientMessage(
            window=self._window(window), client_type=self.atom("_NET_CLOSE_WINDOW"),
            data=(32, [0, 0, 0, 0, 0]))
        with self._lock:
            self.root.send_event(message, event_mask=Xlib.X.SubstructureRedirectMask
                                 | Xlib.X.SubstructureNotifyMask)
            self.display.flush()
