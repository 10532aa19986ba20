#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzz targets' seed corpora into fuzz/corpus/: the fixtures of the unit tests
(tests/core/tst_settingsfile.cpp, tests/vbdsnd2/tst_wavimage.cpp, tests/registry/*), each
seed a file of its own, named for its case. Run it again after changing a fixture; libFuzzer
only reads these folders (new inputs go elsewhere), so what is committed is what this writes.

Usage: fuzz/make_corpus.py"""

import math
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# --- settings file (tst_settingsfile.cpp) ---------------------------------------------------
EXAMPLE = b'600,750,0,7,30,0,1,1,0\r\n"abc"\r\n""\r\n2,0,0,0,0\r\n'
SETTINGS = {
    "default-file": b'0,0,1,0,0,0,0,0,0\r\n""\r\n""\r\n0,0,0,0,0\r\n',
    "worked-example": EXAMPLE,
    "fifteen-fields": b'600,750,0,7,30,0,1,1,0\r\n"abc"\r\n""\r\n2,0,0,0\r\n',
    "negative-wintop": b'-15,750,0,7,30,0,1,1,0\r\n""\r\n""\r\n2,0,0,0,0\r\n',
    "wintop-equal-to-screen-height": b'16200,28800,0,7,30,0,1,1,0\r\n""\r\n""\r\n2,0,0,0,0\r\n',
    "voiceindex-3": b'0,0,1,0,0,0,0,0,0\r\n""\r\n""\r\n3,0,0,0,0\r\n',
    "trailing-32768": b'0,0,0,7,0,0,1,0,0\r\n""\r\n""\r\n1,0,0,0,32768\r\n',
    "trailing-minus-32768": b'0,0,0,7,0,0,1,0,0\r\n""\r\n""\r\n1,0,0,0,-32768\r\n',
    "quoted-comma": b'0,0,1,0,0,0,0,0,0\r\n"a,b"\r\n""\r\n0,0,0,0,0\r\n',
    "sixteen-on-one-line": b'600,750,0,7,30,0,1,1,0,"abc","",2,0,0,0,0\r\n',
    "more-lines-than-four":
        b'600,750,0\r\n7,30,0\r\n1,1,0\r\n"abc"\r\n""\r\n2\r\n0\r\n0\r\n0\r\n0\r\n',
    "text-after-the-sixteenth-field": EXAMPLE + b'garbage,"x\r\nmore\r\n',
    "lf-line-ends": EXAMPLE.replace(b"\r\n", b"\n"),
    "no-line-end-at-the-end": EXAMPLE[:-2],
    "spaces-before-fields": b' 600, 750,0,7,30,0,1,1,0\r\n "abc"\r\n""\r\n2,0,0,0,0\r\n',
    "a-plus-sign": b'0,0,+1,0,0,0,0,0,0\r\n""\r\n""\r\n0,0,0,0,0\r\n',
    "an-unclosed-quote": b'0,0,1,0,0,0,0,0,0\r\n"abc\r\n',
    "another-code-page": b'0,0,1,0,0,0,0,0,0\r\n"\x83\x7e\x83\x7c"\r\n"\xff"\r\n0,0,0,0,0\r\n',
    "unquoted-texts": b'0,0,1,0,0,0,0,0,0\r\n abc \r\nab"c\r\n0,0,0,0,0\r\n',
}


# --- WAV images (WavTestImages.h, tst_wavimage.cpp) -----------------------------------------
def pcm_image(samples, rate=11025, fmt_extra=b""):
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate, 1, 8) + fmt_extra
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", samples)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def with_chunk_at(image, offset, tag, body):
    image = image[:offset] + chunk(tag, body) + image[offset:]
    return image[:4] + struct.pack("<I", len(image) - 8) + image[8:]


def tone(count, rate, hz=440.0, amplitude=100):
    return bytes(128 + round(amplitude * math.sin(2 * math.pi * hz / rate * i))
                 for i in range(count))


GOOD = pcm_image(tone(100, 11025))
FMT_END = 12 + 8 + 16
WAV = {
    "good-clip": GOOD,
    "odd-sample-count-padded": pcm_image(tone(99, 11025)),
    "clip-at-1-hz": pcm_image(tone(3, 1), 1),
    "empty-data-chunk": pcm_image(b""),
    "bytes-after-the-riff-extent": GOOD + b"tail",
    "unknown-chunk-before-data": with_chunk_at(GOOD, FMT_END, b"LIST", b"INFOabcd"),
    "odd-unknown-chunk-before-data": with_chunk_at(GOOD, FMT_END, b"junk", b"odd"),
    "unknown-chunk-before-fmt": with_chunk_at(GOOD, 12, b"bext", b"\0" * 10),
    "fmt-chunk-of-18": pcm_image(tone(100, 11025), fmt_extra=b"\0\0"),
    "truncated-data": GOOD[:44 + 50],
    "lying-data-size": GOOD[:40] + struct.pack("<I", 0xFFFFFFFF) + GOOD[44:],
    "stereo": GOOD[:22] + struct.pack("<H", 2) + GOOD[24:32] + struct.pack("<H", 2) + GOOD[34:],
    "data-before-fmt": b"RIFF" + struct.pack("<I", 4 + 8 + 100 + 8 + 16) + b"WAVE" +
        chunk(b"data", tone(100, 11025)) + chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 11025,
                                                                      11025, 1, 8)),
}


# --- registry files (tst_registry_hive.cpp, tst_registry_sysinfo.cpp) ----------------------
# "%D%" stands for the fuzz target's own folder, which holds an executable "tool" and an
# executable MSINFO32.EXE (see fuzz_registry.cpp).
def regedit4(body):
    return b"REGEDIT4\r\n\r\n" + body


MSINFO = b"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n"
LOCATION = b"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\r\n"


def first_key(data):
    return MSINFO + b'"PATH"=' + data + b"\r\n"


def second_key(data):
    return LOCATION + b'"MSINFO"=' + data + b"\r\n"


def hex_list(data):
    return b",\\\r\n  ".join(b",".join(b"%02x" % c for c in data[i:i + 25])
                              for i in range(0, len(data), 25))


TEST = b"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n"
REGISTRY = {
    "first-key": regedit4(first_key(b'"%D%/tool"') + second_key(b'"%D%"')),
    "first-key-backslashes": regedit4(first_key(b'"%D%\\\\tool"')),
    "first-key-missing-program": regedit4(first_key(b'"%D%/absent"') + second_key(b'"%D%"')),
    "first-key-with-an-argument": regedit4(first_key(b'"%D%/tool --help"')),
    "first-key-not-utf-8": regedit4(first_key(b'"%D%/t\xffool"')),
    "first-key-with-a-nul": regedit4(first_key(b"hex(1):" + hex_list(b"%D%/tool\0x"))),
    "first-key-of-no-bytes": regedit4(first_key(b"hex(1):") + second_key(b'"%D%"')),
    "first-key-dword": regedit4(first_key(b"dword:0000000a") + second_key(b'"%D%"')),
    "second-key": regedit4(second_key(b'"%D%"')),
    "second-key-trailing-backslash": regedit4(second_key(b'"%D%\\\\"')),
    "second-key-under-first-without-path":
        regedit4(MSINFO + b'"OTHER"="%D%/tool"\r\n' + second_key(b'"%D%"')),
    "neither-key": regedit4(b"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\r\n"),
    "other-root": regedit4(first_key(b'"%D%/tool"')).replace(b"HKEY_LOCAL_MACHINE",
                                                              b"HKEY_CURRENT_USER"),
    "malformed": regedit4(first_key(b'"%D%/tool"') + b'"broken\r\n'),
    "version-5-lf-bom": b"\xef\xbb\xbfWindows Registry Editor Version 5.00\n\n" +
        first_key(b'"%D%/tool"').replace(b"\r\n", b"\n"),
    "values-of-every-kind": regedit4(
        b"; a comment\r\n" + TEST + b'"v"="a\\\\b\\"c"\r\n@="d"\r\n"n"=dword:DEADBEEF\r\n'
        b'"b"=hex:00,ff,7\r\n"t"=hex(1):41,42,\\\r\n  43\r\n"x"=hex(4):01,02,03,04\r\n'
        b'"v" = "later"\r\n"gone"="x"\r\n"gone"=-\r\n'),
    "removals": regedit4(
        TEST + b'"v"="x"\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Child]\r\n'
        b"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Child]\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n"
        + TEST + b'"w"="y"\r\n[-HKEY_LOCAL_MACHINE]\r\n[HKEY_LOCAL_MACHINE]\r\n"top"="t"\r\n'),
    "value-of-1024-bytes": regedit4(first_key(b"hex(1):" + hex_list(b"%D%/" + b"p" * 1017))),
}


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    write("settings", SETTINGS)
    with open(os.path.join(ROOT, "resources", "voice", "MIPO02.wav"), "rb") as f:
        WAV["MIPO02"] = f.read()
    write("wav", WAV)
    write("registry", REGISTRY)


if __name__ == "__main__":
    main()
