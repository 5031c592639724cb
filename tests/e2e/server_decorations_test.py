#!/usr/bin/env python3
"""The real program under compositors that draw its frame themselves and
tell a Wayland client nothing of it: sway (headless) and KWin (nested on
Xvfb), and KWin's Xwayland, where KWin frames an X11 window late. What the
compositor shows must be an 800 by 600 window, frame included, and the
records must describe the client area inside that frame.

    server_decorations_test.py PATH_TO_FORMAUTOSIZE

The frame and the client area are the compositor's own account: sway's tree
(the container with its title, and the program's surface in it), KWin's
frameGeometry and, inside it, the Wayland surface or the X11 window."""

import math
import os
import sqlite3
import subprocess
import sys
import time
import unittest

import xsession
from compositors import APP_ID, KWin, NamespaceUnavailable, Picture, Sway
from xsession import records, wait_for

PROGRAM = None
OUTER = (800, 600)
# Where the definition puts the window's frame, on a desktop that lets the
# program choose.
DESIGNED_PLACE = (602, 101)
# The error box's title.
BOX = "FormAutoSize"


def eventually(read, expected, timeout=15):
    """What `read` gives once it gives `expected`, or at the end of the
    wait; the program sizes its window again once the compositor has framed
    it."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if value == expected or time.monotonic() > deadline:
            return value
        time.sleep(0.1)


def classify(pixels):
    """'l' for a line (every pixel dark), 'c' for clear (none dark, none half
    dark), 'f' for the faint fringe a filtered scaling leaves beside a line
    (none dark, some half dark), 'b' for a broken line (some dark, some not)."""
    dark = [max(p) <= 0xD0 for p in pixels]
    if all(dark):
        return "l"
    if any(dark):
        return "b"
    return "c" if all(min(p) >= 0xE0 for p in pixels) else "f"


def edge_profiles(picture, box, scale):
    """Each side of a control's box (logical pixels on the output) as rows
    or columns of device pixels across it, classified: top, bottom, left,
    right. The line lies inside the box."""
    def at(x, y):
        row = picture.rows[y]
        return row[3 * x], row[3 * x + 1], row[3 * x + 2]

    def device(value):
        return int(math.floor(value * scale + 0.5))

    left, top, width, height = box
    l, t, r, b = device(left), device(top), device(left + width), device(top + height)
    # Along the middle of each side, clear of the corners.
    along_x = range(l + (r - l) // 5, r - (r - l) // 5)
    along_y = range(t + (b - t) // 5, b - (b - t) // 5)
    reach = int(math.ceil(scale)) + 3
    return {
        "top": "".join(classify([at(x, y) for x in along_x]) for y in range(t - 3, t + reach)),
        "bottom": "".join(classify([at(x, y) for x in along_x]) for y in range(b - reach, b + 3)),
        "left": "".join(classify([at(x, y) for y in along_y]) for x in range(l - 3, l + reach)),
        "right": "".join(classify([at(x, y) for y in along_y]) for x in range(r - reach, r + 3)),
    }


def damage_a_record(hive, control="button1"):
    """A control's FontHeight gone, so that the next pass fails and shows
    the error box."""
    db = sqlite3.connect(hive, timeout=10)
    db.execute("DELETE FROM vals WHERE fold = 'fontheight' AND key = (SELECT id FROM keys WHERE fold = ?)",
               (control.lower(),))
    db.commit()
    db.close()


def raise_box(desktop, hive, control, size_change, what):
    """Damages the control's record and changes the window's size until a
    pass fails and shows the error box, three times at most: the records are
    written again once the compositor has told the frame, which on a loaded
    machine may come after the window looks settled, and mends the damage."""
    for _ in range(3):
        damage_a_record(hive, control)
        size_change()
        try:
            wait_for(desktop.boxes, "", 8)
            break
        except AssertionError:
            continue
    wait_for(desktop.boxes, "no error box after %s" % what, 5)


def status_bar(hive):
    _, values = records(hive)
    return {name: value for (key, name), value in values.items() if key == "StatusBar1"}


class _UnderSway:
    """The program's window as sway shows it, on Wayland or through sway's
    Xwayland."""

    designed_place = None  # sway centres a floating window

    def __init__(self, test, platform="wayland"):
        self.platform = platform
        self.sway = Sway(xwayland=platform == "xcb")
        test.addCleanup(self.sway.close)

    def start(self, name):
        # The copy first: the environment carries the sanitizer files' copies.
        program = self.sway.program(PROGRAM)
        env = self.sway.program_environment(name, self.platform)
        self.app = self.sway.start_program([program], env)
        self.sway.window(pid=self.app.pid, timeout=30)
        return env

    def node(self):
        return self.sway.window(pid=self.app.pid)

    def geometry(self):
        node = self.node()
        return self.sway.outer(node), self.sway.client(node)

    def app_id(self):
        node = self.node()
        if self.platform == "xcb":
            return (node.get("window_properties") or {}).get("class")
        return node.get("app_id")

    def resize(self, width, height):
        self.sway.resize(width, height, node=self.node())

    def screen(self):
        return self.sway.screenshot().rows

    def picture(self, client):
        return self.sway.screenshot().crop(client)

    def close(self):
        self.sway.close_window(self.node())

    def boxes(self):
        return [n for n in self.sway.windows() if n.get("pid") == self.app.pid and n.get("name") == BOX]

    def states(self):
        """Each state the compositor can put the window in, as a pair of
        calls that enter and leave it."""
        node = lambda: self.node()["id"]
        return {"fullscreen": (lambda: self.sway.command("[con_id=%d] fullscreen enable" % node()),
                               lambda: self.sway.command("[con_id=%d] fullscreen disable" % node()))}

    def press_return(self):
        self.sway.keys("-k", "Return")

    def box_has_the_keyboard(self):
        return any(n.get("focused") for n in self.boxes())


class _UnderKWin:
    """The program's window as KWin shows it, on Wayland or through KWin's
    Xwayland."""

    def __init__(self, test, platform):
        self.platform = platform
        try:
            self.kwin = KWin(xwayland=platform == "xcb")
        except NamespaceUnavailable as error:
            raise unittest.SkipTest(str(error))
        test.addCleanup(self.kwin.close)
        # An X11 client may choose its place; a Wayland client may not.
        self.designed_place = DESIGNED_PLACE if platform == "xcb" else None

    def start(self, name):
        env = self.kwin.program_environment(name, self.platform)
        self.app = self.kwin.start_program([PROGRAM], env)
        self.kwin.window(self.app.pid, timeout=30)
        # KWin's pointer, in the middle of its output at first, off the
        # window, so that nothing under it is lit.
        self.kwin.point_away()
        return env

    def window(self):
        """The main window, not the error box of the same process."""
        self.kwin.window(self.app.pid)
        return next(w for w in self.kwin.windows() if w["pid"] == self.app.pid and w["caption"] != BOX)

    def geometry(self):
        window = self.window()
        return window["frame"], window["client"]

    def app_id(self):
        window = self.window()
        if self.platform == "xcb":
            # KWin folds an X11 window's class to lower case: the window's
            # own WM_CLASS says what the program set.
            return self.kwin.x11_class(window["windowId"])
        return window["desktopFileName"]

    def resize(self, width, height):
        x, y, _, _ = self.window()["frame"]
        self.kwin.set_frame(self.app.pid, x, y, width, height)

    def screen(self):
        return self.kwin.screenshot().rows

    def picture(self, client):
        return self.kwin.screenshot().crop(client)

    def close(self):
        self.kwin.close_window(self.app.pid)

    def boxes(self):
        return [w for w in self.kwin.windows() if w["pid"] == self.app.pid and w["caption"] == BOX]

    def states(self):
        def run(statement):
            return lambda: self.kwin._for_window(self.app.pid, statement + " report(1);")
        def reads(expression):
            return lambda: self.kwin.run_script(
                "var v = null; workspace.clientList().forEach(function (c) {\n"
                "    if (c.pid == %d && c.caption != %r) v = Boolean(%s); });\nreport(v);"
                % (self.app.pid, BOX, expression))[0]
        return {"maximised": (run("c.setMaximize(true, true);"), run("c.setMaximize(false, false);")),
                "fullscreen": (run("c.fullScreen = true;"), run("c.fullScreen = false;")),
                "minimised": (run("c.minimized = true;"), run("c.minimized = false;"), reads("c.minimized"))}

    def _xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.kwin.display), check=True)

    def press_return(self):
        self._xdotool("key", "Return")

    def drag(self, start, end):
        """A drag with the first button, as a hand on the mouse makes one,
        on the X server KWin runs nested on."""
        for args in (["mousemove", str(start[0]), str(start[1])], ["mousedown", "1"],
                     ["mousemove", str((start[0] + end[0]) // 2), str((start[1] + end[1]) // 2)],
                     ["mousemove", str(end[0]), str(end[1])], ["mouseup", "1"]):
            self._xdotool(*args)
            time.sleep(0.2)

    def box_has_the_keyboard(self):
        active = self.kwin.run_script("var c = workspace.activeClient;\n"
                                      "report(c ? {pid: c.pid, caption: c.caption} : null);")[0]
        return bool(active) and active["pid"] == self.app.pid and active["caption"] == BOX

    def click_window(self):
        """A click on the program's main window, off the box KWin centres
        over it."""
        _, (x, y, width, height) = self.geometry()
        self._xdotool("mousemove", str(x + width // 8), str(y + height // 8), "click", "1")


class ServerDecorationsTest(unittest.TestCase):
    def check(self, desktop):
        """The window's outer size, its records, a resize there and back,
        its place where the program may choose it, its app id and its
        close, each checked on its own."""
        env = desktop.start("program")
        hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")

        def outer_size():
            outer, _ = desktop.geometry()
            return tuple(outer[2:])

        with self.subTest("outer size, frame included"):
            self.assertEqual(eventually(outer_size, OUTER), OUTER, "outer and client: %s" % (desktop.geometry(),))
        outer, client = xsession.settled(desktop.geometry, "the window never stopped changing")
        frame = (outer[2] - client[2], outer[3] - client[3])

        if desktop.designed_place:
            with self.subTest("the designed place"):
                self.assertEqual(tuple(outer[:2]), desktop.designed_place)

        def bar_ends():
            bar = status_bar(hive)
            return bar.get("Width"), bar.get("Top", 0) + bar.get("Height", 0)

        with self.subTest("records of the client area", frame=frame):
            # The status bar lies along the client area's bottom edge; the
            # client area is what an 800 by 600 frame leaves.
            inside = (OUTER[0] - frame[0], OUTER[1] - frame[1])
            self.assertEqual(eventually(bar_ends, inside), inside, "client shown: %s" % (client,))
            self.assertEqual(bar_ends(), tuple(client[2:]), "the records and the client area shown")

        with self.subTest("a resize to 400 by 300 and back"):
            first = desktop.picture(client)
            _, before = records(hive)
            shown = desktop.screen()
            desktop.resize(400, 300)
            self.assertEqual(eventually(outer_size, (400, 300)), (400, 300))
            # The compositor's tree has the new size before the program has
            # drawn it, and a floating window under sway that draws the old
            # size after the next resize takes the old size back: the
            # resize back waits until the screen shows the first.
            wait_for(lambda: desktop.screen() != shown, "the screen never showed the resize", 15)
            xsession.settled(desktop.screen, "the screen never stopped changing")
            desktop.resize(*OUTER)
            self.assertEqual(eventually(outer_size, OUTER), OUTER)
            self.assertEqual(eventually(lambda: records(hive)[1], before), before, "the records after")
            again_outer, again_client = xsession.settled(desktop.geometry, "the window never stopped changing")
            self.assertEqual(again_client[2:], client[2:], "the client area after")
            again = xsession.settled(lambda: desktop.picture(again_client), "the screen never stopped changing")
            differing = [y for y in range(len(first)) if y >= len(again) or first[y] != again[y]]
            self.assertEqual(differing, [], "rows of the client area that differ after")

        with self.subTest("app id"):
            self.assertEqual(desktop.app_id(), APP_ID)

        with self.subTest("closed by the compositor"):
            desktop.close()
            self.assertEqual(desktop.app.wait(timeout=15), 0)

    def check_states(self, desktop):
        """Every state the compositor offers, entered and left, gives back
        the window's outer size, its client area and its records."""
        env = desktop.start("states")
        hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")
        eventually(lambda: tuple(desktop.geometry()[0][2:]), OUTER)
        first = xsession.settled(desktop.geometry, "the window never stopped changing")
        _, before = records(hive)
        for name, calls in desktop.states().items():
            with self.subTest(state=name):
                enter, leave = calls[:2]
                # A state that changes nothing on the screen says it is in.
                entered = calls[2] if len(calls) > 2 else lambda: desktop.geometry() != first
                enter()
                wait_for(entered, "the window did not go %s" % name, 10)
                xsession.settled(desktop.geometry, "the window never stopped changing")
                leave()
                again = eventually(desktop.geometry, first)
                self.assertEqual([tuple(r[2:]) for r in again], [tuple(r[2:]) for r in first],
                                 "outer size and client area after %s" % name)
                self.assertEqual(records(hive)[1], before, "the records after %s" % name)
        self.assertIsNone(desktop.app.poll(), "the program ended")

    def test_window_states_under_sway_and_kwin(self):
        for desktop in (lambda: _UnderSway(self), lambda: _UnderKWin(self, "wayland"), lambda: _UnderKWin(self, "xcb")):
            made = desktop()
            with self.subTest(desktop=type(made).__name__, platform=made.platform):
                self.check_states(made)

    def check_box(self, desktop, click_first=False):
        """The error box of a pass the compositor's resize started takes the
        keyboard at once, and keeps it when a click lands on the window it
        blocks: Return closes it."""
        env = desktop.start("box")
        hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")
        wait_for(lambda: os.path.exists(hive), "no records written", 15)
        xsession.settled(desktop.geometry, "the window never stopped changing")
        sizes = iter((700, 710, 720))
        raise_box(desktop, hive, "button1", lambda: desktop.resize(next(sizes), 500), "the resize")
        xsession.settled(lambda: len(desktop.boxes()), "boxes kept coming")
        # On Xwayland the compositor's active window may stay the blocked
        # one, and Qt hands the keys to the box: Return tells.
        if desktop.platform != "xcb":
            wait_for(desktop.box_has_the_keyboard, "the error box did not get the keyboard", 10)
        if click_first:
            desktop.click_window()
            # The window takes the keyboard for the click; the box takes it
            # back.
            time.sleep(0.5)
            if desktop.platform != "xcb":
                wait_for(desktop.box_has_the_keyboard, "the click on the blocked window kept the keyboard", 10)
        desktop.press_return()
        wait_for(lambda: not desktop.boxes(), "Return did not close the error box", 10)
        self.assertIsNone(desktop.app.poll(), "the program ended")

    def test_the_error_box_raised_by_a_drag_takes_the_keyboard_under_kwin(self):
        # KWin takes no activation while it resizes a window: the box that
        # a drag's pass raises must take the keyboard once the drag ends,
        # whether KWin's border outside the corner or the window's own size
        # grip inside it was dragged. Space reaches only the box's focused
        # button; Return and Escape the box itself.
        desktop = _UnderKWin(self, "wayland")
        env = desktop.start("drag")
        hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")
        wait_for(lambda: os.path.exists(hive), "no records written", 15)
        _, client = xsession.settled(desktop.geometry, "the window never stopped changing")
        _, values = records(hive)
        desktop._xdotool("mousemove", str(client[0] + values[("Edit1", "Left")] + 10),
                         str(client[1] + values[("Edit1", "Top")] + values[("Edit1", "Height")] // 2), "click", "1")
        drags = (("KWin's border", 2, "space"), ("the size grip", -1, "Return"), ("KWin's border", 2, "Escape"))
        for dragged, beyond, key in drags:
            with self.subTest(dragged=dragged, key=key):
                def drag(beyond=beyond):
                    x, y, width, height = desktop.geometry()[0]
                    corner = (x + width - 1 + beyond, y + height - 1 + beyond)
                    desktop.drag(corner, (corner[0] + 40, corner[1] + 30))

                raise_box(desktop, hive, "Memo1", drag, "the drag")
                wait_for(desktop.box_has_the_keyboard, "the error box did not get the keyboard after the drag", 10)
                desktop._xdotool("key", key)
                wait_for(lambda: not desktop.boxes(), "%s did not close the error box" % key, 10)
                self.assertIsNone(desktop.app.poll(), "the program ended")

    def test_one_pixel_lines_are_whole_at_output_scales_under_sway(self):
        # Qt 6.4 renders at the next whole scale and sway shrinks the
        # picture, nearest pixel, to a fractional one: a line must be drawn
        # thick enough to keep a row. At a whole scale it is that many rows.
        for scale in (1.25, 1.5, 2):
            with self.subTest(scale=scale):
                sway = Sway(2400, 1600, scale=scale)
                self.addCleanup(sway.close)
                program = sway.program(PROGRAM)
                env = sway.program_environment("lines")
                app = sway.start_program([program], env)
                hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")
                eventually(lambda: tuple(sway.outer(sway.window(pid=app.pid))[2:]), OUTER)
                node = xsession.settled(lambda: sway.window(pid=app.pid), "the window never stopped changing")
                x, y, _, _ = sway.client(node)
                _, values = records(hive)
                picture = Picture(0, 0, xsession.settled(lambda: sway.screenshot().rows,
                                                         "the screen never stopped changing"))
                rows = int(math.ceil(scale))
                for control in ("Shape1", "Memo1"):
                    box = tuple(values[(control, v)] for v in ("Left", "Top", "Width", "Height"))
                    box = (x + box[0], y + box[1], box[2], box[3])
                    for side, found in edge_profiles(picture, box, scale).items():
                        core = found.strip("cf")
                        self.assertTrue(core and set(core) == {"l"} and len(core) <= rows + 1,
                                        "%s's %s edge at scale %s: %r" % (control, side, scale, found))
                        if scale == int(scale):
                            self.assertEqual(found.strip("c"), "l" * int(scale),
                                             "%s's %s edge at scale %s: %r" % (control, side, scale, found))
                sway.close_window(node)
                self.assertEqual(app.wait(timeout=15), 0)

    def test_sway(self):
        self.check(_UnderSway(self))

    def test_sway_xwayland(self):
        self.check(_UnderSway(self, "xcb"))

    def test_the_error_box_takes_the_keyboard_under_sway(self):
        self.check_box(_UnderSway(self))

    def test_the_error_box_takes_the_keyboard_and_keeps_it_under_kwin(self):
        for platform in ("wayland", "xcb"):
            with self.subTest(platform=platform):
                self.check_box(_UnderKWin(self, platform), click_first=True)

    def test_kwin_wayland(self):
        self.check(_UnderKWin(self, "wayland"))

    def test_kwin_xwayland(self):
        self.check(_UnderKWin(self, "xcb"))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    xsession.main()
