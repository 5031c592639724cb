#!/usr/bin/env python3
"""The real program as a Wayland client of GNOME's compositor, Mutter, run
nested on a private Xvfb. Mutter draws no decorations: Qt draws its own, and
the window's outer size must count them from its first frame, as the
records must describe the client area inside them.

    wayland_test.py PATH_TO_FORMAUTOSIZE

The window's size as the compositor sees it is read from the program's own
Wayland requests (WAYLAND_DEBUG=client): xdg_surface.set_window_geometry
gives it, decorations included. The error box, whose title bar Qt would
decorate with buttons it does not ask for, is read from the screen."""

import glob
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

from Xlib import X, display as xdisplay

import compositors
import xsession
from xsession import program_environment, records, settled, start_xvfb, wait_for

PROGRAM = None
SOCKET = "fas-wayland"
# Qt 6.4's own decorations, where the compositor draws none: 3 pixels at the
# sides and the bottom, and a title 30 pixels high.
QT_DECORATIONS = (3, 30, 3, 3)
# The error box's title.
BOX = "FormAutoSize"


class Mutter:
    """Mutter nested on a private Xvfb, with a session bus of its own."""

    def __init__(self, x11=False):
        self.home = tempfile.mkdtemp(prefix="fas-wayland-")
        self.server, self.display = start_xvfb()
        self.runtime = os.path.join(self.home, "run")
        os.makedirs(self.runtime, mode=0o700)
        env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime, HOME=self.home,
                   MUTTER_DEBUG_DUMMY_MODE_SPECS="1800x1100")
        env.pop("WAYLAND_DISPLAY", None)
        self.log = open(os.path.join(self.home, "mutter.log"), "wb")
        self.compositor = subprocess.Popen(
            ["dbus-run-session", "--", "mutter", "--nested", "--wayland"] + ([] if x11 else ["--no-x11"]) +
            ["--wayland-display=" + SOCKET], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: os.path.exists(os.path.join(self.runtime, SOCKET)), "Mutter did not start", 30)
        self.x11_display = self.xauthority = None
        if x11:
            # Mutter names its Xwayland's display in its log, and keeps the
            # cookie X11 clients need in its runtime folder.
            def named():
                with open(os.path.join(self.home, "mutter.log"), "rb") as f:
                    found = re.search(rb"public X11 display (:\d+)", f.read())
                auth = glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth*"))
                return found and auth and (found.group(1).decode(), auth[0])
            wait_for(named, "Mutter named no X11 display", 30)
            self.x11_display, self.xauthority = named()
        self.conn = xdisplay.Display(self.display)
        self.width, self.height = 1800, 1100

    def picture(self):
        """Mutter's output as its window on the Xvfb shows it, a row of bytes
        a line."""
        data = self.conn.screen().root.get_image(0, 0, self.width, self.height, X.ZPixmap, 0xFFFFFFFF).data
        stride = len(data) // self.height
        return [data[y * stride:(y + 1) * stride] for y in range(self.height)]

    def point_away(self):
        """The pointer to the output's far corner, off every window: Mutter
        draws it into its output."""
        subprocess.run(["xdotool", "mousemove", str(self.width - 1), str(self.height - 1)],
                       env=dict(os.environ, DISPLAY=self.display), check=True)

    def drag(self, start, end):
        """A drag with the first button, as a hand on the mouse makes one."""
        env = dict(os.environ, DISPLAY=self.display)
        for args in (["mousemove", str(start[0]), str(start[1])], ["mousedown", "1"],
                     ["mousemove", str((start[0] + end[0]) // 2 + 1), str((start[1] + end[1]) // 2 + 1)],
                     ["mousemove", str(end[0]), str(end[1])], ["mouseup", "1"]):
            subprocess.run(["xdotool", *args], env=env, check=True)
            time.sleep(0.2)

    def program_environment(self, name, platform="wayland"):
        env = program_environment(os.path.join(self.home, name))
        if platform == "xcb":
            env.update(DISPLAY=self.x11_display, XAUTHORITY=self.xauthority, XDG_RUNTIME_DIR=self.runtime,
                       QT_QPA_PLATFORM="xcb")
            return env
        env.update(WAYLAND_DISPLAY=SOCKET, XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="wayland",
                   WAYLAND_DEBUG="client")
        return compositors.full_leak_stacks(env)

    def x11_windows(self, title):
        """The windows of that title on Mutter's Xwayland."""
        os.environ["XAUTHORITY"] = self.xauthority
        try:
            conn = compositors.x_connection(self.x11_display)
        finally:
            os.environ.pop("XAUTHORITY")
        try:
            return len(xsession.find_windows(conn, title))
        finally:
            conn.close()

    def close(self):
        self.conn.close()
        self.compositor.terminate()
        try:
            self.compositor.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.compositor.kill()
            self.compositor.wait()
        self.log.close()
        self.server.kill()
        self.server.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def window_geometries(log_path):
    """Every size the program gave a window, in order, as it asked the
    compositor (the window of the decorations' probe is never given one)."""
    with open(log_path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    return [(int(w), int(h)) for w, h in re.findall(r"\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\)", text)]


# Bytes of a light channel, as '1', and of a dark one, as '0'.
LIGHT = bytes(b"1"[0] if value >= 0xb0 else b"0"[0] for value in range(256))


def window_area(picture, outside=None):
    """The rectangle (left, top, right, bottom; right and bottom outside) of
    the rows of light pixels, a window and its decorations, on Mutter's blue
    background, which has none; with `outside`, a rectangle of the same form,
    of those outside it."""
    found = None
    for y, row in enumerate(picture):
        # Pixels are blue, green, red and a fourth byte.
        light = int(row[0::4].translate(LIGHT) or b"0", 2) & int(row[1::4].translate(LIGHT) or b"0", 2) & int(
            row[2::4].translate(LIGHT) or b"0", 2)
        if outside and outside[1] <= y < outside[3]:
            # The first pixel of a row is its highest bit.
            width = len(row) // 4
            light &= ~(((1 << (outside[2] - outside[0])) - 1) << (width - outside[2]))
        # The pointer, which Mutter draws into its output, is a few pixels.
        if bin(light).count("1") < 100:
            continue
        width = len(row) // 4
        left = width - light.bit_length()
        right = width - ((light & -light).bit_length() - 1)
        found = (left, y, right, y + 1) if found is None else (
            min(found[0], left), found[1], max(found[2], right), y + 1)
    return found


class WaylandTest(unittest.TestCase):
    def setUp(self):
        self.mutter = Mutter()
        self.addCleanup(self.mutter.close)

    def test_the_window_counts_qt_s_decorations_from_its_first_frame(self):
        env = self.mutter.program_environment("first-frame")
        log_path = os.path.join(self.mutter.home, "program.log")
        hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")
        with open(log_path, "wb") as log:
            app = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=log)
        try:
            def shown_size():
                # The pointer, which Mutter draws into its output, off it.
                self.mutter.point_away()
                area = window_area(self.mutter.picture())
                return (area[2] - area[0], area[3] - area[1]) if area else None

            # On the screen, the window and its decorations, 800 by 600.
            wait_for(lambda: (shown_size() or (0, 0))[0] > 100, "no window shown", 60)
            self.mutter.point_away()
            first = settled(self.mutter.picture, "the screen never stopped changing")
            left, top, right, bottom = window_area(first)
            self.assertEqual((right - left, bottom - top), (800, 600))
            # And so from its first frame: every size the program asked for.
            # (Qt's Wayland thread writes its debug lines too, so a line may
            # be cut by another and go unread; none may say another size.)
            sizes = window_geometries(log_path)
            self.assertTrue(sizes, "no window geometry read")
            self.assertEqual(set(sizes), {(800, 600)}, "the window's outer sizes, in order: %s" % sizes)
            self.assertIsNone(app.poll(), "the program ended")
            decoration_left, decoration_top, decoration_right, decoration_bottom = QT_DECORATIONS
            client = (800 - decoration_left - decoration_right, 600 - decoration_top - decoration_bottom)
            _, values = records(hive)
            bar = {name: value for (key, name), value in values.items() if key == "StatusBar1"}
            # The status bar lies along the client area's bottom edge.
            self.assertEqual((bar["Width"], bar["Top"] + bar["Height"]), client, bar)

            # A drag of the corner by a pixel and back gives the first picture
            # again: the reference size is the outer size the window has.
            self.mutter.drag((right - 2, bottom - 2), (right - 1, bottom - 1))
            wait_for(lambda: shown_size() == (801, 601), "the drag did not resize", 10)
            self.mutter.drag((right - 1, bottom - 1), (right - 2, bottom - 2))
            wait_for(lambda: shown_size() == (800, 600), "the drag back did not", 10)
            self.mutter.point_away()
            again = settled(self.mutter.picture, "the screen never stopped changing")
            differing = [y for y in range(top, bottom) if again[y][4 * left:4 * right] != first[y][4 * left:4 * right]]
            self.assertEqual(differing, [], "rows of the window that differ after a drag there and back")
        finally:
            app.kill()
            app.wait()

    def test_maximise_and_back_the_app_id_and_closing_from_the_title_bar(self):
        mutter = self.mutter
        app, hive, log_path, first = self.start_shown(mutter, "states", "wayland", debug=True)
        left, top, right, bottom = window_area(first)

        def area():
            mutter.point_away()
            return window_area(mutter.picture())

        _, before = records(hive)
        with open(log_path, "rb") as f:
            self.assertIn(b'set_app_id("org.formautosize.FormAutoSize")', f.read())

        # The title bar's buttons, left to right: minimise, maximise, close.
        def buttons(picture, left, top, right):
            found = []
            for x in range(right - 90, right - 2):
                if any(max(picture[y][4 * x:4 * x + 3]) < 0x80 for y in range(top + 6, top + QT_DECORATIONS[1] - 6)):
                    if found and x - found[-1][1] <= 2:
                        found[-1][1] = x
                    else:
                        found.append([x, x])
            return [((a + b) // 2, top + QT_DECORATIONS[1] // 2) for a, b in found]

        def click(point):
            subprocess.run(["xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1"],
                           env=dict(os.environ, DISPLAY=mutter.display), check=True)

        found = buttons(first, left, top, right)
        self.assertEqual(len(found), 3, "the window's title bar buttons: %s" % found)
        click(found[1])
        wait_for(lambda: area() and area()[2] - area()[0] > 800 + 200, "the window was not maximised", 10)
        maximised = settled(lambda: window_area(mutter.picture()), "the maximised window never settled")
        mutter.point_away()
        again = buttons(settled(mutter.picture, "the screen never stopped changing"), *maximised[:3])
        self.assertEqual(len(again), 3, "the maximised window's title bar buttons: %s" % again)
        click(again[1])
        wait_for(lambda: area() == (left, top, right, bottom) or (area() and area()[2] - area()[0] == 800),
                 "the window did not come back from maximised", 10)
        restored = window_area(settled(mutter.picture, "the screen never stopped changing"))
        self.assertEqual((restored[2] - restored[0], restored[3] - restored[1]), (800, 600))
        self.assertEqual(records(hive)[1], before, "the records after maximised and back")

        mutter.point_away()
        found = buttons(settled(mutter.picture, "the screen never stopped changing"), *restored[:3])
        click(found[2])
        self.assertEqual(app.wait(timeout=15), 0)

    def start_shown(self, mutter, name, platform, debug=False):
        """The program under `mutter`, once its window is on the screen: the
        program, its store, its log (with its Wayland requests when
        `debug`), and the screen then."""
        env = mutter.program_environment(name, platform)
        if not debug:
            env.pop("WAYLAND_DEBUG", None)
        hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")
        log_path = os.path.join(mutter.home, name + ".log")
        with open(log_path, "wb") as log:
            app = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=log)
        self.addCleanup(app.wait)
        self.addCleanup(app.kill)

        def shown():
            mutter.point_away()
            return window_area(mutter.picture())

        wait_for(lambda: shown() and shown()[2] - shown()[0] > 100, "no window shown", 60)
        return app, hive, log_path, self.steady_picture(mutter)

    def start_and_fail_a_drag(self, mutter, platform, name):
        """The program, a record damaged, and a drag of the window's corner
        by a pixel: the pass fails and shows its error box. Returns the
        program and the window's rectangle after the drag."""
        app, hive, _, first = self.start_shown(mutter, name, platform)
        left, top, right, bottom = window_area(first)
        db = sqlite3.connect(hive, timeout=10)
        db.execute("DELETE FROM vals WHERE fold = 'fontheight' AND key = (SELECT id FROM keys WHERE fold = 'button1')")
        db.commit()
        db.close()
        mutter.drag((right - 2, bottom - 2), (right - 1, bottom - 1))
        return app, (left, top, right + 1, bottom + 1)

    def steady_picture(self, mutter):
        mutter.point_away()
        return settled(mutter.picture, "the screen never stopped changing")

    def test_the_error_box_lies_over_its_window_takes_the_keyboard_and_has_a_close_button_only(self):
        mutter = self.mutter
        app, window = self.start_and_fail_a_drag(mutter, "wayland", "error-box")
        # The box, a modal dialog of the window, lies over it: what Return
        # takes away is the box, below the window's own title bar.
        time.sleep(1)
        with_box = self.steady_picture(mutter)
        subprocess.run(["xdotool", "key", "Return"], env=dict(os.environ, DISPLAY=mutter.display), check=True)
        time.sleep(1)
        without = self.steady_picture(mutter)
        rows = range(window[1] + QT_DECORATIONS[1], window[3])

        def changed_columns(rows):
            return {x for x in range(window[0], window[2])
                    if any(with_box[y][4 * x:4 * x + 4] != without[y][4 * x:4 * x + 4] for y in rows)}

        # The window, active again, shows its focused button as such: the
        # box is what changed in the run of columns through the window's
        # middle, over which Mutter centres it.
        def run_through(middle, found):
            if middle not in found:
                return []
            first, last = middle, middle
            while first - 1 in found:
                first -= 1
            while last + 1 in found:
                last += 1
            return list(range(first, last + 1))
        middle = (window[0] + window[2]) // 2
        columns = run_through(middle, changed_columns(rows))
        changed = [y for y in rows if any(with_box[y][4 * x:4 * x + 4] != without[y][4 * x:4 * x + 4]
                                          for x in columns)]
        self.assertTrue(changed, "Return took nothing away: the box had no keyboard, or was never over the window")
        columns = run_through(middle, changed_columns(changed))
        box_left, box_top, box_right, box_bottom = columns[0], changed[0], columns[-1] + 1, changed[-1] + 1
        self.assertTrue(window[0] < box_left and box_right < window[2] and window[1] < box_top
                        and box_bottom < window[3], "the box at %s is not over the window %s"
                        % ((box_left, box_top, box_right, box_bottom), window))
        self.assertIsNone(app.poll(), "the program ended")

        # The box has the keyboard (Return closed it): its title and close
        # button are drawn as Qt's decorations draw the active window's,
        # which the main window is once the box has gone; and an edge all
        # round sets it apart from a window of the same colours behind it.
        def colour(picture, x, y):
            return tuple(picture[y][4 * x:4 * x + 3])

        def darkest(picture, columns, rows):
            return min((colour(picture, x, y) for x in columns for y in rows), key=sum)

        title_rows = range(box_top + 4, box_top + QT_DECORATIONS[1] - 4)
        window_title_rows = range(window[1] + 4, window[1] + QT_DECORATIONS[1] - 4)
        box_middle, window_middle = (box_left + box_right) // 2, (window[0] + window[2]) // 2
        active_title = darkest(without, range(window_middle - 40, window_middle + 40), window_title_rows)
        active_buttons = darkest(without, range(window[2] - 90, window[2] - 4), window_title_rows)
        self.assertEqual(darkest(with_box, range(box_middle - 40, box_middle + 40), title_rows), active_title,
                         "the box's title is not drawn as the active window's")
        self.assertEqual(darkest(with_box, range(box_right - 30, box_right - 4), title_rows), active_buttons,
                         "the box's close button is not drawn as the active window's buttons")
        ring = {colour(with_box, x, y) for x in range(box_left, box_right) for y in (box_top, box_bottom - 1)}
        ring |= {colour(with_box, x, y) for y in range(box_top, box_bottom) for x in (box_left, box_right - 1)}
        self.assertEqual(len(ring), 1, "the box's edge is not one line all round: %s" % sorted(ring))
        box_face = colour(with_box, box_left + 2, box_top + QT_DECORATIONS[1] // 2)
        window_face = colour(without, window[0] + 2, window[1] + QT_DECORATIONS[1] // 2)
        self.assertNotIn(box_face, ring, "the box's edge is its own face")
        self.assertNotIn(window_face, ring, "the box's edge is the face of the window behind it")

        # Qt's decorations draw a minimise and a maximise button whatever
        # the window's flags; the box draws a title bar of its own, with a
        # close button only, at its right end, right of the centred title:
        # the runs of columns there with something drawn in them.
        def buttons_in(picture):
            def ink(x):
                return any(max(picture[y][4 * x:4 * x + 3]) < 0xd8
                           for y in range(box_top + 4, box_top + QT_DECORATIONS[1] - 4))
            found = []
            for x in range(box_right - 80, box_right - 2):
                if ink(x):
                    if found and x - found[-1][1] <= 2:
                        found[-1][1] = x
                    else:
                        found.append([x, x])
            return found

        buttons = buttons_in(with_box)
        self.assertEqual(len(buttons), 1, "buttons at columns %s of the box's %d to %d"
                         % (buttons, box_left, box_right))

        # Another failing pass, another box in the same place, give or take
        # the pixel the window grew by: its one button closes it, and the
        # program carries on.
        mutter.drag((window[2] - 2, window[3] - 2), (window[2] - 1, window[3] - 1))
        wait_for(lambda: len(buttons_in(self.steady_picture(mutter))) == 1, "no second box over the window", 10)
        second = self.steady_picture(mutter)
        (first, last), = buttons_in(second)
        subprocess.run(["xdotool", "mousemove", str((first + last) // 2), str(box_top + QT_DECORATIONS[1] // 2),
                        "click", "1"], env=dict(os.environ, DISPLAY=mutter.display), check=True)
        title_bar = range(box_top, box_top + QT_DECORATIONS[1])
        wait_for(lambda: [self.steady_picture(mutter)[y] for y in title_bar] != [second[y] for y in title_bar],
                 "the close button did not close the box", 10)
        self.assertIsNone(app.poll(), "the program ended")

    def test_under_xwayland_the_error_box_takes_the_keyboard_after_a_drag(self):
        # Mutter gives the keyboard back to the dragged window when the drag
        # ends, after the box appeared; Return must still reach the box. X11
        # tells whether the box is up.
        mutter = Mutter(x11=True)
        self.addCleanup(mutter.close)
        app, _ = self.start_and_fail_a_drag(mutter, "xcb", "error-box-xwayland")
        box_up = lambda: mutter.x11_windows(BOX) > 0
        wait_for(box_up, "no error box shown", 10)
        self.steady_picture(mutter)
        subprocess.run(["xdotool", "key", "Return"], env=dict(os.environ, DISPLAY=mutter.display), check=True)
        wait_for(lambda: not box_up(), "Return did not close the box", 10)
        self.assertIsNone(app.poll(), "the program ended")

if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    xsession.main()
