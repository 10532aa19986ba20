# SPDX-License-Identifier: MIT
"""The desktop icon is drawn from the pictures' SVG sources: the committed zozeduv.svg is what
resources/desktop/make_icon.py draws from them today, so an edited mascot or alarm clock cannot
leave a stale icon behind."""

import os
import sys
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DESKTOP = os.path.join(ROOT, "resources", "desktop")
sys.dont_write_bytecode = True
sys.path.insert(0, DESKTOP)
import make_icon  # noqa: E402


class IconTest(unittest.TestCase):
    def test_the_committed_svg_is_what_the_script_draws(self):
        with open(os.path.join(DESKTOP, "zozeduv.svg"), encoding="utf-8") as f:
            committed = f.read()
        self.assertEqual(committed, make_icon.icon(make_icon.alarm_clock()),
                         "run resources/desktop/make_icon.py")

    def test_the_icon_has_the_head_and_the_clock_and_no_backdrop(self):
        root = ET.fromstring(make_icon.icon(make_icon.alarm_clock()))
        ids = {e.get("id") for e in root.iter() if e.get("id")}
        self.assertIn("mipo-head", ids)
        self.assertTrue(ids.isdisjoint({"backdrop", "mipo-body", "mipo-collar"}))
        # Every reference points at an element of the same file.
        for element in root.iter():
            for value in element.attrib.values():
                if value.startswith("url(#"):
                    self.assertIn(value[5:-1], ids)


if __name__ == "__main__":
    unittest.main()
