#!/usr/bin/env python3
"""The real program as a screen reader and a keyboard user find it, under
openbox: through the accessibility layer (AT-SPI), a frame named Form1 that
holds every control with its role and a name to speak, each in the place its
record scaled to the window's size puts it; the status bar's panel texts;
the error box as an alert that leaves the window not sensitive while it is
open; and Tab and Shift+Tab moving the focus round the controls in their tab
order, with Space on Button1 clicking it. On a screen smaller than the
window, with and without a panel, the records are a large screen's and every
control lies inside the client area, the status bar on its bottom edge.

Run it on a session bus of its own, which the program shares:

    dbus-run-session -- accessibility_test.py PATH_TO_FORMAUTOSIZE"""

import contextlib
import os
import sqlite3
import sys
import tempfile
import time
import unittest

import pyatspi
from Xlib import display as xdisplay

import xsession
from xsession import (add_top_panel, close_window, find_window, frame_extents, outer_place, outer_size, press,
                      program_environment, records, running, scaled, start_window_manager, start_xvfb, wait_for)

PROGRAM = None
# The controls in their tab order, and where the focus goes with Tab: the
# panel takes no focus, and on this platform an option button that is not
# checked is a tab stop.
TAB_ORDER = ["Button1", "Memo1", "Edit1", "RadioButton1", "DBGrid1", "StringGrid1"]
# What a screen reader is told each control is.
ROLES = {"Label1": "label", "Shape1": "image", "Button1": "push button", "Memo1": "text", "Edit1": "text",
         "RadioButton1": "radio button", "Panel1": "label", "StatusBar1": "status bar", "DBGrid1": "table",
         "StringGrid1": "table"}
# How many of left, top, width and height follow the records alone: a
# label's size, and an edit box's height, follow its font.
FOLLOWING = {"Label1": 2, "Edit1": 3}


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def descendants(accessible):
    """Every accessible below this one, the cells of tables left out."""
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        if child.getRoleName() != "table":
            yield from descendants(child)


def states(accessible):
    return {pyatspi.stateToString(s) for s in accessible.getState().getStates()}


class Session:
    """A private X server with openbox, and the program on it, read through
    the accessibility layer and driven with XTEST."""

    def __init__(self, stack, screen=(1600, 1200), panel=0):
        home = stack.enter_context(tempfile.TemporaryDirectory())
        self.server, self.display = start_xvfb(*screen)
        stack.callback(self.server.wait)
        stack.callback(self.server.kill)
        self.conn = xdisplay.Display(self.display)
        stack.callback(self.conn.close)
        manager = start_window_manager(self.conn, self.display, home)
        stack.callback(manager.wait)
        stack.callback(manager.kill)
        if panel:
            stack.callback(add_top_panel(self.display, panel, screen[0]).close)
        env = program_environment(home, self.display)
        env.update(QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")
        self.app = stack.enter_context(running([PROGRAM], env))
        self.window = find_window(self.conn, "Form1")
        self.accessible = None
        wait_for(self.found, "the program does not show on the accessibility bus", 20)

    def found(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.app.pid and app.childCount:
                    self.accessible = app
                    return True
            except Exception:  # an application that went away meanwhile
                continue
        return False

    def windows(self, role):
        return [w for w in (self.accessible.getChildAtIndex(i) for i in range(self.accessible.childCount))
                if w is not None and w.getRoleName() == role]

    def frame(self):
        frames = [f for f in self.windows("frame") if f.name == "Form1"]
        assert len(frames) == 1, [(w.getRoleName(), w.name) for w in self.windows("frame")]
        return frames[0]

    def controls(self):
        """The form's controls by name, as a screen reader finds them."""
        return {c.name: c for c in descendants(self.frame()) if c.name in ROLES}

    def focused(self):
        for control in descendants(self.frame()):
            if "focused" in states(control):
                return control.name
        return None

    def press(self, *keys):
        press(self.conn, *keys)

    def resize(self, outer_width, outer_height):
        left, right, top, bottom = frame_extents(self.conn, self.window)
        self.window.configure(width=outer_width - left - right, height=outer_height - top - bottom)
        self.conn.sync()


class AccessibilityTest(unittest.TestCase):
    def session(self, **screen):
        stack = contextlib.ExitStack()
        self.addCleanup(stack.close)
        return Session(stack, **screen)

    def test_on_a_screen_smaller_than_the_window_the_records_are_the_designed_layout_and_all_of_it_shows(self):
        session = self.session()
        designed = records(session.hive)[1]
        close_window(session.conn, session.window)
        self.assertEqual(session.app.wait(timeout=15), 0)
        # Smaller in both dimensions, and a panel taking 40 more pixels.
        for panel in (0, 40):
            with self.subTest(panel=panel):
                with contextlib.ExitStack() as stack:
                    session = Session(stack, (640, 480), panel)
                    self.assertEqual(records(session.hive)[1], designed)
                    wait_for(lambda: outer_size(session.conn, session.window) == (640, 480 - panel),
                             "the window is not as large as the free area")
                    self.assertEqual(outer_place(session.conn, session.window), (0, panel))
                    try:
                        wait_for(lambda: not self.outside(session), "")
                    except AssertionError:
                        pass  # what is outside is said below
                    self.assertEqual(self.outside(session), {})
                    close_window(session.conn, session.window)
                    self.assertEqual(session.app.wait(timeout=15), 0)

    def outside(self, session):
        """Each control that is not inside the client area, and the status
        bar where it is not across its bottom edge: {name: (place, client)}."""
        frame_x, frame_y, client_width, client_height = extents(session.frame())
        wrong = {}
        for name, control in session.controls().items():
            x, y, w, h = extents(control)
            x, y = x - frame_x, y - frame_y
            inside = x >= 0 and y >= 0 and x + w <= client_width and y + h <= client_height
            if not inside or (name == "StatusBar1" and (x, y + h, w) != (0, client_height, client_width)):
                wrong[name] = ((x, y, w, h), (client_width, client_height))
        return wrong

    def test_a_screen_reader_finds_every_control_named_with_its_role_at_its_scaled_place(self):
        session = self.session()
        controls = session.controls()
        self.assertEqual({name: c.getRoleName() for name, c in controls.items()}, ROLES)
        # Nothing else takes the focus: no unnamed stop around the controls.
        stops = [(c.getRoleName(), c.name) for c in descendants(session.frame()) if "focusable" in states(c)]
        self.assertEqual(sorted(n for _, n in stops), sorted(TAB_ORDER), stops)
        bar = controls["StatusBar1"]
        panels = [bar.getChildAtIndex(i) for i in range(bar.childCount)]
        self.assertEqual([(p.getRoleName(), p.name) for p in panels if p.getRoleName() == "label"],
                         [("label", "DATE TIME"), ("label", "TEXT"), ("label", "")])

        _, values = records(session.hive)
        # The reference size, then smaller, larger and a size no ratio divides.
        for width, height in ((800, 600), (400, 300), (1000, 750), (777, 555)):
            with self.subTest(size="%dx%d" % (width, height)):
                if (width, height) != (800, 600):
                    session.resize(width, height)
                wait_for(lambda: outer_size(session.conn, session.window) == (width, height),
                         "the window is not %dx%d" % (width, height))
                wait_for(lambda: not self.misplaced(session, values, width, height),
                         "controls not at their scaled places at %dx%d: %s" % (
                             width, height, self.misplaced(session, values, width, height)))

    def misplaced(self, session, values, width, height):
        """Each control whose place differs from its record's, scaled to the
        outer size, relative to the client area: {name: (found, expected)}."""
        frame_x, frame_y, client_width, client_height = extents(session.frame())
        wrong = {}
        for name, control in session.controls().items():
            x, y, w, h = extents(control)
            found = (x - frame_x, y - frame_y, w, h)
            if name == "StatusBar1":
                # Aligned to the bottom of the client area, across its width.
                expected = (0, client_height - h, client_width, h)
            else:
                expected = (scaled(width, values[(name, "Left")], 800), scaled(height, values[(name, "Top")], 600),
                            scaled(width, values[(name, "Width")], 800),
                            scaled(height, values[(name, "Height")], 600))
            fields = FOLLOWING.get(name, 4)
            if found[:fields] != expected[:fields]:
                wrong[name] = (found, expected)
        return wrong

    def test_tab_and_shift_tab_go_round_the_controls_in_tab_order_and_space_clicks_the_button(self):
        session = self.session()
        wait_for(lambda: session.focused() == "Button1", "Button1 does not have the focus at the start")
        for keys, step in ((("Tab",), 1), (("Shift_L", "Tab"), -1)):
            # Once round and one further, from wherever the focus is.
            seen = [session.focused()]
            start = TAB_ORDER.index(seen[0])
            expected = [TAB_ORDER[(start + step * i) % len(TAB_ORDER)] for i in range(1, len(TAB_ORDER) + 2)]
            for _ in expected:
                session.press(*keys)
                try:
                    wait_for(lambda: session.focused() != seen[-1], "", 5)
                except AssertionError:
                    pass  # the list below says where it stayed
                seen.append(session.focused())
            self.assertEqual(seen[1:], expected, "+".join(keys))
        memo = session.controls()["Memo1"].queryText()
        self.assertEqual(memo.getText(0, -1), "Memo1", "a tab was typed into the memo")

        # Button1 sets the string grid's columns 20 pixels wide.
        while session.focused() != "Button1":
            session.press("Tab")
            time.sleep(0.2)
        grid = session.controls()["StringGrid1"]
        cell = grid.queryTable().getAccessibleAt(1, 1)
        self.assertGreater(extents(cell)[2], 40)
        session.press("space")
        wait_for(lambda: extents(grid.queryTable().getAccessibleAt(1, 1))[2] <= 20,
                 "Space on Button1 did not click it")

    def test_the_error_box_is_an_alert_with_its_text_and_the_window_is_not_sensitive_while_it_is_open(self):
        session = self.session()
        frame = session.frame()
        self.assertIn("sensitive", states(frame))
        db = sqlite3.connect(session.hive, timeout=10)
        db.execute("DELETE FROM vals WHERE fold = 'top' AND key = (SELECT id FROM keys WHERE fold = 'shape1')")
        db.commit()
        db.close()
        session.resize(700, 500)
        wait_for(lambda: session.windows("alert"), "no alert appeared")
        alert = session.windows("alert")[0]
        self.assertEqual(alert.name, "FormAutoSize")
        texts = [c.name for c in descendants(alert) if c.getRoleName() == "label"]
        self.assertIn("Failed to get data for 'Top'", texts)
        self.assertNotIn("sensitive", states(frame))
        self.assertNotIn("enabled", states(frame))

        wait_for(lambda: "active" in states(alert), "the alert is not active")
        session.press("Return")
        wait_for(lambda: not session.windows("alert"), "Return did not close the alert")
        wait_for(lambda: "sensitive" in states(frame), "the window stays not sensitive after the alert")
        # What was told to the accessibility layer goes with the program.
        close_window(session.conn, session.window)
        self.assertEqual(session.app.wait(timeout=15), 0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit("accessibility_test.py needs a session bus: run it under dbus-run-session")
    xsession.main()
