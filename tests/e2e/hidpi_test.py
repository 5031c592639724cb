#!/usr/bin/env python3
"""The real program under a virtual X server at fractional and whole scale
factors, with Qt's own high-DPI scaling on: its one-pixel lines come out whole
and crisp on the device pixels, its text is scaled once, and its window opens
inside the screen. Usage: hidpi_test.py PATH_TO_FORMAUTOSIZE"""

import contextlib
import math
import os
import sys
import tempfile
import time
import unittest

from Xlib import X, Xatom, display as xdisplay

import xsession
from xsession import find_window, program_environment, records, running, screenshot, start_xvfb

PROGRAM = None

# Scale factors that are not whole numbers, and how each is reached: the
# X resource Xft.dpi, Qt's font DPI override and Qt's own scale factor.
FRACTIONAL = (
    ("Xft.dpi 120", 120, {}, 1.25),
    ("QT_FONT_DPI=144", None, {"QT_FONT_DPI": "144"}, 1.5),
    ("Xft.dpi 120 and QT_SCALE_FACTOR=1.25", 120, {"QT_SCALE_FACTOR": "1.25"}, 1.5625),
    ("Xft.dpi 192 and QT_SCALE_FACTOR=1.25", 192, {"QT_SCALE_FACTOR": "1.25"}, 2.5),
)

# Whole scale factors of 2 on a screen of 1920 by 1200 device pixels.
DOUBLE = (
    ("Xft.dpi 192", 192, {}),
    ("QT_SCALE_FACTOR=2", None, {"QT_SCALE_FACTOR": "2"}),
)

# DejaVu Sans, which the window's "MS Sans Serif" maps to: the height of a
# capital or a digit over the font's pixel size.
CAP_HEIGHT = 0.729


def set_xft_dpi(conn, dpi):
    """Sets or removes Xft.dpi in the root window's resources, which Qt reads
    when it starts."""
    root = conn.screen().root
    atom = conn.intern_atom("RESOURCE_MANAGER")
    if dpi is None:
        root.delete_property(atom)
    else:
        root.change_property(atom, Xatom.STRING, 8, b"Xft.dpi:\t%d\n" % dpi)
    conn.sync()


def to_device(value, ratio):
    """A logical edge in device pixels, rounded half up as Qt rounds it."""
    return math.floor(value * ratio + 0.5)


class Picture:
    """What a window shows, read once through the X server."""

    def __init__(self, conn, window):
        geometry = window.get_geometry()
        origin = window.translate_coords(conn.screen().root, 0, 0)
        self.width, self.height = geometry.width, geometry.height
        self.data = conn.screen().root.get_image(-origin.x, -origin.y, self.width, self.height,
                                                 X.ZPixmap, 0xFFFFFFFF).data

    def at(self, x, y):
        i = (y * self.width + x) * 4
        return self.data[i + 2], self.data[i + 1], self.data[i]


def classify(pixels):
    """'l' for a line (every pixel dark), 'c' for clear (none dark, none half
    dark), 'b' for anything between: a broken or half-covered line."""
    dark = [max(p) <= 0xD0 for p in pixels]
    if all(dark):
        return "l"
    if not any(dark) and all(min(p) >= 0xE0 for p in pixels):
        return "c"
    return "b"


def profile(picture, horizontal, window, extent):
    """Classifies each row (horizontal) or column in `window` over `extent`
    along it, as a string such as 'ccllc'."""
    if horizontal:
        return "".join(classify([picture.at(x, y) for x in range(*extent)]) for y in range(*window))
    return "".join(classify([picture.at(x, y) for y in range(*extent)]) for x in range(*window))


class HighDpiTest(unittest.TestCase):
    @contextlib.contextmanager
    def program(self, width, height, dpi, extra):
        """The program running on a screen of its own for a block: its
        process, the X connection, its window and the records it wrote."""
        with contextlib.ExitStack() as stack:
            server, name = start_xvfb(width, height)
            stack.callback(server.wait)
            stack.callback(server.kill)
            conn = xdisplay.Display(name)
            stack.callback(conn.close)
            set_xft_dpi(conn, dpi)
            home = stack.enter_context(tempfile.TemporaryDirectory())
            env = program_environment(home, name)
            env.update(extra)
            app = stack.enter_context(running([PROGRAM], env))
            window = find_window(conn, "Form1")
            _, values = records(os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db"))
            yield app, conn, window, values

    def settled_picture(self, conn, window, white_at):
        """The window once it is painted and no longer changing."""
        deadline = time.time() + 10
        previous = None
        while True:
            picture = Picture(conn, window)
            if picture.at(*white_at) == (255, 255, 255) and previous and picture.data == previous.data:
                return picture
            self.assertLess(time.time(), deadline, "the window was never painted")
            previous = picture
            time.sleep(0.2)

    def test_lines_are_whole_and_crisp_and_text_is_scaled_once(self):
        for name, dpi, extra, ratio in FRACTIONAL:
            with self.subTest(name), self.program(3600, 2000, dpi, extra) as (app, conn, window, values):
                self.check_lines_and_text(app, conn, window, values, ratio)

    def check_lines_and_text(self, app, conn, window, values, ratio):
        line = max(1, math.floor(ratio))

        def box(control):
            return tuple(values[(control, v)] for v in ("Left", "Top", "Width", "Height"))

        def d(value):
            return to_device(value, ratio)

        left, top, width, height = box("Shape1")
        picture = self.settled_picture(conn, window, (d(left + width / 2), d(top + height / 2)))
        self.assertEqual((picture.width, picture.height), (d(800), d(600)), "not the scale factor expected")

        def assert_line(where, horizontal, window_range, extent):
            found = profile(picture, horizontal, window_range, extent)
            self.assertEqual(found.strip("c"), "l" * line,
                             "%s: %r, not one line %d device pixels wide" % (where, found, line))

        # The shape's pen lies inside its bounds, equally thick on all four
        # sides, with nothing of it outside or half-covered.
        l, t, r, b = d(left), d(top), d(left + width), d(top + height)
        along_x, along_y = (l + line, r - line), (t + line, b - line)
        assert_line("shape top", True, (t - 2, t + line + 2), along_x)
        assert_line("shape bottom", True, (b - line - 2, b + 2), along_x)
        assert_line("shape left", False, (l - 2, l + line + 2), along_y)
        assert_line("shape right", False, (r - line - 2, r + 2), along_y)

        # The memo's frame: one line on each side, within the logical pixel
        # of frame around its contents.
        left, top, width, height = box("Memo1")
        along_x, along_y = (d(left + 1), d(left + width - 1)), (d(top + 1), d(top + height - 1))
        sides = (("top", True, top, along_x), ("bottom", True, top + height - 1, along_x),
                 ("left", False, left, along_y), ("right", False, left + width - 1, along_y))
        for where, horizontal, edge, extent in sides:
            assert_line("memo " + where, horizontal, (d(edge) - 2, d(edge + 1) + 2), extent)

        # The string grid's lines, piece by piece between the crossings: the
        # vertical ones through the first three rows, the horizontal ones
        # along the first four columns (all of them in view).
        left, top, width, height = box("StringGrid1")
        column, row = values[("StringGrid1", "DefaultColWidth")], values[("StringGrid1", "DefaultRowHeight")]
        self.assertLess(4 * column, width - 20)
        self.assertLess(3 * row, height - 20)
        x0, y0 = left + 1, top + 1
        for i in range(3):
            slot = x0 + (i + 1) * column - 1
            for j in range(3):
                assert_line("grid line after column %d, row %d" % (i, j), False, (d(slot) - 1, d(slot + 1) + 1),
                            (d(y0 + j * row) + 1, d(y0 + (j + 1) * row - 1) - 1))
            slot = y0 + (i + 1) * row - 1
            for j in range(4):
                assert_line("grid line below row %d, column %d" % (i, j), True, (d(slot) - 1, d(slot + 1) + 1),
                            (d(x0 + j * column) + 1, d(x0 + (j + 1) * column - 1) - 1))

        # The data grid's titles: a row of pixels that is nearly a whole line
        # across them (the grid's frame, the titles' bottom edge) is a whole
        # one, with no hole where two titles meet.
        left, top, width, height = box("DBGrid1")
        titles = sum(values[("Columns", "Width%d" % i)] for i in range(5))
        across = (d(left + 21), d(left + 1 + titles))
        whole = 0
        for y in range(d(top), d(top + 40)):
            pixels = [picture.at(x, y) for x in range(*across)]
            dark = sum(1 for p in pixels if max(p) <= 0xD0)
            if dark >= 0.9 * len(pixels):
                self.assertEqual(dark, len(pixels), "a hole in the line at device row %d of the titles" % y)
                whole += 1
        self.assertGreaterEqual(whole, 2 * line, "the titles' lines are missing")

        # Text is scaled once, by Qt: a capital of the memo's font is its
        # cap height times the scale factor tall, in device pixels.
        left, top, width, height = box("Memo1")
        ink = [y for y in range(d(top + 1) + 2, d(top + height - 1) - 2)
               if any(max(picture.at(x, y)) <= 0x80 for x in range(d(left + 1) + 2, d(left + width - 1) - 2))]
        self.assertTrue(ink, "no text in the memo")
        expected = CAP_HEIGHT * -values[("Memo1", "FontHeight")] * ratio
        self.assertLessEqual(abs(ink[-1] - ink[0] + 1 - expected), max(2, 0.1 * expected),
                             "the memo's text is %d device pixels tall, not about %.1f"
                             % (ink[-1] - ink[0] + 1, expected))

        screenshot(conn, window, "hidpi-%s" % str(ratio).replace(".", "_"))
        self.assertIsNone(app.poll())

    def test_the_window_opens_inside_a_screen_at_twice_the_scale(self):
        for name, dpi, extra in DOUBLE:
            with self.subTest(name), self.program(1920, 1200, dpi, extra) as (_, conn, window, _):
                geometry = window.get_geometry()
                origin = window.translate_coords(conn.screen().root, 0, 0)
                x, y = -origin.x, -origin.y
                self.assertEqual((geometry.width, geometry.height), (1600, 1200), "not twice the design size")
                self.assertTrue(x >= 0 and y >= 0 and x + geometry.width <= 1920 and y + geometry.height <= 1200,
                                "the window at %d,%d %dx%d reaches outside the 1920x1200 screen"
                                % (x, y, geometry.width, geometry.height))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    xsession.main()
