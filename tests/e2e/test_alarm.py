# SPDX-License-Identifier: MIT
"""The real program's alarm and hourly chime on a real X desktop, its clock set by libfaketime
and its sound heard through OpenAL's wave writer, read from a FIFO as it is written. The sound
library keeps its device open for a while after a playing, so one opening of the device can
hold several playings; they are told apart by the silence between them."""

import ctypes
import fcntl
import math
import os
import re
import struct
import subprocess
import threading
import time
import unittest

from desktop import Desktop, local_epoch, wait_for

CHARACTER = "ミポちゃんCLOCK"
COMPACT = "Form2"
VOICE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "voice")
CAPTURE_RATE = 22050
LOUD = 1000  # of 32767: a sample this far from silence belongs to a clip
# Silence this long ends a sound: longer than any quiet moment inside a clip, shorter than the
# pause between two ringing seconds' clips.
GAP = 0.15
# Within a sound, a loud sample after this much quiet may begin the next clip. A clip starts
# only once the one before has ended, so in the stream two clips lie at least the quiet of the
# first's tail and the second's lead apart (63 ms for the first voice); but when OpenAL's mixer
# falls behind on a busy machine it places the clips it catches up on closer than a ringing
# second's, and the silence between them can be shorter than GAP.
ONSET_QUIET = 0.02
ONSET_WINDOW = 441  # samples of the stream (20 ms) held against the start of each clip

# Colours as the screen shows them (R, G, B).
CYAN = (0, 255, 255)
GREEN = (0, 255, 0)
ORANGE = (255, 128, 0)
PINK = (255, 192, 255)

# The program's timer interval, in seconds.
TICK = 0.1

# Places in the character window's client area, in pixels: the time label's left part and
# the Stop button.
TIME_LABEL = (122, 42, 40, 40)
STOP_BUTTON = (268, 10, 42, 20)


def clip_onset(name):
    """The first 20 ms of a voice clip from its first loud sample on, at the capture's rate (each
    sample twice), as the stream shows a clip begin."""
    with open(os.path.join(VOICE_DIR, name + ".wav"), "rb") as f:
        image = f.read()
    count = struct.unpack_from("<I", image, 40)[0]
    samples = [b - 128 for b in image[44:44 + count]]
    first = next(i for i, v in enumerate(samples) if abs(v) * 256 >= LOUD)
    return [samples[first + i // 2] for i in range(ONSET_WINDOW)]


ONSETS = [clip_onset(name) for name in ("MIPO01", "MIPO02")]


def begins_a_clip(samples, at):
    """Whether a clip begins at the loud sample at: the stream from there looks like the start
    of one of the clips (a correlation above 0.6, where a clip's own start gives 0.97 and a loud
    moment inside a clip 0.2 at most), allowing for the few samples the resampler moves it by.
    None while too few samples have come to tell."""
    if at + 6 + ONSET_WINDOW > len(samples):
        return None
    for onset in ONSETS:
        energy = sum(v * v for v in onset)
        for shift in range(-6, 7):
            window = samples[max(0, at + shift):at + shift + ONSET_WINDOW]
            if len(window) < ONSET_WINDOW:
                continue
            power = sum(v * v for v in window)
            if power and sum(a * b for a, b in zip(window, onset)) / math.sqrt(power * energy) > 0.6:
                return True
    return False


class Sound:
    """One stretch of sound in the capture: a playing. start and end are the moments
    (time.time()) its first and last loud samples left OpenAL: the ends of the mixing updates
    that hold them. (A clip started within an update's time is mixed at the update's end, into
    the update's start, so its place in the stream can lie up to one update before the moment
    it began; the update's end never does.) first and last are the indices of those samples in
    the stream, which alone tell how long it sounds: frames are the stream's own clock, which
    no lateness of the writer or of the reader can stretch or shrink."""

    def __init__(self, start, end, first, last):
        self.start, self.end = start, end
        self.first, self.last = first, last

    @property
    def length(self):
        return (self.last - self.first) / CAPTURE_RATE

    def __repr__(self):
        return f"Sound(start={self.start:.3f}, length={self.length:.3f})"


class Playing:
    """One opening of the sound device: what the wave writer wrote until the device closed.
    The samples are looked through once, as they come, so that a test polling for sounds costs
    little however long the device stays open."""

    def __init__(self, period_size):
        self.period_size = period_size
        self.opened = time.monotonic()  # when the writer opened the FIFO
        self.opened_wall = time.time()
        self.data = bytearray()
        self.arrivals = []  # (time.time(), bytes so far) at each read
        self.closed = None
        self.closed_wall = None
        # The scan so far: samples looked at, stretches ended, and the one still open; and the
        # loud samples after ONSET_QUIET of quiet within a stretch, with the loud one before
        # each, where a clip may begin.
        self._scanned = 0
        self._stretches = []
        self._first = self._last = None
        self._candidates = []
        self._onsets = {}

    def header_size(self):
        """Bytes up to the samples, which follow the header's data tag and its size field (left
        unset, since a FIFO cannot be rewound)."""
        at = self.data.find(b"data")
        return None if at < 0 else at + 8

    def sample_count(self):
        header = self.header_size()
        return 0 if header is None else (len(self.data) - header) // 2

    def _scan(self):
        """Finds the loud samples among those not looked at yet and groups them into stretches
        apart by at least GAP of silence."""
        header = self.header_size()
        if header is None:
            return
        count = (len(self.data) - header) // 2
        if count <= self._scanned:
            return
        new = memoryview(bytes(self.data[header + 2 * self._scanned:header + 2 * count])).cast("h")
        gap = int(GAP * CAPTURE_RATE)
        quiet = int(ONSET_QUIET * CAPTURE_RATE)
        base = self._scanned
        for i, v in enumerate(new):
            if -LOUD < v < LOUD:
                continue
            at = base + i
            if self._last is not None and at - self._last > gap:
                self._stretches.append((self._first, self._last))
                self._first = None
            elif self._last is not None and at - self._last > quiet:
                self._candidates.append((at, self._last))
            if self._first is None:
                self._first = at
            self._last = at
        self._scanned = count

    def _clips(self, first, last):
        """A stretch of sound split where a clip begins: (first, last) of each clip in it."""
        samples = None
        found, start = [], first
        for at, before in self._candidates:
            if not first < at <= last:
                continue
            if at not in self._onsets:
                if samples is None:
                    header = self.header_size()
                    body = bytes(self.data[header:header + 2 * self.sample_count()])
                    samples = memoryview(body).cast("h")
                decided = begins_a_clip(samples, at)
                if decided is None:
                    continue
                self._onsets[at] = decided
            if self._onsets[at]:
                found.append((start, before))
                start = at
        return found + [(start, last)]

    def loud_span(self):
        """Seconds from the start of the stream to the first and the last loud sample."""
        self._scan()
        spans = self._stretches + ([(self._first, self._last)] if self._first is not None else [])
        if not spans:
            return None
        return spans[0][0] / CAPTURE_RATE, spans[-1][1] / CAPTURE_RATE

    def origin(self):
        """The moment (time.time()) the stream began. The writer mixes in real time and writes
        each update once it is mixed, so no bytes arrive before their time; the arrival that
        came soonest after its samples were mixed tells the start best. (Moving the program's
        clock while the device is open makes the writer catch up at once, so the tests move it
        only while the device is closed.)"""
        header = self.header_size()
        if header is None:
            return None
        starts = [t - (size - header) / 2 / CAPTURE_RATE for t, size in self.arrivals if size > header]
        return min(starts) if starts else None

    def sounds(self, complete=True):
        """The stretches of sound in the stream, apart by at least GAP of silence. With complete,
        only those already followed by GAP of silence or by the device's closing."""
        self._scan()
        origin = self.origin()
        if origin is None:
            return []
        found = list(self._stretches)
        gap = int(GAP * CAPTURE_RATE)
        if self._first is not None and (not complete or self.closed is not None
                                        or self.sample_count() - self._last > gap):
            found.append((self._first, self._last))

        def left(index):
            return origin + (index // self.period_size + 1) * self.period_size / CAPTURE_RATE
        return [Sound(left(a), left(b), a, b) for first, last in found
                for a, b in self._clips(first, last)]

    def __repr__(self):
        return (f"Playing(opened={self.opened_wall:.3f}, origin={self.origin()}, "
                f"bytes={len(self.data)}, loud={self.loud_span()})")


class FifoCapture:
    """OpenAL's wave writer pointed at a FIFO. The writer truncates its file at each opening of
    the device; through a FIFO each opening becomes one reader's open, read while it is
    written, so every playing is kept with the moment it began."""

    # Room in the pipe for many seconds of the stream. With the usual 64 KiB (1.5 s) a reader
    # held up for longer on a busy machine blocks the writer; OpenAL's mixer then stalls and
    # mixes what came meanwhile in a burst, so clips crowd together in the stream and a chime's
    # release cuts its clip short.
    PIPE_SIZE = 1 << 20

    def __init__(self, directory, period_size=1024):
        self.path = os.path.join(directory, "capture.fifo")
        os.mkfifo(self.path)
        self.conf = os.path.join(directory, "alsoft.conf")
        with open(self.conf, "w") as f:
            f.write("[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\n"
                    f"frequency={CAPTURE_RATE}\nperiod_size={period_size}\n"
                    f"[wave]\nfile={self.path}\n")
        self.period_size = period_size
        self.env = {"ALSOFT_CONF": self.conf, "ALSOFT_DRIVERS": "wave"}
        self.playings = []
        self._lock = threading.Lock()
        self._stopping = False
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while not self._stopping:
            # Blocks until the program opens its device; the program's open blocks likewise
            # until this one, so nothing is missed.
            try:
                fd = os.open(self.path, os.O_RDONLY)
            except OSError:  # the test's directory is gone
                return
            try:
                fcntl.fcntl(fd, fcntl.F_SETPIPE_SZ, self.PIPE_SIZE)
            except OSError:  # above /proc/sys/fs/pipe-max-size: the size it has must do
                pass
            playing = Playing(self.period_size)
            if not self._stopping:
                with self._lock:
                    self.playings.append(playing)
            while True:
                chunk = os.read(fd, 1 << 20)
                if not chunk:
                    break
                with self._lock:
                    playing.data += chunk
                    playing.arrivals.append((time.time(), len(playing.data)))
            os.close(fd)
            with self._lock:
                playing.closed = time.monotonic()
                playing.closed_wall = time.time()

    def finished(self):
        """The openings of the device that have closed again."""
        with self._lock:
            return [p for p in self.playings if p.closed is not None]

    def sounds(self, complete=True):
        """Every playing heard so far, in order, over all openings of the device."""
        # The scan reads only what the reader has appended, under the lock, and keeps its
        # results in the playing, so each call looks only at the samples new since the last.
        with self._lock:
            return [s for p in self.playings for s in p.sounds(complete)]

    def stop(self):
        self._stopping = True
        try:
            # Wakes the reader if it waits for a writer.
            os.close(os.open(self.path, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:
            pass
        self._thread.join(timeout=5)


class ActiveWindowSpy:
    """The window manager's changes of the active window, each with the moment it was told,
    read as they come from xprop -spy rather than by polling."""

    def __init__(self, desktop):
        self._process = subprocess.Popen(["xprop", "-root", "-spy", "_NET_ACTIVE_WINDOW"],
                                         env=desktop.env, stdout=subprocess.PIPE, text=True)
        self._lock = threading.Lock()
        self._changes = []
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        # xprop tells the value it starts with first; the changes follow.
        wait_for(lambda: self._changes, what="the active window")
        self.initial = self._changes[0][1]

    def _read(self):
        for line in self._process.stdout:
            found = re.search(r"window id # (0x[0-9a-f]+)", line)
            if found:
                with self._lock:
                    self._changes.append((time.monotonic(), int(found.group(1), 16)))

    def first(self, window):
        """When the window first became the active one after the start, or None."""
        with self._lock:
            return next((at for at, active in self._changes[1:] if active == window), None)

    def stop(self):
        self._process.kill()
        self._process.wait()
        self._thread.join(timeout=5)
        self._process.stdout.close()


def clip_length(name):
    """Seconds from the first to the last loud sample of a voice clip (8-bit, 11025 Hz)."""
    with open(os.path.join(VOICE_DIR, name + ".wav"), "rb") as f:
        image = f.read()
    count = struct.unpack_from("<I", image, 40)[0]
    loud = [i for i, b in enumerate(image[44:44 + count]) if abs(b - 128) * 256 >= LOUD]
    return (loud[-1] - loud[0]) / 11025


class CursorImage(ctypes.Structure):
    """XFixesCursorImage: the pointer as the X server shows it."""
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def pointer_shape(display):
    """The size and hot spot of the pointer on the display, ((width, height), (x, y))."""
    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError(f"cannot open {display}")
    try:
        image = xfixes.XFixesGetCursorImage(connection)
        shape = ((image.contents.width, image.contents.height),
                 (image.contents.xhot, image.contents.yhot))
        x11.XFree(image)
        return shape
    finally:
        x11.XCloseDisplay(connection)


class AlarmTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.capture = None

    def tearDown(self):
        self.desktop.stop()
        if self.capture:
            self.capture.stop()

    def start(self, settings, fake_start):
        """Starts the program with its clock at fake_start, far enough ahead of the moment under
        test that the greeting can end however slowly the program starts."""
        directory = self.desktop.install(settings)
        self.capture = FifoCapture(directory)
        program = self.desktop.start(directory, extra_env=self.capture.env,
                                     faketime=f"@{fake_start}")
        return program, program.clock

    def wait_for_greeting(self):
        """The greeting has played, and the device it was played on has closed after its linger,
        so the program's clock can be moved."""
        wait_for(lambda: len(self.capture.finished()) >= 1, timeout=60, what="the greeting")
        return self.capture.sounds()[0]

    def check_faked(self, window):
        """The program itself, not only the faketime wrapper, runs with libfaketime loaded."""
        pid = self.desktop.x.pid(window)
        with open(f"/proc/{pid}/maps") as f:
            self.assertIn("libfaketime", f.read(), "libfaketime is not loaded into the program")

    def wait_ticked_past(self, window, moment, what):
        """Waits until the moment (time.time()) and half as much again as a tick's interval
        have passed and the program has come round its event loop twice since: by then its timer
        has run every tick that fell due up to the moment, however late a busy machine let them
        come, so each second up to the moment has been dealt with."""
        wait_for(lambda: time.time() > moment + 1.5 * TICK, timeout=30, what=what)
        self.desktop.settle(window)

    def share(self, window, area, colour):
        return self.desktop.share(window, area, lambda p: p == colour)

    def test_alarm_in_compact_mode_rings_every_second_until_stop(self):
        # Compact bar at 40, 50 px; alarm 07:00:00 on; chime off; first voice.
        settings = b"600,750,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        program, clock = self.start(settings, "2026-12-18 06:58:00")
        compact = self.desktop.find_window(COMPACT)
        self.check_faked(compact)
        self.wait_for_greeting()
        self.assertEqual(self.desktop.visible_windows(CHARACTER), [])

        # Only now the alarm second comes, a second and a half from here.
        clock.set("2026-12-18 06:59:58.5")
        seven = clock.real("2026-12-18 07:00:00")
        window = self.desktop.find_window(CHARACTER, timeout=30)
        self.assertEqual(self.desktop.visible_windows(COMPACT), [])
        wait_for(lambda: self.desktop.frame(window) == (50, 40), what="the character window at the bar's place")
        wait_for(lambda: self.share(window, STOP_BUTTON, PINK) < 0.5, what="the Stop button")
        wait_for(lambda: self.share(window, TIME_LABEL, ORANGE) > 0.3, what="the orange flash")

        # After the greeting, one playing in each of the alarm's first three seconds.
        wait_for(lambda: len(self.capture.sounds()) >= 4, timeout=30, what="three alarm seconds")
        alarm = self.capture.sounds()[1:4]
        # The stream places a sound as late as the update that mixed it, which a busy machine
        # can make come in a burst: a second apart within that, the first in the alarm second.
        self.assertTrue(seven - 0.3 < alarm[0].start < seven + 1.0, f"{seven} {alarm}")
        for a, b in zip(alarm, alarm[1:]):
            self.assertAlmostEqual(b.start - a.start, 1.0, delta=0.3, msg=f"{alarm}")
        for sound in alarm:
            self.assertAlmostEqual(sound.length, clip_length("MIPO01"), delta=0.05, msg=f"{alarm}")

        # Click Stop in the middle of a ringing second, while no playing is about to begin.
        wait_for(lambda: 0.3 < clock.now() % 1.0 < 0.6, interval=0.01, what="mid-second")
        x, y, width, height = STOP_BUTTON
        self.desktop.run(["xdotool", "mousemove", "--window", str(window),
                          str(x + width // 2), str(y + height // 2), "click", "1"])
        clicked = time.time()
        wait_for(lambda: self.share(window, STOP_BUTTON, PINK) > 0.95, what="the Stop button hidden")
        wait_for(lambda: self.share(window, TIME_LABEL, CYAN) > 0.3, what="cyan labels")
        # Two and a half seconds of the program's clock with no ringing.
        self.wait_ticked_past(window, time.time() + 2.5, "quiet seconds")
        after = [s for s in self.capture.sounds(complete=False) if s.start > clicked]
        self.assertEqual(after, [])
        self.assertGreater(self.share(window, TIME_LABEL, CYAN), 0.3)
        self.assertIsNone(program.poll())

        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)

    def test_a_minimised_character_window_comes_up_and_to_the_front_when_the_alarm_rings(self):
        # Character window at 40, 50 px; alarm 07:00:03 on; chime off; first voice.
        settings = b"600,750,1,7,0,3,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        program, clock = self.start(settings, "2026-12-18 06:58:00")
        window = self.desktop.find_window(CHARACTER)
        self.wait_for_greeting()
        # Another program's window over the clock's place, then the clock minimised.
        cover = subprocess.Popen(["xmessage", "-geometry", "400x200+20+20", "another program"],
                                 env=self.desktop.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(cover.kill)
        other = self.desktop.find_window("xmessage")
        wait_for(lambda: self.stacking()[-1:] == [other], what="the other window on top")
        self.desktop.run(["xdotool", "windowminimize", str(window)])
        wait_for(lambda: "_NET_WM_STATE_HIDDEN" in self.desktop.net_wm_state(window),
                 what="the clock minimised")
        self.assertEqual(len(self.capture.sounds(complete=False)), 1,
                         "the alarm rang too early for the test")

        # The moments the active window changes, as the window manager announces them.
        activations = ActiveWindowSpy(self.desktop)
        self.addCleanup(activations.stop)
        self.assertNotEqual(activations.initial, window)
        # Only now the alarm second comes, a second and a half from here.
        clock.set("2026-12-18 07:00:01.5")

        def up():
            return (self.desktop.viewable(window)
                    and "_NET_WM_STATE_HIDDEN" not in self.desktop.net_wm_state(window)
                    and self.stacking()[-1:] == [window]
                    and self.active_window() == window)
        wait_for(up, interval=0.02, what="the window up, in front and active")
        # The spy reads the window manager's word in a thread of its own, a moment later.
        came_up = wait_for(lambda: activations.first(window),
                           what="the window manager's word that the clock is active")
        # Within the ringing second: before the second ringing second's playing began.
        wait_for(lambda: len(self.capture.sounds()) >= 3, what="two alarm seconds")
        first_ring, second_ring = self.capture.sounds()[1:3]
        # The spy notes moments on the monotonic clock, the capture on the wall clock.
        came_up += time.time() - time.monotonic()
        self.assertLess(came_up, second_ring.start, self.capture.sounds())
        self.assertGreater(came_up, first_ring.start - 1.0)

        # While it rings the keyboard opens no menu, as the right button opens none.
        for key in ("Menu", "shift+F10"):
            self.desktop.run(["xdotool", "key", key])
        # Once the program has dealt with both keys, no menu is on the screen.
        self.desktop.settle(window)
        self.assertEqual(self.desktop.popups(), [])

        # 止める has the focus: the space bar presses it.
        self.desktop.run(["xdotool", "key", "space"])
        wait_for(lambda: self.share(window, STOP_BUTTON, PINK) > 0.95, what="the Stop button hidden")
        self.assertIsNone(program.poll())
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)

    def test_the_stop_buttons_pointing_hand_fits_the_screens_scale(self):
        # The hand over 止める: 32 pixels with its hot spot at the fingertip (11, 1), twice that
        # on a screen at twice the scale, drawn from the picture's 2x drawing.
        for scale in (1, 2):
            with self.subTest(scale=scale):
                # Character window; alarm 07:00:05 on; chime off.
                settings = b"600,750,1,7,0,5,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
                directory = self.desktop.install(settings)
                program = self.desktop.start(directory, faketime="@2026-12-18 06:58:00",
                                             extra_env={"QT_SCALE_FACTOR": str(scale)})
                window = self.desktop.find_window(CHARACTER)
                # The program runs and ticks; only now the alarm second comes, however slowly
                # it started.
                program.clock.set("2026-12-18 07:00:03.5")
                x, y, width, height = (v * scale for v in STOP_BUTTON)
                wait_for(lambda: self.share(window, (x, y, width, height), PINK) < 0.5,
                         timeout=30, what="the Stop button")
                wx, wy, _, _ = self.desktop.geometry(window)
                self.desktop.run(["xdotool", "mousemove", str(wx + x + width // 2),
                                  str(wy + y + height // 2)])
                wait_for(lambda: pointer_shape(self.desktop.display)
                         == ((32 * scale, 32 * scale), (11 * scale, 1 * scale)),
                         what=f"the hand at scale {scale}")
                self.desktop.close(CHARACTER)
                self.assertEqual(program.wait(timeout=60), 0)

    def test_after_stop_the_hidden_button_takes_no_key_and_the_menu_and_chime_come_back(self):
        # Character window at 40, 50 px; alarm 07:00:00 on; chime on; first voice.
        settings = b"600,750,1,7,0,0,1,1,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        program, clock = self.start(settings, "2026-12-18 06:58:00")
        window = self.desktop.find_window(CHARACTER)
        self.wait_for_greeting()
        clock.set("2026-12-18 06:59:58.5")
        wait_for(lambda: self.share(window, STOP_BUTTON, PINK) < 0.5, what="the Stop button")
        # Stop is pressed after the alarm's own second, so that no further match rings again.
        after_alarm_second = local_epoch("2026-12-18 07:00:01.3")
        wait_for(lambda: clock.now() > after_alarm_second and 0.3 < clock.now() % 1.0 < 0.6,
                 interval=0.01, what="a ringing second after 07:00:00, mid-second")
        x, y, width, height = STOP_BUTTON
        self.desktop.run(["xdotool", "mousemove", "--window", str(window),
                          str(x + width // 2), str(y + height // 2), "click", "1"])
        wait_for(lambda: self.share(window, STOP_BUTTON, PINK) > 0.95, what="the Stop button hidden")

        # The popup menu opens again once the stopped alarm is idle, from the next second on;
        # the settings dialog, two items down, switches the alarm off and is closed.
        dialog = self.open_from_menu(window, 2, "アラームと時報の設定")
        wx, wy, _, _ = self.desktop.geometry(dialog)
        # 有効にする at 2160, 360 twips, then 閉じる at 2040, 2640 (1305 x 345).
        self.desktop.run(["xdotool", "mousemove", str(wx + 154), str(wy + 30), "click", "1"])
        self.desktop.run(["xdotool", "mousemove", str(wx + 179), str(wy + 187), "click", "1"])
        wait_for(lambda: not self.desktop.visible_windows("アラームと時報の設定"),
                 what="the dialog closed")
        wait_for(lambda: self.active_window() == window, what="the character window active")
        # The cyan of the alarm's labels turns green: the window has read the alarm off.
        wait_for(lambda: self.share(window, TIME_LABEL, GREEN) > 0.3, what="green labels")

        # The space bar (and Enter) reach no hidden 止める: the menu opens at once after them.
        self.desktop.run(["xdotool", "key", "--delay", "60", "space", "Return", "space"])
        self.desktop.run(["xdotool", "mousemove", "--window", str(window), "40", "40",
                          "click", "3"])
        # Once the program has dealt with the click, the menu is up, however busy the machine:
        # the short wait after that is for the server alone.
        self.desktop.settle(window)
        wait_for(self.desktop.popups, timeout=5, what="the popup menu after the space bar")
        self.desktop.run(["xdotool", "key", "Escape"])
        wait_for(lambda: not self.desktop.popups(), what="the menu closed")
        self.desktop.run(["xdotool", "key", "Menu"])
        self.desktop.settle(window)
        wait_for(self.desktop.popups, timeout=5, what="the menu from the Menu key")
        self.desktop.run(["xdotool", "key", "Escape"])
        wait_for(lambda: not self.desktop.popups(), what="the menu closed")
        self.assertGreater(self.share(window, STOP_BUTTON, PINK), 0.95)

        # The next full hour chimes. The clock moves once the alarm's device has closed.
        wait_for(lambda: len(self.capture.finished()) == len(self.capture.playings),
                 timeout=60, what="the alarm's device closed")
        heard = len(self.capture.sounds())
        clock.set("2026-12-18 07:59:58.5")
        eight = clock.real("2026-12-18 08:00:00")
        wait_for(lambda: len(self.capture.sounds()) > heard, timeout=30, what="the chime at eight")
        chime = self.capture.sounds()[heard]
        self.assertTrue(-0.3 < chime.start - eight < 1.0, self.capture.sounds())
        self.assertIsNone(program.poll())
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)

    def open_from_menu(self, window, downs, title):
        """Chooses the popup menu's item that many places down, over the mascot's picture, and
        gives the window it opens once that is active."""
        def opened():
            # Until the stopped alarm's next second has come, a click opens nothing.
            self.desktop.run(["xdotool", "mousemove", "--window", str(window), "40", "40",
                              "click", "3"])
            try:
                return wait_for(self.desktop.popups, timeout=1, what="the popup menu")
            except AssertionError:
                return None
        wait_for(opened, what="the popup menu")
        self.desktop.run(["xdotool", "key", "--delay", "60"] + ["Down"] * downs + ["Return"])
        dialog = self.desktop.find_window(title)
        wait_for(lambda: self.active_window() == dialog, what=f"{title} active")
        return dialog

    def stacking(self):
        return self.desktop.stacking()

    def active_window(self):
        return self.desktop.active_window()

    def test_chime_at_eight_plays_once(self):
        # Character window; alarm off; chime on; first voice.
        settings = b"0,0,1,0,0,0,0,1,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        program, clock = self.start(settings, "2026-12-18 07:58:00")
        window = self.desktop.find_window(CHARACTER)
        self.check_faked(window)
        # The greeting ends before the full hour comes.
        self.wait_for_greeting()
        clock.set("2026-12-18 07:59:58.5")
        eight = clock.real("2026-12-18 08:00:00")
        wait_for(lambda: len(self.capture.sounds()) >= 2, timeout=30, what="the chime")
        # Nothing else plays in the seconds after it.
        self.wait_ticked_past(window, eight + 3, "08:00:03")
        sounds = self.capture.sounds(complete=False)
        self.assertEqual(len(sounds), 2, sounds)
        chime = sounds[1]
        # The chime starts within second 0 of 08:00, with one clip in it, played to its end
        # although its release comes while it may still play: its sound lasts as long as the
        # first voice's.
        self.assertTrue(0 <= chime.start - eight < 1, f"{eight} {sounds} {self.capture.playings}")
        self.assertAlmostEqual(chime.length, clip_length("MIPO01"), delta=0.05)
        self.assertIsNone(program.poll())

        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)


    # --- steps of the wall clock -------------------------------------------------------------

    def test_a_forward_step_of_ten_minutes_over_the_alarm_rings_at_once(self):
        # Character window; alarm 07:00:00 on; chime off; first voice.
        settings = b"0,0,1,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        program, clock = self.start(settings, "2026-12-18 06:55:00")
        window = self.desktop.find_window(CHARACTER)
        self.wait_for_greeting()
        # As after a resume from suspend: the clock moves ten minutes on, over the alarm time.
        clock.set("2026-12-18 07:05:00.5")
        stepped = time.time()
        wait_for(lambda: len(self.capture.sounds()) >= 2, timeout=30, what="the alarm")
        ring = self.capture.sounds()[1]
        # At the first tick after the step, not at a later second.
        self.assertLess(ring.start - stepped, 1.0, self.capture.sounds())
        wait_for(lambda: self.share(window, STOP_BUTTON, PINK) < 0.5, what="the Stop button")
        self.assertIsNone(program.poll())
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)

    def test_a_forward_step_of_two_hours_over_the_alarm_does_not_ring(self):
        settings = b"0,0,1,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        program, clock = self.start(settings, "2026-12-18 06:55:00")
        window = self.desktop.find_window(CHARACTER)
        self.wait_for_greeting()
        clock.set("2026-12-18 08:55:00.5")
        # Three seconds of the program's clock after the step, and never the alarm.
        self.wait_ticked_past(window, time.time() + 3, "quiet seconds")
        self.assertEqual(len(self.capture.sounds(complete=False)), 1, self.capture.sounds())
        self.assertGreater(self.share(window, STOP_BUTTON, PINK), 0.95)
        self.assertIsNone(program.poll())
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)

    def test_a_step_back_across_seven_chimes_once(self):
        # Character window; alarm off; chime on; first voice.
        settings = b"0,0,1,0,0,0,0,1,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"
        program, clock = self.start(settings, "2026-12-18 06:58:00")
        window = self.desktop.find_window(CHARACTER)
        self.wait_for_greeting()
        clock.set("2026-12-18 06:59:58.5")
        wait_for(lambda: len(self.capture.sounds()) >= 2, timeout=30, what="the chime")
        # The chime's device closes after its linger; then the clock is set back across 07:00.
        wait_for(lambda: len(self.capture.finished()) >= 2, timeout=60, what="the device closed")
        clock.set("2026-12-18 06:59:58.5")
        again = clock.real("2026-12-18 07:00:03")
        self.wait_ticked_past(window, again, "07:00:03 once more")
        self.assertEqual(len(self.capture.sounds(complete=False)), 2, self.capture.sounds())
        self.assertEqual(len(self.capture.playings), 2, "the device opened again")
        self.assertIsNone(program.poll())
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
