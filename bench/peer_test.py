#!/usr/bin/env python3
"""The window written by hand on Qt alone (bench/PeerWindow.cpp), which
bench/run.py measures beside the program, lays itself out as the program
does: it starts where the program's records say the program's controls
start, and at any size puts every widget, font and cell where the program's
scaling of those records puts them. Were it to drift, the figures measured
beside it would compare different windows.

Usage: peer_test.py PATH_TO_FORMAUTOSIZE PATH_TO_PEER_WINDOW"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))

from Xlib import display as xdisplay  # noqa: E402

from xsession import find_window, program_environment, records, running, scaled, start_xvfb, wait_for  # noqa: E402

PROGRAM = None
PEER = None

# The outer size the records were taken at: the design's, with no window
# manager to frame the window.
REFERENCE = (800, 600)


def expected(key, name, value, width, height):
    """Where the program's scaling puts a recorded value at an outer size of
    width by height: horizontal values by the width, the rest (vertical
    values and font heights, at the records' own pixels per inch) by the
    height."""
    horizontal = key == "Panels" or name in ("Left", "DefaultColWidth") or name.startswith("Width")
    if horizontal:
        return scaled(width, value, REFERENCE[0])
    return scaled(height, value, REFERENCE[1])


class PeerLayoutTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.TemporaryDirectory()
        cls.server, cls.display = start_xvfb()
        conn = xdisplay.Display(cls.display)
        env = program_environment(cls.home.name, cls.display)
        hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")

        def captured():
            try:
                return "StringGrid1" in records(hive)[0]
            except Exception:
                return False

        try:
            with running([PROGRAM], env):
                find_window(conn, "Form1")
                wait_for(captured, "the program recorded no layout")
                cls.records = records(hive)[1]
        finally:
            conn.close()

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()
        cls.server.wait()
        cls.home.cleanup()

    def peer_layout(self, width, height):
        env = program_environment(os.path.join(self.home.name, "peer"), self.display)
        output = subprocess.run([PEER, "--layout", str(width), str(height)], env=env, check=True,
                                capture_output=True, text=True, timeout=60).stdout
        return {(path.split("\\")[-1], name): value
                for path, values in json.loads(output).items() for name, value in values.items()}

    def test_keeps_every_record_of_the_program_in_step(self):
        # The point sizes are the program's own bookkeeping; the peer holds
        # the heights they come from.
        wanted = {entry for entry in self.records if "FontSize" not in entry[1]}
        self.assertEqual(set(self.peer_layout(*REFERENCE)), wanted)

    def test_puts_every_widget_where_the_program_scales_it(self):
        sizes = (REFERENCE,
                 (1602, 1225),  # 1600 by 1200 inside openbox's frame
                 (401, 299),
                 (2400, 700))
        for width, height in sizes:
            with self.subTest(size=(width, height)):
                layout = self.peer_layout(width, height)
                for (key, name), value in sorted(self.records.items()):
                    if "FontSize" in name:
                        continue
                    want = expected(key, name, value, width, height)
                    # The status bar keeps to the window's foot, as wide as it.
                    if key == "StatusBar1" and name in ("Left", "Top", "Width"):
                        bar = expected(key, "Height", self.records[(key, "Height")], width, height)
                        want = {"Left": 0, "Top": height - bar, "Width": width}[name]
                    self.assertEqual(layout[(key, name)], want, "%s\\%s" % (key, name))


if __name__ == "__main__":
    PROGRAM, PEER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
