# SPDX-License-Identifier: MIT
"""The real program's voice on a real X desktop: the greeting as OpenAL's wave writer captures
it, and the beep, heard as an X bell, when there is no sound library or no audio device."""

import ctypes
import math
import os
import struct
import threading
import time
import unittest

from desktop import DEFAULT_FILE, Desktop, wait_for

CHARACTER = "ミポちゃんCLOCK"
VOICE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "voice")
CAPTURE_RATE = 22050
CLIP_RATE = 11025
LOUD_RMS = 1000.0 / 32768.0


# --- what a recording holds -------------------------------------------------------------------

class Figures:
    """Length, the extent of the sound (10 ms windows above LOUD_RMS) and the energy (squared
    samples on a full scale of 1, per second of samples)."""

    def __init__(self, samples, rate):
        self.seconds = len(samples) / rate
        self.energy = 0.0
        self.first = self.last = None
        window = rate // 100
        for start in range(0, len(samples) - window + 1, window):
            total = sum(v * v for v in samples[start:start + window])
            self.energy += total / rate
            if math.sqrt(total / window) > LOUD_RMS:
                if self.first is None:
                    self.first = start / rate
                self.last = (start + window) / rate

    @property
    def extent(self):
        return 0.0 if self.first is None else self.last - self.first

    def holds(self, clip):
        """The clip once: its extent and its energy. Two playings would double the energy."""
        return abs(self.extent - clip.extent) <= 0.03 and 0.95 <= self.energy / clip.energy <= 1.05

    def __repr__(self):
        return f"{self.seconds:.3f} s, sound {self.first} to {self.last}, energy {self.energy:.5f}"


def clip_figures(name):
    with open(os.path.join(VOICE_DIR, name + ".wav"), "rb") as f:
        image = f.read()
    count = struct.unpack_from("<I", image, 40)[0]
    return Figures([(b - 128) / 128.0 for b in image[44:44 + count]], CLIP_RATE)


def capture_figures(path):
    """The writer's 16-bit mono capture; its data run to the end of the file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise AssertionError("the capture is not a WAV file")
    pos = 12
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if tag == b"fmt ":
            channels, rate = struct.unpack_from("<HI", data, pos + 10)
            bits = struct.unpack_from("<H", data, pos + 22)[0]
            if (channels, rate, bits) != (1, CAPTURE_RATE, 16):
                raise AssertionError(f"capture is {channels} ch, {rate} Hz, {bits} bits")
        elif tag == b"data":
            body = data[pos + 8:]
            count = len(body) // 2
            return Figures([v / 32768.0 for v in struct.unpack_from(f"<{count}h", body)], CAPTURE_RATE)
        pos += 8 + size + (size & 1)
    raise AssertionError("the capture has no data")


def wave_writer(directory):
    """Environment for the program that makes OpenAL write what it plays into a file."""
    capture = os.path.join(directory, "capture.wav")
    conf = os.path.join(directory, "alsoft.conf")
    with open(conf, "w") as f:
        # Point resampling keeps the clip's energy, so the capture compares with the clip.
        f.write("[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\nresampler=point\n"
                f"frequency={CAPTURE_RATE}\n[wave]\nfile={capture}\n")
    return {"ALSOFT_CONF": conf, "ALSOFT_DRIVERS": "wave"}, capture


def settle_capture(path, quiet=1.5, timeout=60.0):
    """Waits until the capture has stopped growing, that is until the device has closed, and
    gives every size seen on the way. The writer truncates its file at each opening of the
    device, so a second opening would show as a size that went down. (The quiet time is a wait
    for something not to happen: the writer's filled-in header tells that the device has
    closed, but nothing tells that it will not open again, which is what this looks for.)"""
    sizes = []
    last_change = time.monotonic()
    deadline = last_change + timeout
    while time.monotonic() < deadline:
        size = os.path.getsize(path) if os.path.exists(path) else None
        if not sizes or size != sizes[-1]:
            sizes.append(size)
            last_change = time.monotonic()
        elif size is not None and time.monotonic() - last_change >= quiet:
            return sizes
        time.sleep(0.01)
    raise AssertionError(f"the capture did not settle: {sizes[-5:]}")


# --- the X bell -------------------------------------------------------------------------------

class _BellNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("time", ctypes.c_ulong), ("xkb_type", ctypes.c_int),
                ("device", ctypes.c_int), ("percent", ctypes.c_int), ("pitch", ctypes.c_int),
                ("duration", ctypes.c_int), ("bell_class", ctypes.c_int), ("bell_id", ctypes.c_int),
                ("name", ctypes.c_ulong), ("window", ctypes.c_ulong), ("event_only", ctypes.c_int)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("bell", _BellNotify), ("pad", ctypes.c_long * 24)]


class BellListener:
    """Counts the X server's XKB BellNotify events, which every ring of the bell sends, the
    program's QApplication::beep included."""

    XKB_USE_CORE_KBD = 0x100
    XKB_BELL_NOTIFY = 8

    def __init__(self, display):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 5
        x11.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        self._x11 = x11
        self._display = x11.XOpenDisplay(display.encode())
        if not self._display:
            raise AssertionError(f"cannot open {display}")
        opcode, base, error, major, minor = (ctypes.c_int() for _ in range(5))
        major.value, minor.value = 1, 0
        if not x11.XkbQueryExtension(self._display, *(ctypes.byref(v) for v in (opcode, base, error, major, minor))):
            raise AssertionError("the X server has no XKB")
        self._event_base = base.value
        mask = 1 << self.XKB_BELL_NOTIFY
        x11.XkbSelectEvents(self._display, self.XKB_USE_CORE_KBD, mask, mask)
        x11.XSync(self._display, 0)
        self._lock = threading.Lock()
        self._bells = 0
        self._stopping = False
        self._thread = threading.Thread(target=self._listen, daemon=True)
        self._thread.start()

    def _listen(self):
        event = _XEvent()
        while not self._stopping:
            while self._x11.XPending(self._display):
                self._x11.XNextEvent(self._display, ctypes.byref(event))
                if event.type == self._event_base and event.bell.xkb_type == self.XKB_BELL_NOTIFY:
                    with self._lock:
                        self._bells += 1
            time.sleep(0.01)

    @property
    def bells(self):
        with self._lock:
            return self._bells

    def close(self):
        self._stopping = True
        self._thread.join()
        self._x11.XCloseDisplay(self._display)


class VoiceTest(unittest.TestCase):
    def setUp(self):
        # Cleanups, unlike tearDown, also run when setUp fails part way.
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)
        self.bell = BellListener(self.desktop.display)
        self.addCleanup(self.bell.close)
        self.mipo01, self.mipo02 = clip_figures("MIPO01"), clip_figures("MIPO02")

    def greet(self, settings):
        directory = self.desktop.install(settings)
        env, capture = wave_writer(directory)
        program = self.desktop.start(directory, extra_env=env)
        sizes = settle_capture(capture)
        self.assertIsNone(program.poll())
        self.desktop.find_window(CHARACTER)
        real = [s for s in sizes if s is not None]
        self.assertEqual(real, sorted(real), "the device was opened more than once")
        figures = capture_figures(capture)
        self.assertEqual(self.bell.bells, 0)
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)
        return figures

    def test_default_start_greets_with_the_first_voice_once(self):
        figures = self.greet(None)
        self.assertTrue(figures.holds(self.mipo01), f"{figures} against {self.mipo01}")
        self.assertFalse(figures.holds(self.mipo02), figures)

    def test_voice_index_1_greets_with_the_second_voice(self):
        settings = DEFAULT_FILE.replace(b"\r\n0,0,0,0,0\r\n", b"\r\n1,0,0,0,0\r\n")
        self.assertNotEqual(settings, DEFAULT_FILE)
        figures = self.greet(settings)
        self.assertTrue(figures.holds(self.mipo02), f"{figures} against {self.mipo02}")
        self.assertFalse(figures.holds(self.mipo01), figures)

    # --- without sound ------------------------------------------------------------------------

    def labels_region(self, window):
        """The raw pixels of the window's right part, where its date and time labels are, and of
        its left part, the portrait, which does not change."""
        _, _, width, height = self.desktop.geometry(window)
        return [self.desktop.pixels(window, (left, 0, right - left, height))
                for left, right in ((115, width), (0, 115))]

    def check_beeps_and_runs_on(self, directory, env, capture):
        program = self.desktop.start(directory, extra_env=env)
        window = self.desktop.find_window(CHARACTER)
        wait_for(lambda: self.bell.bells >= 1, timeout=60, what="the greeting's beep")
        labels_before, portrait_before = self.labels_region(window)
        self.assertTrue(labels_before)
        # The clock ticks on: its labels show the next second, and the next after that.
        shown = [labels_before]

        def next_second():
            labels, portrait = self.labels_region(window)
            self.assertEqual(portrait, portrait_before)
            if labels != shown[-1]:
                shown.append(labels)
            return len(shown) >= 3
        wait_for(next_second, timeout=60, what="the clock ticking on")
        self.assertIsNone(program.poll())
        # One beep for the one request, the greeting; nothing was played.
        self.assertEqual(self.bell.bells, 1)
        self.assertFalse(os.path.exists(capture))
        self.desktop.close(CHARACTER)
        self.assertEqual(program.wait(timeout=60), 0)

    def test_without_the_library_file_the_program_beeps_and_runs_on(self):
        directory = self.desktop.install(with_sound_library=False)
        self.assertFalse(os.path.exists(os.path.join(directory, "libVbDSnd2.so")))
        env, capture = wave_writer(directory)
        self.check_beeps_and_runs_on(directory, env, capture)

    def test_without_an_audio_device_the_program_beeps_and_runs_on(self):
        directory = self.desktop.install()
        self.assertTrue(os.path.exists(os.path.join(directory, "libVbDSnd2.so")))
        env, capture = wave_writer(directory)
        # The configuration still names the wave writer; the only driver allowed does not exist.
        env["ALSOFT_DRIVERS"] = "nosuchdriver"
        self.check_beeps_and_runs_on(directory, env, capture)


if __name__ == "__main__":
    unittest.main()
