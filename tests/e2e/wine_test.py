#!/usr/bin/env python3
"""The Windows build of the program under wine64 on Xvfb, without a window
manager and under openbox, looked at as a user and a second Windows program
see it: the window appears, Wine's registry holds exactly the places the
controls were created at, a resize from the X server moves every control to
its scaled place, a record damaged with Wine's `reg add` brings the error
box with its message, Return closes it and the program goes on, and
WM_DELETE_WINDOW ends it with exit code 0.

    wine_test.py PATH_TO_FORMAUTOSIZE_EXE PATH_TO_WINDOW_PROBE_EXE [PATH_TO_SETUP_EXE]

With the installer, it also installs the program silently, finds it and its
Start-menu entry, and uninstalls it again.

One Wine prefix serves the whole run: making one takes about ten seconds."""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from Xlib import X, display as xdisplay
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

import xsession
from xsession import (add_top_panel, close_window, find_window, find_windows, pixel, press, scaled,
                      start_window_manager, start_xvfb, wait_for)

PROGRAM = None
PROBE = None
INSTALLER = None
WINE = shutil.which("wine64", path="/usr/lib/wine:" + os.environ.get("PATH", "")) or "/usr/lib/wine/wine64"
PREFIX = None
BOX = "FormAutoSize"
# The controls whose places come from their records; the status bar sits on
# the bottom edge whatever its record says.
SCALED = ("Label1", "Shape1", "Button1", "Memo1", "Edit1", "RadioButton1", "Panel1", "DBGrid1", "StringGrid1")
# Which of left, top, width and height follow the records alone: a label's
# size, and an edit box's height, follow its font once the font is scaled.
FOLLOWING = {"Label1": 2, "Edit1": 3}


def wine_environment(display=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    if display:
        env["DISPLAY"] = display
    return env


def wine(*args, display=None, check=True):
    result = subprocess.run([WINE, *args], env=wine_environment(display), capture_output=True, timeout=60)
    if check and result.returncode != 0:
        raise AssertionError("%s: exit %d: %s%s" % (" ".join(args), result.returncode,
                                                     result.stdout.decode("utf-8", errors="replace"),
                                                     result.stderr.decode(errors="replace")))
    return result.stdout.decode("utf-8", errors="replace")


def key_exists(key):
    return subprocess.run([WINE, "reg", "query", key], env=wine_environment(), capture_output=True,
                          timeout=60).returncode == 0


def setUpModule():
    global PREFIX
    PREFIX = tempfile.mkdtemp(prefix="fas-wine-e2e-")
    wine("wineboot", "--init", check=False)
    subprocess.run([os.path.join(os.path.dirname(WINE), "wineserver"), "-w"], env=wine_environment(), timeout=120)


def stop_wineserver():
    subprocess.run([os.path.join(os.path.dirname(WINE), "wineserver"), "-k"], env=wine_environment(),
                   capture_output=True, timeout=60)
    subprocess.run([os.path.join(os.path.dirname(WINE), "wineserver"), "-w"], env=wine_environment(),
                   capture_output=True, timeout=60)


def tearDownModule():
    stop_wineserver()
    shutil.rmtree(PREFIX, ignore_errors=True)


def records():
    """The integer records under FormAutoSize as {(key, value name): value}."""
    found, key = {}, None
    for line in wine("reg", "query", "HKCU\\FormAutoSize", "/s").splitlines():
        line = line.strip()
        if line.startswith("HKEY_CURRENT_USER\\FormAutoSize"):
            key = line[len("HKEY_CURRENT_USER\\FormAutoSize\\"):]
        elif "REG_DWORD" in line:
            name, _, data = line.split()
            found[(key, name)] = int(data, 16) - (1 << 32 if int(data, 16) >= 1 << 31 else 0)
    return found


def controls(display):
    """The form's outer size and each control's (class, left, top, width,
    height, window text)."""
    lines = wine(PROBE, "controls", display=display).splitlines()
    _, width, height = lines[0].split()
    windows = []
    for line in lines[1:]:
        kind, left, top, w, h, *text = line.split(" ", 5)
        windows.append((kind, int(left), int(top), int(w), int(h), text[0] if text else ""))
    return (int(width), int(height)), windows


def place(values, control):
    return tuple(values[(control, name)] for name in ("Left", "Top", "Width", "Height"))


def misplaced(display, values):
    """The form's outer size, and the controls (known by their window text)
    that are not where their records scaled to that size put them:
    {name: (found, expected)}."""
    (width, height), windows = controls(display)
    found = {w[5]: w[1:5] for w in windows}
    wrong = {}
    for control in SCALED:
        expected = (scaled(width, values[(control, "Left")], 800), scaled(height, values[(control, "Top")], 600),
                    scaled(width, values[(control, "Width")], 800), scaled(height, values[(control, "Height")], 600))
        fields = FOLLOWING.get(control, 4)
        if found.get(control, ())[:fields] != expected[:fields]:
            wrong[control] = (found.get(control), expected)
    return (width, height), wrong


def outside(display):
    """The form's outer size, and each control that is not inside the client
    area, or the status bar where it is not across the client area's bottom
    edge: {text or class: (place, client size)}."""
    (width, height), windows = controls(display)
    _, client_width, client_height, x, y = wine(PROBE, "client", display=display).split()
    client_width, client_height, x, y = int(client_width), int(client_height), int(x), int(y)
    wrong = {}
    for kind, left, top, w, h, text in windows:
        left, top = left + x, top + y
        bar = kind == "msctls_statusbar32"
        inside = left >= 0 and top >= 0 and left + w <= client_width and top + h <= client_height
        if not inside or (bar and (left, top + h, w) != (0, client_height, client_width)):
            wrong[kind if bar else text] = ((left, top, w, h), (client_width, client_height))
    return (width, height), wrong


@contextlib.contextmanager
def program_on_desktop(manager, show=None, program=None, screen=(1600, 1200), panel=0):
    """A fresh X server of the screen's size, perhaps with openbox and a
    panel of that height along the top, and the program on it with no
    records, started as a launcher asks for it to be shown (`start`'s /max
    or /min) or plainly: yields the connection, the display's name and the
    program (or `start`, which waits for it)."""
    # A running wineserver keeps the screen it first saw: on a screen of
    # another size it starts afresh, and so does the next test.
    other_screen = screen != (1600, 1200)
    if other_screen:
        stop_wineserver()
    server, name = start_xvfb(*screen)
    conn = xdisplay.Display(name)
    home = tempfile.mkdtemp(prefix="fas-wine-home-")
    wm = None
    app = None
    dock = None
    try:
        wm = start_window_manager(conn, name, home) if manager else None
        dock = add_top_panel(name, panel, screen[0]) if panel else None
        wine("reg", "delete", "HKCU\\FormAutoSize", "/f", check=False)
        program = program or PROGRAM
        command = [WINE, "start", "/wait", show, "/unix", program] if show else [WINE, program]
        app = xsession.start_program(command, wine_environment(name))
        yield conn, name, app
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
            if show:
                # Killing `start` leaves the program it started running.
                wine("taskkill", "/f", "/im", "formautosize.exe", check=False)
        if dock:
            dock.close()
        if wm:
            wm.kill()
            wm.wait()
        conn.close()
        server.kill()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)
        if other_screen:
            stop_wineserver()


class WineWindowTest(unittest.TestCase):
    def test_the_installer_installs_a_start_menu_entry_and_the_uninstaller_removes_everything(self):
        if not INSTALLER:
            self.skipTest("no installer was built (makensis is missing)")
        users = os.path.join(PREFIX, "drive_c", "users")
        wine(INSTALLER, "/S")

        def installed(*parts):
            return [os.path.join(users, user, *parts) for user in os.listdir(users)
                    if os.path.exists(os.path.join(users, user, *parts))]
        program = ("AppData", "Local", "Programs", "FormAutoSize", "formautosize.exe")
        entry = ("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "FormAutoSize.lnk")
        wait_for(lambda: installed(*program) and installed(*entry), "the installer installed nothing", 30)
        exe = installed(*program)[0]
        with open(exe, "rb") as image:
            self.assertEqual(image.read(2), b"MZ")
        uninstall_key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FormAutoSize"
        self.assertIn("uninstall.exe", wine("reg", "query", uninstall_key, "/v", "UninstallString"))
        folder = os.path.dirname(exe)
        uninstaller = os.path.join(folder, "uninstall.exe")

        # The program, the installer and the uninstaller carry the icon, at
        # the sizes Windows shows, and the version.
        for path in (exe, INSTALLER, uninstaller):
            lines = wine(PROBE, "resources", path).splitlines()
            self.assertLessEqual({"16", "32", "48", "256"}, set(lines[0].split()[1:]), (path, lines))
            self.assertRegex(lines[1], r"^version \d+\.\d+\.\d+\.0$", path)
            self.assertIn("ProductName: FormAutoSize", lines, path)

        # While the installed program runs, neither replaces or removes
        # anything: silently, each ends with exit code 2. The uninstaller
        # is run in place (_?=), as a script that waits for it runs it.
        with open(exe, "rb") as image:
            before = image.read()
        with program_on_desktop("openbox", program=exe) as (conn, name, app):
            find_window(conn, "Form1", 30)
            setup = subprocess.run([WINE, INSTALLER, "/S"], env=wine_environment(), capture_output=True, timeout=120)
            self.assertEqual(setup.returncode, 2, "the installer ran over a running copy")
            with open(exe, "rb") as image:
                self.assertEqual(image.read(), before)
            in_place = "_?=" + wine("winepath", "-w", folder).strip()
            remove = subprocess.run([WINE, uninstaller, "/S", in_place], env=wine_environment(), capture_output=True,
                                    timeout=120)
            self.assertEqual(remove.returncode, 2, "the uninstaller ran under a running copy")
            self.assertTrue(installed(*program) and installed(*entry) and os.path.exists(uninstaller))
            self.assertTrue(key_exists("HKCU\\FormAutoSize") and key_exists(uninstall_key))
            close_window(conn, find_window(conn, "Form1"))
            self.assertEqual(app.wait(timeout=30), 0)

        # The records a run leaves go with the program.
        wine("reg", "add", "HKCU\\FormAutoSize\\Button1", "/v", "Top", "/t", "REG_DWORD", "/d", "64", "/f")
        wine(uninstaller, "/S")
        wait_for(lambda: not installed(*program) and not installed(*entry) and not os.path.exists(folder),
                 "the uninstaller left the program behind", 30)
        self.assertFalse(key_exists("HKCU\\FormAutoSize"))
        self.assertFalse(key_exists(uninstall_key))

    def test_a_start_maximised_is_laid_out_at_that_size_and_one_minimised_shows_when_restored(self):
        def state(display):
            return wine(PROBE, "state", display=display, check=False).strip()

        with program_on_desktop("openbox") as (conn, name, app):
            window = find_window(conn, "Form1", 30)
            normal = records()
            close_window(conn, window)
            self.assertEqual(app.wait(timeout=30), 0)

        # The records are those of the window's own size; the first pass
        # brings the controls to the maximised size.
        with program_on_desktop("openbox", "/max") as (conn, name, app):
            wait_for(lambda: state(name) == "maximised", "the window did not open maximised", 30)
            self.assertEqual(records(), normal)

            def maximised():
                (width, height), wrong = misplaced(name, normal)
                return width > 800 and height > 600 and not wrong
            wait_for(maximised, "the controls are not at their places for the maximised size: %s"
                     % (misplaced(name, normal),), 20)
            close_window(conn, find_window(conn, "Form1"))
            self.assertEqual(app.wait(timeout=30), 0)

        # Minimised, it waits to be restored, then shows at its own size.
        with program_on_desktop("openbox", "/min") as (conn, name, app):
            wait_for(lambda: state(name) == "minimised", "the window did not open minimised", 30)
            self.assertEqual(records(), normal)
            wine(PROBE, "restore", display=name)
            wait_for(lambda: state(name) == "normal" and misplaced(name, normal) == ((800, 600), {}),
                     "restored, the window is not at its own size and places: %s" % (misplaced(name, normal),), 20)
            close_window(conn, find_window(conn, "Form1"))
            self.assertEqual(app.wait(timeout=30), 0)

    def test_on_a_screen_smaller_than_the_window_the_records_are_the_designed_layout_and_all_of_it_shows(self):
        with program_on_desktop("openbox") as (conn, name, app):
            window = find_window(conn, "Form1", 30)
            designed = records()
            close_window(conn, window)
            self.assertEqual(app.wait(timeout=30), 0)
        # The monitor's work area is 640 by 480, and under openbox a panel
        # takes 40 pixels more of it.
        for manager, panel in ((None, 0), ("openbox", 0), ("openbox", 40)):
            with self.subTest(window_manager=manager or "none", panel=panel), \
                    program_on_desktop(manager, screen=(640, 480), panel=panel) as (conn, name, app):
                window = find_window(conn, "Form1", 30)
                self.assertEqual(records(), designed)

                def shown_whole():
                    (width, height), wrong = outside(name)
                    return width <= 640 and height <= 480 - panel and not wrong
                try:
                    wait_for(shown_whole, "", 20)
                except AssertionError:
                    pass  # what it shows is said below
                (width, height), wrong = outside(name)
                self.assertLessEqual(width, 640)
                self.assertLessEqual(height, 480 - panel)
                self.assertEqual(wrong, {})
                close_window(conn, window)
                self.assertEqual(app.wait(timeout=30), 0)

    def test_the_string_grid_shows_its_scroll_bars_where_its_cells_do_not_fit(self):
        with program_on_desktop(None) as (conn, name, app):
            window = find_window(conn, "Form1", 30)

            def bars():
                return wine(PROBE, "bars", "StringGrid1", display=name).split()
            # Five columns of 64 and five rows of 24 in 320 by 120, less the
            # grid's edge.
            wait_for(lambda: bars() == ["horizontal", "vertical"], "the grid shows %s at 800x600" % bars())
            # On the screen: the horizontal bar's left arrow, black, in the
            # grid's bottom left corner, where the cells have no black.
            left, top, width, height = next(c[1:5] for c in controls(name)[1] if c[5] == "StringGrid1")
            origin = window.translate_coords(conn.screen().root, 0, 0)
            x, y = -origin.x + left + 2, -origin.y + top + height - 2 - 16

            def arrow():
                return any(max(pixel(conn, x + dx, y + dy)) < 80 for dx in range(16) for dy in range(16))
            wait_for(arrow, "no horizontal bar on the screen", 10)
            # Button1, which has the focus, makes the columns 20 wide: they
            # fit across, the rows still do not.
            press(conn, "space")
            wait_for(lambda: bars() == ["vertical"], "after Button1 the grid shows %s" % bars())
            wait_for(lambda: not arrow(), "the horizontal bar stays on the screen", 10)
            close_window(conn, window)
            self.assertEqual(app.wait(timeout=30), 0)

    def test_tab_order_and_what_assistive_technology_is_told_of_the_painted_controls(self):
        # An option button that is not checked is no tab stop on this
        # platform, so RadioButton1 is passed over; the panel takes no focus.
        order = ["Button1", "Memo1", "Edit1", "DBGrid1", "StringGrid1"]
        with program_on_desktop("openbox") as (conn, name, app):
            window = find_window(conn, "Form1", 30)

            def focused():
                return wine(PROBE, "focus", display=name).strip().partition(" ")[2]
            wait_for(lambda: focused() == "Button1", "Button1 does not have the focus at the start", 20)
            for keys, step in ((("Tab",), 1), (("Shift_L", "Tab"), -1)):
                # Once round and one further, from wherever the focus is.
                seen = [focused()]
                start = order.index(seen[0])
                expected = [order[(start + step * i) % len(order)] for i in range(1, len(order) + 2)]
                for _ in expected:
                    press(conn, *keys)
                    # Each press moves the focus, or the test times out on it.
                    try:
                        wait_for(lambda: focused() != seen[-1], "", 5)
                    except AssertionError:
                        pass
                    seen.append(focused())
                self.assertEqual(seen[1:], expected, "+".join(keys))
            # No tab was typed into the memo on the way.
            self.assertIn("Memo1", [c[5] for c in controls(name)[1]])

            # The controls the toolkit paints have the roles of what they
            # show (ROLE_SYSTEM_GRAPHIC, _STATICTEXT, _TABLE), not that of a
            # bare client area, and their names.
            described = {}
            for line in wine(PROBE, "accessible", display=name).splitlines():
                if line and not line.startswith(" ") and line != "none":
                    role, _, label = line.partition(" ")
                    described[label] = int(role)
            self.assertEqual({n: described.get(n) for n in ("Shape1", "Panel1", "DBGrid1", "StringGrid1")},
                             {"Shape1": 40, "Panel1": 41, "DBGrid1": 24, "StringGrid1": 24}, described)
            close_window(conn, window)
            self.assertEqual(app.wait(timeout=30), 0)

    def test_at_168_ppi_the_status_bar_is_recorded_and_shown_in_sight_inside_the_scroll_bars(self):
        # At 168 ppi the window font's "0" is 39 high: the controls are fitted
        # by 39/24, and the data grid reaches to 1276 by 873 of a client area
        # of 790 by 557, so both scroll bars (30 wide there) show. The bar, 29
        # high, lies on the bottom edge of the 760 by 527 they leave.
        desktop = "HKCU\\Control Panel\\Desktop"
        wine("reg", "add", desktop, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "168", "/f")
        try:
            with program_on_desktop("openbox") as (conn, name, app):
                find_window(conn, "Form1", 30)
                values = records()
                self.assertEqual(place(values, "StatusBar1"), (0, 498, 760, 29))
                left, top, width, height = place(values, "DBGrid1")
                self.assertEqual((left + width, top + height), (1276, 873))
                shown = [w[1:5] for w in controls(name)[1] if w[0] == "msctls_statusbar32"]
                self.assertEqual(shown, [(0, 498, 760, 29)])
        finally:
            wine("reg", "delete", desktop, "/v", "LogPixels", "/f", check=False)

    def test_under_openbox_the_error_box_shows_whichever_way_the_size_changes(self):
        def from_window_manager(conn, name, window):
            # A drag of the frame's bottom right corner.
            extents = window.get_full_property(conn.intern_atom("_NET_FRAME_EXTENTS"), 0).value
            origin = window.translate_coords(conn.screen().root, 0, 0)
            geometry = window.get_geometry()
            x, y = -origin.x + geometry.width + extents[1] - 1, -origin.y + geometry.height + extents[3] - 2
            for command in (["mousemove", x, y], ["mousedown", 1], ["mousemove", x - 50, y - 40],
                            ["mousemove", x - 100, y - 80], ["mouseup", 1]):
                subprocess.run(["xdotool", *map(str, command)], env=dict(os.environ, DISPLAY=name), timeout=30)
                time.sleep(0.2)

        def from_another_program(conn, name, window):
            window.configure(width=700, height=500)
            conn.sync()

        def from_a_maximise(conn, name, window):
            atom = conn.intern_atom
            message = xevent.ClientMessage(window=window, client_type=atom("_NET_WM_STATE"), data=(32, [
                1, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0]))
            conn.screen().root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            conn.sync()

        for change in (from_window_manager, from_another_program, from_a_maximise):
            with self.subTest(change.__name__), program_on_desktop("openbox") as (conn, name, app):
                window = find_window(conn, "Form1", 30)
                wine("reg", "add", "HKCU\\FormAutoSize\\Button1", "/v", "Width", "/t", "REG_SZ", "/d", "x", "/f")
                change(conn, name, window)
                wait_for(lambda: find_windows(conn, BOX), "no error box appeared", 20)
                self.assertEqual(wine(PROBE, "box", display=name).strip(), "Invalid data type for 'Width'")
                # The box has the keyboard, on its button.
                wait_for(lambda: wine(PROBE, "focus", display=name).strip() == "Button OK",
                         "the error box does not have the keyboard", 20)
                press(conn, "Return")
                wait_for(lambda: not find_windows(conn, BOX), "Return did not close the error box", 20)
                self.assertIsNone(app.poll(), "the program ended with the box")

    def test_records_scales_reports_a_damaged_record_and_closes_on_each_desktop(self):
        for manager in (None, "openbox"):
            with self.subTest(window_manager=manager or "none"):
                self.run_on_desktop(manager)

    def run_on_desktop(self, manager):
        with program_on_desktop(manager) as (conn, name, app):
            window = find_window(conn, "Form1", 30)
            (outer_width, outer_height), windows = controls(name)
            self.assertEqual((outer_width, outer_height), (800, 600))
            if not manager:
                time.sleep(0.5)  # the controls' paint messages
                xsession.screenshot(conn, window, "windows-800x600")
            values = records()
            # Capture records the places the controls were created at, so each
            # record is one control window's rectangle.
            rectangles = [w[1:5] for w in windows]
            for control in SCALED:
                self.assertIn(place(values, control), rectangles, control)

            for width, height in ((1000, 750), (600, 450)):
                window.configure(width=width, height=height)
                conn.sync()

                def moved():
                    size, wrong = misplaced(name, values)
                    return size != (800, 600) and not wrong
                wait_for(moved, "the controls are not at their scaled places after %dx%d" % (width, height), 20)

                # And the screen shows the shape there: white inside, its
                # black pen on its left edge, the form's face beside it.
                left, top, w, h = next(c[1:5] for c in controls(name)[1] if c[5] == "Shape1")
                origin = window.translate_coords(conn.screen().root, 0, 0)
                x, y = -origin.x + left, -origin.y + top

                def drawn():
                    return (pixel(conn, x + w // 2, y + h // 2) == (255, 255, 255) and
                            pixel(conn, x, y + h // 2) == (0, 0, 0) and
                            pixel(conn, x - 2, y + h // 2) not in ((0, 0, 0), (255, 255, 255)))
                wait_for(drawn, "the shape is not drawn at its place after %dx%d" % (width, height), 20)

            # A record of the wrong type, written while the program runs: the
            # next size change reports it, Return closes the box, and the
            # program goes on.
            wine("reg", "add", "HKCU\\FormAutoSize\\Button1", "/v", "FontHeight", "/t", "REG_SZ", "/d", "x", "/f")
            window.configure(width=700, height=500)
            conn.sync()
            wait_for(lambda: find_windows(conn, BOX), "no error box appeared", 20)
            self.assertEqual(wine(PROBE, "box", display=name).strip(), "Invalid data type for 'FontHeight'")
            box = find_windows(conn, BOX)[0]
            origin = box.translate_coords(conn.screen().root, 0, 0)
            geometry = box.get_geometry()
            # Without a window manager the focus follows the pointer.
            xtest.fake_input(conn, X.MotionNotify, x=-origin.x + geometry.width // 2,
                             y=-origin.y + geometry.height // 2)
            conn.sync()

            # A box that is not yet active when the key comes misses it, as
            # a user's first press would be missed; the user presses again.
            def press_return():
                if find_windows(conn, BOX):
                    press(conn, "Return")
                    time.sleep(0.5)
                return not find_windows(conn, BOX)
            wait_for(press_return, "Return did not close the error box", 20)
            self.assertIsNone(app.poll(), "the program ended with the box")

            close_window(conn, window)
            # Without a window manager Wine waits 2 s for an unmap that never comes.
            self.assertEqual(app.wait(timeout=30), 0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    PROBE = os.path.abspath(sys.argv.pop(1))
    # The installer's path, or an empty argument where none was built; what
    # follows names tests to run, as unittest takes them.
    if len(sys.argv) > 1 and (not sys.argv[1] or sys.argv[1].lower().endswith(".exe")):
        INSTALLER = sys.argv.pop(1) or None
    xsession.main()
