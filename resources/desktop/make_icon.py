#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the program's icon for desktops, the character window's icon (ミポちゃん's head with a
red alarm clock), from the pictures' SVG sources in ../images, and renders it for the hicolor
icon theme.

Usage: resources/desktop/make_icon.py   writes zozeduv.svg and hicolor/<size>/zozeduv.png here

Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert. The SVG is drawn on a 64-unit grid,
as the window icon is: the head fills it, the clock sits in its lower right corner. Sizes up to
32 pixels use the small clock drawn on the pixel grid (clock_badge.svg), as the 32-pixel window
icon does; larger ones the full alarm clock.
"""

import copy
import os
import re
import subprocess
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images")
SVG = "http://www.w3.org/2000/svg"
XLINK = "http://www.w3.org/1999/xlink"
SIZES = (16, 32, 48, 64, 128, 256)

ET.register_namespace("", SVG)
ET.register_namespace("xlink", XLINK)

# The head's box on mascot.svg's 210-unit canvas (render.sh crops the same box).
HEAD_BOX = "15.5 6.75 179 179"
# Where each clock stands on the 64-unit grid: (x, y, width, height).
CLOCK_BOX = (38, 38, 26, 26)
BADGE_BOX = (40, 38, 24, 26)


def tag(name):
    return f"{{{SVG}}}{name}"


def without(root, test):
    """root with every element for which test(element) holds taken out."""
    for parent in list(root.iter()):
        for child in list(parent):
            if test(child):
                parent.remove(child)
    return root


def prefixed(root, prefix):
    """root with its ids and the references to them prefixed, so that two drawings can share
    one file."""
    ids = {e.get("id") for e in root.iter() if e.get("id")}
    for element in root.iter():
        if element.get("id"):
            element.set("id", prefix + element.get("id"))
        for key, value in list(element.attrib.items()):
            for name in ids:
                value = value.replace(f"url(#{name})", f"url(#{prefix}{name})")
            if key == f"{{{XLINK}}}href" and value[1:] in ids:
                value = "#" + prefix + value[1:]
            element.set(key, value)
    return root


def nested(source, box, view_box=None):
    """The drawing of source as an <svg> element placed at box on the icon's grid."""
    element = ET.Element(tag("svg"))
    x, y, width, height = box
    element.attrib.update({"x": str(x), "y": str(y), "width": str(width), "height": str(height),
                           "viewBox": view_box or source.get("viewBox")})
    for key in ("shape-rendering",):
        if source.get(key):
            element.set(key, source.get(key))
    element.extend(copy.deepcopy(list(source)))
    return element


def head():
    root = ET.parse(os.path.join(IMAGES, "mascot.svg")).getroot()
    hidden = {"backdrop", "mipo-body", "mipo-collar"}
    return nested(without(root, lambda e: e.get("id") in hidden), (0, 0, 64, 64), HEAD_BOX)


def alarm_clock():
    root = ET.parse(os.path.join(IMAGES, "alarmclock.svg")).getroot()
    # Only the drawing on the 32-pixel grid; the 16-pixel one is for the tiny indicator.
    root = without(root, lambda e: "px16" in (e.get("class") or "").split())
    return nested(prefixed(root, "clock-"), CLOCK_BOX)


def badge():
    root = ET.parse(os.path.join(IMAGES, "clock_badge.svg")).getroot()
    return nested(prefixed(root, "badge-"), BADGE_BOX)


def icon(clock):
    root = ET.Element(tag("svg"), {"width": "256", "height": "256", "viewBox": "0 0 64 64"})
    title = ET.SubElement(root, tag("title"))
    title.text = "zozeduv"
    root.append(head())
    root.append(clock)
    ET.indent(root, space="  ")
    text = ET.tostring(root, encoding="unicode")
    note = ("<!-- The zozeduv icon: ミポちゃん's head from ../images/mascot.svg with the alarm "
            "clock of\n     ../images/alarmclock.svg. Made by make_icon.py; edit those, not this. -->\n")
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + note + text + "\n"


def render(svg_text, size, path, tmp):
    source = os.path.join(tmp, f"icon{size}.svg")
    with open(source, "w", encoding="utf-8") as f:
        f.write(svg_text)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), source, "-o", path],
                   check=True)
    # Without metadata (timestamps), so that rendering again gives the same files.
    subprocess.run(["convert", path, "-strip", f"PNG32:{path}"], check=True)


def main():
    large = icon(alarm_clock())
    with open(os.path.join(HERE, "zozeduv.svg"), "w", encoding="utf-8") as f:
        f.write(large)
    small = icon(badge())
    with tempfile.TemporaryDirectory() as tmp:
        for size in SIZES:
            render(small if size <= 32 else large, size,
                   os.path.join(HERE, "hicolor", f"{size}x{size}", "zozeduv.png"), tmp)
    print("wrote zozeduv.svg and hicolor/{" + ",".join(f"{s}x{s}" for s in SIZES) + "}/zozeduv.png")


if __name__ == "__main__":
    main()
