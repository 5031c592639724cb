#!/usr/bin/env python3
"""The real program under a virtual X server, looked at the way a user would:
its window on the screen, the records it leaves in the store, and how it
closes. Usage: window_test.py PATH_TO_FORMAUTOSIZE PATH_TO_FORMAUTOSIZE_REG"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

from Xlib import display as xdisplay

import xsession
from xsession import (close_window, find_window, find_windows, pixel, program_environment, records, region,
                      running, scaled, screenshot, start_xvfb, wait_for)

PROGRAM = None
TOOL = None


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        self.server, self.display = start_xvfb()
        self.conn = xdisplay.Display(self.display)

    def tearDown(self):
        self.conn.close()
        self.server.kill()
        self.server.wait()
        self.home.cleanup()

    def test_shows_the_window_records_its_layout_and_closes_cleanly(self):
        env = program_environment(self.home.name, self.display)
        with running([PROGRAM], env) as app:
            window = find_window(self.conn, "Form1")
            hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")
            names, values = records(hive)
            self.assertEqual(sorted(names), sorted([
                "Label1", "Shape1", "Button1", "Memo1", "Edit1", "RadioButton1", "Panel1",
                "StatusBar1", "DBGrid1", "StringGrid1"]))
            origin = window.translate_coords(self.conn.screen().root, 0, 0)
            x0, y0 = -origin.x, -origin.y

            def at(control):
                return tuple(values[(control, v)] for v in ("Left", "Top", "Width", "Height"))

            left, top, width, height = at("Shape1")
            deadline = time.time() + 10
            while pixel(self.conn, x0 + left + width // 2, y0 + top + height // 2) != (255, 255, 255):
                self.assertLess(time.time(), deadline, "the white shape was never drawn")
                time.sleep(0.1)
            self.assertEqual(pixel(self.conn, x0 + left, y0 + top + height // 2), (0, 0, 0))
            self.assertEqual(pixel(self.conn, x0 + left + width - 1, y0 + top + height // 2), (0, 0, 0))

            # The data grid's titles are drawn: dark text in its title row,
            # and no text where its empty data area is.
            left, top, width, height = at("DBGrid1")
            titles = region(self.conn, x0 + left + 12, y0 + top + 2, 5 * 64 - 4, 20)
            dark = sum(1 for r, g, b in titles if r + g + b < 200)
            self.assertGreater(dark, 30, "no title text in the data grid's title row")
            body = region(self.conn, x0 + left + 20, y0 + top + 60, width - 40, height - 100)
            self.assertFalse(any(r + g + b < 200 for r, g, b in body))
            screenshot(self.conn, window, "window-800x600")

            # Smaller: the shape follows, and the picture shows the rest did too.
            window.configure(x=0, y=0, width=560, height=420)
            self.conn.sync()
            left, top, width, height = (scaled(560, values[("Shape1", "Left")], 800),
                                        scaled(420, values[("Shape1", "Top")], 600),
                                        scaled(560, values[("Shape1", "Width")], 800),
                                        scaled(420, values[("Shape1", "Height")], 600))
            wait_for(lambda: pixel(self.conn, left + width // 2, top + height // 2) == (255, 255, 255)
                     and pixel(self.conn, left - 3, top + height // 2) != (255, 255, 255),
                     "the shape did not follow to 560x420")
            time.sleep(0.3)
            screenshot(self.conn, window, "window-560x420")

            close_window(self.conn, window)
            self.assertEqual(app.wait(timeout=15), 0)

    def test_resizing_scales_the_controls_and_a_damaged_record_brings_the_error_box(self):
        env = program_environment(self.home.name, self.display)
        hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")
        with running([PROGRAM], env) as app:
            window = find_window(self.conn, "Form1")
            _, values = records(hive)

            def resize(width, height):
                window.configure(x=0, y=0, width=width, height=height)
                self.conn.sync()

            def white(x, y):
                return pixel(self.conn, x, y) == (255, 255, 255)

            for width, height in ((400, 300), (1600, 1200)):
                resize(width, height)

                def place(control):
                    left, top, w, h = (values[(control, v)] for v in ("Left", "Top", "Width", "Height"))
                    return (scaled(width, left, 800), scaled(height, top, 600),
                            scaled(width, w, 800), scaled(height, h, 600))

                left, top, w, h = place("Shape1")
                wait_for(lambda: white(left + w // 2, top + h // 2) and not white(left - 3, top + h // 2),
                         "the shape is not at its place at %dx%d" % (width, height))
                left, top, w, h = place("Memo1")
                wait_for(lambda: white(left + 4, top + h - 4) and not white(left - 3, top + h // 2),
                         "the memo is not at its place at %dx%d" % (width, height))

            def tool(*args):
                result = subprocess.run([TOOL, *args], env=env, capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

            # Damage Button1's record behind the program's back: the next size
            # change reports it, and the program carries on.
            tool("delete", "HKCU\\FormAutoSize\\Button1", "/v", "FontHeight", "/f")
            resize(500, 400)
            wait_for(lambda: find_windows(self.conn, "FormAutoSize"), "no error box appeared")
            box = find_windows(self.conn, "FormAutoSize")[0]
            close_window(self.conn, box)
            wait_for(lambda: not find_windows(self.conn, "FormAutoSize"), "the error box did not close")
            self.assertIsNone(app.poll())

            tool("add", "HKCU\\FormAutoSize\\Button1", "/v", "FontHeight", "/t", "REG_DWORD", "/d", "-16", "/f")
            resize(600, 450)
            left, top, w, h = (scaled(600, values[("Shape1", "Left")], 800), scaled(450, values[("Shape1", "Top")], 600),
                               scaled(600, values[("Shape1", "Width")], 800), scaled(450, values[("Shape1", "Height")], 600))
            wait_for(lambda: white(left + w // 2, top + h // 2), "the shape did not follow after the repair")
            self.assertFalse(find_windows(self.conn, "FormAutoSize"))

            close_window(self.conn, window)
            self.assertEqual(app.wait(timeout=15), 0)

    def test_without_a_display_says_so_and_how_to_get_one(self):
        env = program_environment(self.home.name)
        result = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no display", result.stderr)
        self.assertIn("xvfb-run", result.stderr)

    def test_with_an_unreachable_display_says_so(self):
        env = program_environment(self.home.name, ":4242")
        result = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot open a window on the display :4242", result.stderr)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    TOOL = os.path.abspath(sys.argv.pop(1))
    xsession.main()
