#!/usr/bin/env python3
"""The real program on a desktop: without a window manager, under openbox, and
under window managers that frame a window only once it is shown (fluxbox
and KWin, which never answer a frame request, and twm, which publishes no
frame at all), the window's outer size and place, what its records hold, that a
resize there and back gives the same picture, that minimising, maximising
and fullscreen keep the user's size, and how the window and its error box
present themselves. Usage: desktop_test.py PATH_TO_FORMAUTOSIZE"""

import contextlib
import os
import sqlite3
import sys
import tempfile
import time
import unittest

from Xlib import X, display as xdisplay

import xsession
from xsession import (add_top_panel, ask_window_manager, atoms, client_picture, close_window, find_window, find_windows,
                      frame_extents, outer_place, outer_size, program_environment, records, running,
                      start_window_manager, start_xvfb, wait_for)

PROGRAM = None
DESKTOP_ENTRY = "org.formautosize.FormAutoSize"
BOX = "FormAutoSize"
SCREEN = (2000, 1400)
WINDOW_MANAGERS = {"openbox": ("openbox", "--sm-disable"), "fluxbox": ("fluxbox",), "twm": ("twm",),
                   # KDE's window manager needs a session bus.
                   "kwin": ("dbus-run-session", "--", "kwin_x11")}
# Those that tell the frame before the window is mapped.
ANSWERS_IN_TIME = (None, "openbox")

# _NET_WM_STATE's actions, and ICCCM's iconic state.
REMOVE, ADD = 0, 1
ICONIC = 3


class Desktop:
    """A private X server, perhaps with openbox, and the program on it."""

    def __init__(self, manager, screen=SCREEN):
        self.home = tempfile.TemporaryDirectory()
        self.server, self.display = start_xvfb(*screen)
        self.conn = xdisplay.Display(self.display)
        self.name = manager
        self.manager = None
        if manager:
            self.manager = start_window_manager(self.conn, self.display, self.home.name, WINDOW_MANAGERS[manager])
        self.env = program_environment(self.home.name, self.display)
        self.hive = os.path.join(self.env["XDG_STATE_HOME"], "formautosize", "registry.db")

    def close(self):
        self.conn.close()
        if self.manager:
            self.manager.kill()
            self.manager.wait()
        self.server.kill()
        self.server.wait()
        self.home.cleanup()

    def configure(self, window, outer_width, outer_height):
        left, right, top, bottom = frame_extents(self.conn, window)
        window.configure(width=outer_width - left - right, height=outer_height - top - bottom)
        self.conn.sync()

    def state(self, window):
        return set(atoms(self.conn, window, "_NET_WM_STATE"))

    def viewable(self, window):
        return window.get_attributes().map_state == X.IsViewable

    def settled_picture(self, window):
        """The window's picture once two readings a little apart agree."""
        return xsession.settled(lambda: client_picture(self.conn, window))


class DesktopTest(unittest.TestCase):
    @contextlib.contextmanager
    def desktop(self, manager):
        """A desktop of its own for one sub-test; a failure ends that sub-test
        and the next one runs."""
        with self.subTest(window_manager=manager or "none"):
            desktop = Desktop(manager)
            try:
                yield desktop
            finally:
                desktop.close()

    def test_the_outer_size_is_the_definitions_from_the_first_frame_and_a_resize_there_and_back_changes_nothing(self):
        seen = {}
        for manager in (None, "openbox", "fluxbox", "twm", "kwin"):
            with self.desktop(manager) as desktop, running([PROGRAM], desktop.env) as app:
                window = find_window(desktop.conn, "Form1")
                if desktop.name in ANSWERS_IN_TIME:
                    # As soon as it is on the screen, frame and all.
                    self.assertEqual(outer_size(desktop.conn, window), (800, 600), frame_extents(desktop.conn, window))
                else:
                    # As soon as the window manager has framed it.
                    xsession.settled(lambda: (outer_size(desktop.conn, window), window.get_geometry().height))
                    self.assertEqual(outer_size(desktop.conn, window), (800, 600), frame_extents(desktop.conn, window))
                # The frame where the definition puts the window.
                self.assertEqual(outer_place(desktop.conn, window), (602, 101))
                geometry = window.get_geometry()

                # The records are the definition fitted to this screen: the
                # same on every desktop but for the status bar, which keeps
                # to the bottom of the client area the frame leaves.
                _, values = records(desktop.hive)
                bar = {v: values[("StatusBar1", v)] for v in ("Left", "Top", "Width", "Height")}
                self.assertEqual((bar["Left"], bar["Top"] + bar["Height"], bar["Width"]),
                                 (0, geometry.height, geometry.width))
                seen[desktop.name] = {
                    k: v for k, v in values.items() if k not in (("StatusBar1", "Top"), ("StatusBar1", "Width"))}

                first = desktop.settled_picture(window)
                desktop.configure(window, 800, 601)
                wait_for(lambda: window.get_geometry().height == geometry.height + 1, "800x601 was not taken")
                desktop.configure(window, 800, 600)
                wait_for(lambda: window.get_geometry().height == geometry.height, "800x600 was not taken")
                again = desktop.settled_picture(window)
                changed = sum(1 for a, b in zip(first, again) if a != b)
                self.assertEqual(changed, 0, "%d pixels differ after 800x601 and back" % changed)

                close_window(desktop.conn, window)
                self.assertEqual(app.wait(timeout=15), 0)
        for name, values in seen.items():
            self.assertEqual(values, seen.get(None), name)

    def test_the_window_opens_inside_the_work_area_a_panel_leaves(self):
        # The designed place is under the panel; on the shorter screen the
        # designed height does not fit below it either.
        for screen_height, height in ((1400, 600), (700, 550)):
            with self.subTest(screen_height=screen_height):
                desktop = Desktop("openbox", (2000, screen_height))
                self.addCleanup(desktop.close)
                panel = add_top_panel(desktop.display, 150, 2000)
                self.addCleanup(panel.close)
                with running([PROGRAM], desktop.env) as app:
                    window = find_window(desktop.conn, "Form1")
                    self.assertEqual(outer_place(desktop.conn, window), (602, 150))
                    self.assertEqual(outer_size(desktop.conn, window), (800, height))
                    # The records are of the designed size's client area,
                    # whatever the window was then fitted to.
                    _, values = records(desktop.hive)
                    _, _, top, bottom = frame_extents(desktop.conn, window)
                    self.assertEqual(values[("StatusBar1", "Top")] + values[("StatusBar1", "Height")],
                                     600 - top - bottom)
                    close_window(desktop.conn, window)
                    self.assertEqual(app.wait(timeout=15), 0)

    def test_minimise_maximise_and_fullscreen_give_back_the_size_and_state_the_user_had(self):
        desktop = Desktop("openbox")
        self.addCleanup(desktop.close)
        conn = desktop.conn
        with running([PROGRAM], desktop.env) as app:
            window = find_window(conn, "Form1")
            desktop.configure(window, 1000, 700)
            wait_for(lambda: outer_size(conn, window) == (1000, 700), "1000x700 was not taken")
            users = window.get_geometry()
            users = (users.width, users.height)

            def size():
                geometry = window.get_geometry()
                return geometry.width, geometry.height

            def minimise_and_restore():
                ask_window_manager(conn, window, "WM_CHANGE_STATE", [ICONIC])
                wait_for(lambda: not desktop.viewable(window), "the window was not minimised")
                ask_window_manager(conn, window, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime])
                wait_for(lambda: desktop.viewable(window), "the window was not restored")
                time.sleep(0.5)

            def set_state(action, *names):
                ask_window_manager(conn, window, "_NET_WM_STATE",
                                   [action] + [conn.intern_atom(n) for n in names] + [2])

            maximised = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}

            minimise_and_restore()
            self.assertEqual(size(), users, "minimise and restore")

            set_state(ADD, *sorted(maximised))
            wait_for(lambda: maximised <= desktop.state(window) and size() != users, "the window was not maximised")
            time.sleep(0.5)
            at_maximum = size()
            minimise_and_restore()
            self.assertTrue(maximised <= desktop.state(window), "no longer maximised after minimise and restore")
            self.assertEqual(size(), at_maximum, "maximised, minimised and restored")
            set_state(REMOVE, *sorted(maximised))
            wait_for(lambda: not maximised & desktop.state(window), "the window was not un-maximised")
            wait_for(lambda: size() == users, "un-maximised to %s, not %s" % (size(), users))

            set_state(ADD, "_NET_WM_STATE_FULLSCREEN")
            wait_for(lambda: size() == SCREEN, "the window did not go fullscreen")
            time.sleep(0.5)
            set_state(REMOVE, "_NET_WM_STATE_FULLSCREEN")
            wait_for(lambda: size() == users, "left fullscreen at %s, not %s" % (size(), users))
            time.sleep(0.5)
            self.assertEqual(outer_size(conn, window), (1000, 700))

            self.assertFalse(find_windows(conn, BOX), "an error box appeared")
            close_window(conn, window)
            self.assertEqual(app.wait(timeout=15), 0)

    def test_the_window_is_known_by_its_desktop_entry_and_its_error_box_is_a_dialog(self):
        desktop = Desktop("openbox")
        self.addCleanup(desktop.close)
        conn = desktop.conn
        with running([PROGRAM], desktop.env) as app:
            window = find_window(conn, "Form1")
            self.assertEqual(window.get_wm_class()[1], DESKTOP_ENTRY)
            # The icon comes just after the window's first frame.
            icon_atom = conn.intern_atom("_NET_WM_ICON")
            wait_for(lambda: window.get_full_property(icon_atom, X.AnyPropertyType) is not None,
                     "the window has no icon")
            self.assertGreaterEqual(window.get_full_property(icon_atom, X.AnyPropertyType).value[0], 16)
            active = conn.intern_atom("_NET_ACTIVE_WINDOW")
            wait_for(lambda: conn.screen().root.get_full_property(active, X.AnyPropertyType).value[0] == window.id,
                     "openbox did not make the window active")

            db = sqlite3.connect(desktop.hive, timeout=10)
            db.execute("DELETE FROM vals WHERE fold = 'top' AND key = (SELECT id FROM keys WHERE fold = 'shape1')")
            db.commit()
            db.close()
            desktop.configure(window, 700, 500)
            box = find_window(conn, BOX)
            self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", atoms(conn, box, "_NET_WM_WINDOW_TYPE"))
            self.assertEqual(box.get_wm_transient_for(), window)
            # Motif's hints are what window managers draw buttons from: no
            # minimise or maximise, as function or as decoration. Openbox keeps
            # minimising in its window menu whatever a window asks, but offers
            # no maximising.
            hints = box.get_full_property(conn.intern_atom("_MOTIF_WM_HINTS"), X.AnyPropertyType)
            self.assertIsNotNone(hints, "the box says nothing of its buttons")
            flags, functions, decorations = hints.value[:3]
            self.assertEqual(flags & 3, 3)
            self.assertEqual(functions & (1 | 8 | 16), 0, "minimise or maximise offered: %#x" % functions)
            self.assertEqual(decorations & (1 | 32 | 64), 0, "minimise or maximise buttons: %#x" % decorations)
            self.assertTrue(functions & 32 and decorations & 8, "no close or no title")
            wait_for(lambda: atoms(conn, box, "_NET_WM_ALLOWED_ACTIONS"), "openbox said nothing of the box")
            allowed = set(atoms(conn, box, "_NET_WM_ALLOWED_ACTIONS"))
            self.assertIn("_NET_WM_ACTION_CLOSE", allowed)
            self.assertFalse(allowed & {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"},
                             sorted(allowed))
            close_window(conn, box)
            wait_for(lambda: not find_windows(conn, BOX), "the error box did not close")
            close_window(conn, window)
            self.assertEqual(app.wait(timeout=15), 0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    xsession.main()
