"""What the end-to-end tests share: a private virtual X server, the program's
environment, finding windows and reading pixels through the X server, the
records in the hive, and closing a window the way a window manager does."""

import contextlib
import os
import select
import sqlite3
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from Xlib import X, XK, Xatom, display as xdisplay, protocol
from Xlib.ext import xtest


def start_xvfb(width=2000, height=1400):
    """Starts Xvfb with a screen of the given size on a free display; returns
    the process and the display name."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.time() + 20
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.time()))
        if not ready:
            server.kill()
            raise RuntimeError("Xvfb did not start")
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb ended at start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


# The programs started since the running test began, with their standard
# error, so that a failure can say what the program said.
_started = []


def start_program(command, env):
    """Starts a program with its standard error kept for the failure report."""
    log = tempfile.TemporaryFile()
    app = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=log)
    _started.append((command, app, log))
    return app


def program_output(limit=4000):
    parts = []
    for command, app, log in _started:
        log.flush()
        log.seek(0, os.SEEK_END)
        size = log.tell()
        log.seek(max(0, size - limit))
        text = log.read().decode("utf-8", "replace").strip()
        if text:
            parts.append("--- standard error of %s (pid %d, %s) ---\n%s" % (
                " ".join(os.path.basename(c) for c in command), app.pid,
                "running" if app.poll() is None else "exit code %d" % app.returncode, text))
    return "\n".join(parts)


class _ResultWithProgramOutput(unittest.TextTestResult):
    """Failures and errors carry the standard error of the programs the
    test started."""

    def startTest(self, test):
        for _, _, log in _started:
            log.close()
        _started.clear()
        super().startTest(test)

    def _with_output(self, err):
        kind, value, trace = err
        output = program_output()
        if not output:
            return err
        try:
            return kind, kind("%s\n%s" % (value, output)), trace
        except Exception:
            return err

    def addFailure(self, test, err):
        super().addFailure(test, self._with_output(err))

    def addError(self, test, err):
        super().addError(test, self._with_output(err))

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err if err is None else self._with_output(err))


def main():
    unittest.main(testRunner=unittest.TextTestRunner(resultclass=_ResultWithProgramOutput, verbosity=2))


@contextlib.contextmanager
def running(command, env):
    """The program running for a block, killed at its end if still alive."""
    app = start_program(command, env)
    try:
        yield app
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()


def program_environment(home, display=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(HOME=home, XDG_STATE_HOME=os.path.join(home, "state"),
               XDG_RUNTIME_DIR=os.path.join(home, "run"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    if display:
        env["DISPLAY"] = display
    return env


def all_windows(conn):
    """Every window on the screen: under a window manager a program's window
    is inside the manager's frame, not a child of the root."""
    stack = list(conn.screen().root.query_tree().children)
    while stack:
        window = stack.pop()
        yield window
        try:
            stack.extend(window.query_tree().children)
        except Exception:
            pass


def find_window(conn, title, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = find_windows(conn, title)
        if found:
            return found[0]
        time.sleep(0.05)
    raise AssertionError("no window titled %r appeared" % title)


def window_manager_holds_the_root(conn):
    """True when some client holds the root's substructure redirection, as
    every window manager does, freedesktop hints or not."""
    masks = conn.screen().root.get_attributes().all_event_masks
    return bool(masks & X.SubstructureRedirectMask)


def start_window_manager(conn, display, home, command=("openbox", "--sm-disable")):
    """Starts a window manager on the display with its own home; returns
    once it manages the screen, and, where it speaks the freedesktop hints,
    names its check window on the root."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "HOME", "XDG_CONFIG_HOME")}
    env.update(DISPLAY=display, HOME=home)
    manager = subprocess.Popen(list(command), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check = conn.intern_atom("_NET_SUPPORTING_WM_CHECK")
    root = conn.screen().root
    hinted = command[0] != "twm"
    try:
        wait_for(lambda: manager.poll() is None and window_manager_holds_the_root(conn) and
                 (not hinted or root.get_full_property(check, X.AnyPropertyType)),
                 "%s did not start" % command[0], 20)
    except AssertionError:
        manager.kill()
        raise
    return manager


def add_top_panel(display, height, width):
    """A panel along the top edge of the screen, as a desktop's task bar is:
    a dock window that keeps `height` pixels for itself. Returns once the
    window manager has taken it out of the work area; keep the returned
    connection open for as long as the panel is wanted."""
    conn = xdisplay.Display(display)
    root = conn.screen().root
    panel = root.create_window(0, 0, width, height, 0, conn.screen().root_depth)
    # Both are read when the window is mapped.
    panel.change_property(conn.intern_atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                          [conn.intern_atom("_NET_WM_WINDOW_TYPE_DOCK")])
    panel.change_property(conn.intern_atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                          [0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0])
    workarea = conn.intern_atom("_NET_WORKAREA")

    def kept():
        area = root.get_full_property(workarea, X.AnyPropertyType)
        return area is not None and area.value[1] == height

    # Openbox, just started, now and then takes no notice of a dock mapped
    # at once; mapped again, it does.
    for attempt in range(4):
        panel.map()
        conn.sync()
        try:
            wait_for(kept, "the window manager kept no room for the panel", 3)
            return conn
        except AssertionError:
            if attempt == 3:
                raise
            panel.unmap()
            conn.sync()
            time.sleep(0.2)


def frame_window(conn, window):
    """The outermost window that holds a window: the window manager's frame,
    or the window itself."""
    root = conn.screen().root
    while True:
        parent = window.query_tree().parent
        if parent == root or parent == X.NONE:
            return window
        window = parent


def frame_extents(conn, window):
    """The frame the window manager put around a window (left, right, top,
    bottom): what it says, or, where it says nothing, what its frame window
    shows."""
    prop = window.get_full_property(conn.intern_atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
    if prop:
        return tuple(prop.value)
    frame = frame_window(conn, window)
    if frame == window:
        return (0, 0, 0, 0)
    outer, inner = frame.get_geometry(), window.get_geometry()
    place = window.translate_coords(conn.screen().root, 0, 0)
    left, top = -place.x - outer.x, -place.y - outer.y
    return (left, outer.width + 2 * outer.border_width - inner.width - left,
            top, outer.height + 2 * outer.border_width - inner.height - top)


def outer_size(conn, window):
    left, right, top, bottom = frame_extents(conn, window)
    geometry = window.get_geometry()
    return geometry.width + left + right, geometry.height + top + bottom


def outer_place(conn, window):
    left, _, top, _ = frame_extents(conn, window)
    place = window.translate_coords(conn.screen().root, 0, 0)
    return -place.x - left, -place.y - top


def atoms(conn, window, name):
    prop = window.get_full_property(conn.intern_atom(name), X.AnyPropertyType)
    return [conn.get_atom_name(a) for a in prop.value] if prop else []


def client_picture(conn, window):
    """The window's pixels, read where it is on the screen."""
    geometry = window.get_geometry()
    origin = window.translate_coords(conn.screen().root, 0, 0)
    return region(conn, -origin.x, -origin.y, geometry.width, geometry.height)


def ask_window_manager(conn, window, message, data):
    """A client message to the root, as pagers and task bars send them."""
    event = protocol.event.ClientMessage(window=window, client_type=conn.intern_atom(message),
                                         data=(32, (list(data) + [0] * 5)[:5]))
    conn.screen().root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    conn.flush()


def pixel(conn, x, y):
    image = conn.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF)
    blue, green, red = image.data[0], image.data[1], image.data[2]
    return red, green, blue


def region(conn, x, y, width, height):
    image = conn.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    return [(data[i + 2], data[i + 1], data[i]) for i in range(0, len(data), 4)]


def save_png(conn, x, y, width, height, path):
    """Writes what the screen shows in a rectangle as an RGB PNG."""
    pixels = region(conn, x, y, width, height)
    rows = b"".join(b"\x00" + bytes(c for p in pixels[r * width:(r + 1) * width] for c in p)
                    for r in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


def screenshot(conn, window, name):
    """Saves the window as FAS_SCREENSHOTS/name.png when that folder is given."""
    folder = os.environ.get("FAS_SCREENSHOTS")
    if not folder:
        return
    geometry = window.get_geometry()
    origin = window.translate_coords(conn.screen().root, 0, 0)
    save_png(conn, -origin.x, -origin.y, geometry.width, geometry.height, os.path.join(folder, name + ".png"))


def records(hive):
    db = sqlite3.connect("file:%s?mode=ro" % hive, uri=True)
    rows = db.execute(
        "SELECT k.name, v.name, v.data FROM vals v JOIN keys k ON k.id = v.key").fetchall()
    names = [r[0] for r in db.execute(
        "SELECT k.name FROM keys k JOIN keys p ON p.id = k.parent WHERE p.name = 'FormAutoSize'")]
    db.close()
    values = {}
    for key, name, data in rows:
        values[(key, name)] = int.from_bytes(data, "little", signed=True)
    return names, values


def press(conn, *keys):
    """Presses the keys together, as XTEST does for a user's keyboard."""
    codes = [conn.keysym_to_keycode(XK.string_to_keysym(k)) for k in keys]
    for code in codes:
        xtest.fake_input(conn, X.KeyPress, code)
    for code in reversed(codes):
        xtest.fake_input(conn, X.KeyRelease, code)
    conn.sync()


def close_window(conn, window):
    protocols = conn.intern_atom("WM_PROTOCOLS")
    delete = conn.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    conn.flush()


def find_windows(conn, title):
    found = []
    for child in all_windows(conn):
        try:
            if child.get_wm_name() == title and child.get_attributes().map_state == X.IsViewable:
                found.append(child)
        except Exception:
            pass
    return found


def wait_for(condition, what, timeout=10):
    deadline = time.time() + timeout
    while not condition():
        if time.time() > deadline:
            raise AssertionError(what)
        time.sleep(0.05)


def settled(read, what="the window never stopped changing"):
    """What `read` gives once two readings a little apart agree."""
    previous = None
    deadline = time.time() + 10
    while time.time() < deadline:
        current = read()
        if current == previous:
            return current
        previous = current
        time.sleep(0.25)
    raise AssertionError(what)


def scaled(current, value, reference):
    """current * value / reference, truncated toward zero."""
    product = current * value
    return abs(product) // reference * (1 if product >= 0 else -1)


def tree(hive):
    """Everything under FormAutoSize as {(key path, value name): (type, data)};
    empty when there is no hive or no tree yet."""
    if not os.path.exists(hive):
        return {}
    db = sqlite3.connect("file:%s?mode=ro" % hive, uri=True, timeout=10)
    try:
        keys = {row[0]: (row[1], row[2]) for row in db.execute("SELECT id, parent, name FROM keys")}
        values = db.execute("SELECT key, name, type, data FROM vals").fetchall()
    finally:
        db.close()

    def path(key):
        parts = []
        while key in keys and keys[key][0] != 0:
            parts.append(keys[key][1])
            key = keys[key][0]
        return "\\".join(reversed(parts))

    found = {}
    for key, name, kind, data in values:
        where = path(key)
        if where == "FormAutoSize" or where.startswith("FormAutoSize\\"):
            found[(where, name)] = (kind, bytes(data))
    return found


def integrity(hive):
    db = sqlite3.connect("file:%s?mode=rw" % hive, uri=True, timeout=10)
    try:
        return db.execute("PRAGMA integrity_check").fetchone()[0]
    finally:
        db.close()


def window_pid(conn, window):
    atom = conn.intern_atom("_NET_WM_PID")
    prop = window.get_full_property(atom, X.AnyPropertyType)
    return prop.value[0] if prop else None


def windows_of(conn, title, pid):
    return [w for w in find_windows(conn, title) if window_pid(conn, w) == pid]
