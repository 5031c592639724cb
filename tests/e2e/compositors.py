"""Compositors that draw the frame themselves, for the end-to-end tests:
sway, headless, and KWin, nested on a private Xvfb. Neither tells a Wayland
client anything of its frame, so the tests read the frame from the
compositor: sway's tree over its IPC socket, KWin's windows through its
scripting interface on D-Bus.

Both run as the user the test runs as, except that sway refuses root: when
the test runs as root, sway and the program under it run as nobody.

    with Sway() as sway:                   # or Sway(scale=1.5, xwayland=True)
        app = sway.start_program([sway.program(path)], sway.program_environment(home))
        node = sway.window()               # the program's node in sway's tree
        sway.outer(node), sway.client(node)
        sway.resize(400, 300)              # the outer size, title included
        sway.screenshot()                  # Picture of the output

    with KWin(xwayland=True) as kwin:
        app = kwin.start_program([path], kwin.program_environment(home, "xcb"))
        window = kwin.window(app.pid)      # frame, buffer and client rectangles
        kwin.set_frame(app.pid, x, y, w, h)
        kwin.screenshot()

Rectangles are (x, y, width, height) in the compositor's logical pixels."""

import json
import os
import shutil
import subprocess
import tempfile
import time

import xsession
from xsession import start_xvfb, wait_for

APP_ID = "org.formautosize.FormAutoSize"
NOBODY = 65534


class Picture:
    """Pixels of an output as rows of RGB bytes."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def crop(self, rect):
        x, y, width, height = rect
        return [row[3 * x:3 * (x + width)] for row in self.rows[y:y + height]]


def _stop(process, timeout=10):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def _log_tail(path, limit=3000):
    try:
        with open(path, "rb") as f:
            f.seek(0, os.SEEK_END)
            f.seek(max(0, f.tell() - limit))
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""


def reachable_copy(program, folder, environ=None):
    """The program, and the sanitizer files its options name, copied into
    `folder` (which another user can enter): a clone in a home of mode 0700
    is out of that user's reach. Returns the copy's path and the options'
    environment for it; the options are read from `environ`, or this
    process's environment."""
    copy = shutil.copy2(program, os.path.join(folder, os.path.basename(program)))
    os.chmod(copy, 0o755)
    env = {}
    environ = os.environ if environ is None else environ
    for name in ("LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name not in environ:
            continue
        options = []
        for option in environ[name].split(":"):
            key, eq, value = option.partition("=")
            if key == "suppressions" and value:
                value = shutil.copy(value, os.path.join(folder, name + "-" + os.path.basename(value)))
                os.chmod(value, 0o644)
            options.append(key + "=" + value if eq else option)
        env[name] = ":".join(options)
    return copy, env


def x_connection(name, abstract=False):
    """A python-xlib connection with event classes of its own: python-xlib
    keeps them in one table for every connection, and two servers that
    number their extensions' events differently (Xvfb and Xwayland) break
    it. With `abstract`, through the server's abstract socket only, as
    libxcb tries first: python-xlib takes a socket file of that number
    wherever one is, even a dead server's left behind."""
    from Xlib import display as xdisplay
    from Xlib.protocol import display as protocol_display, event
    from Xlib.support import unix_connect
    unix_socket = unix_connect._get_unix_socket
    if abstract:
        unix_connect._get_unix_socket = lambda address: unix_socket("\0" + address.lstrip("\0"))
    protocol_display.Display.event_classes = event.event_class.copy()
    try:
        conn = xdisplay.Display(name)
        conn.display.event_classes = protocol_display.Display.event_classes
    finally:
        protocol_display.Display.event_classes = event.event_class.copy()
        unix_connect._get_unix_socket = unix_socket
    return conn


class _Session:
    """A temporary folder with the compositor's runtime folder, its log and
    the homes of the programs run under it; owned by `uid` where that is not
    the test's own user."""

    def __init__(self, prefix, uid=None):
        # Root's own temporary folder may be private to root.
        self.folder = tempfile.mkdtemp(prefix=prefix, dir="/tmp" if os.geteuid() == 0 else None)
        os.chmod(self.folder, 0o755)
        self.uid = uid
        self.runtime = self.make("run", 0o700)

    def make(self, name, mode=0o700):
        path = os.path.join(self.folder, name)
        os.makedirs(path, mode=mode, exist_ok=True)
        os.chmod(path, mode)
        if self.uid is not None:
            os.chown(path, self.uid, self.uid)
        return path

    def home(self, name):
        """A home for a program, with its state folder."""
        home = self.make(name, 0o755)
        self.make(os.path.join(name, "state"))
        return home

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def _base_environment():
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS",
                        "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XAUTHORITY")}
    return env


def full_leak_stacks(env):
    """In a sanitizer build, stacks walked the slow way: Qt's Wayland plugin
    keeps its globals' proxies to the end of the process, and the fast walk
    stops in libwayland-client, which keeps no frame pointers, before the Qt
    frames the suppressions name."""
    if "LSAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "fast_unwind_on_malloc=0"]))
    return env


def _start_session_bus(env, log, prefix=()):
    """A session bus of the compositor's own; returns it and its address."""
    read_end, write_end = os.pipe()
    bus = subprocess.Popen(list(prefix) + ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                           "--print-address=%d" % write_end],
                           pass_fds=(write_end,), env=env, stdout=log, stderr=log)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        address = pipe.readline().decode().strip()
    if not address:
        bus.kill()
        bus.wait()
        raise RuntimeError("the session bus did not start")
    return bus, address


class _ClosedOnExit:
    """A fixture that a with-block closes."""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Sway(_ClosedOnExit):
    """sway on its headless backend, its one output `width` by `height` at
    `scale`, the program's windows floating (sway tiles a window unless told
    otherwise). When the test runs as root, sway, its session bus and every
    program started through it run as nobody."""

    def __init__(self, width=1800, height=1100, scale=None, xwayland=False):
        started = time.monotonic()
        self.width, self.height, self.scale = width, height, scale
        self.as_nobody = os.geteuid() == 0
        self._copies, self._sanitizers = {}, {}
        self.session = _Session("fas-sway-", NOBODY if self.as_nobody else None)
        self.prefix = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"] \
            if self.as_nobody else []
        self.home = self.session.home("sway")
        config = os.path.join(self.session.folder, "config")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 mode %dx%d\n" % (width, height))
            if scale:
                f.write("output HEADLESS-1 scale %s\n" % scale)
            f.write('for_window [app_id="%s"] floating enable\n' % APP_ID)
            f.write('for_window [class="%s"] floating enable\n' % APP_ID)
            f.write("xwayland %s\n" % ("enable" if xwayland else "disable"))
        os.chmod(config, 0o644)
        self.log_path = os.path.join(self.session.folder, "sway.log")
        self.log = open(self.log_path, "wb")
        env = _base_environment()
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.session.runtime, WLR_BACKENDS="headless",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        self.bus, self.bus_address = _start_session_bus(env, self.log, self.prefix)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        self.compositor = subprocess.Popen(self.prefix + ["sway", "-c", config], env=env,
                                           stdout=self.log, stderr=subprocess.STDOUT)
        self.socket = self.wayland_display = None
        self.x11_display = None
        try:
            wait_for(self._ready, "sway did not start", 20)
        except AssertionError as error:
            tail = _log_tail(self.log_path)
            self.close()
            raise AssertionError("%s\n%s" % (error, tail))
        except Exception:
            self.close()
            raise
        self.start_seconds = time.monotonic() - started

    def _ready(self):
        if self.compositor.poll() is not None:
            raise AssertionError("sway ended at start (exit code %d)" % self.compositor.returncode)
        names = os.listdir(self.session.runtime)
        # setpriv execs sway: the process is sway's own.
        ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".%d.sock" % self.compositor.pid)]
        wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        if not ipc or not wayland:
            return False
        self.socket = os.path.join(self.session.runtime, ipc[0])
        self.wayland_display = wayland[0]
        try:
            self.swaymsg("-t", "get_version")
        except subprocess.CalledProcessError:
            return False
        return True

    def run(self, command, **kwargs):
        """A command run as sway's user in sway's session."""
        env = dict(self.client_environment(), **kwargs.pop("env", {}))
        return subprocess.run(self.prefix + list(command), env=env, check=True, **kwargs)

    def client_environment(self):
        env = _base_environment()
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.session.runtime, WAYLAND_DISPLAY=self.wayland_display,
                   SWAYSOCK=self.socket, DBUS_SESSION_BUS_ADDRESS=self.bus_address)
        return env

    def swaymsg(self, *args):
        out = self.run(["swaymsg", "-r", "-s", self.socket] + list(args), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE).stdout
        return json.loads(out) if out.strip() else None

    def command(self, text):
        """A sway command; raises when sway refuses it."""
        replies = self.swaymsg(text)
        failed = [r for r in replies if not r.get("success")]
        if failed:
            raise AssertionError("sway refused %r: %s" % (text, failed))

    def tree(self):
        return self.swaymsg("-t", "get_tree")

    def windows(self):
        """Every window's node in the tree."""
        found = []
        stack = [self.tree()]
        while stack:
            node = stack.pop()
            if node.get("pid"):
                found.append(node)
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return found

    def window(self, app_id=APP_ID, pid=None, timeout=20):
        """The node of the program's window (by its Wayland app id, or, on
        Xwayland, its window class), once sway has mapped it: rect (the
        container below the title), window_rect (the client inside rect),
        deco_rect (the title), border, current_border_width."""
        found = []

        def mapped():
            found[:] = [n for n in self.windows()
                        if (n.get("app_id") == app_id or (n.get("window_properties") or {}).get("class") == app_id)
                        and (pid is None or n.get("pid") == pid) and n["window_rect"]["width"] > 0]
            return found

        wait_for(mapped, "sway shows no window of %s" % app_id, timeout)
        return found[0]

    @staticmethod
    def outer(node):
        """What the window covers on the screen, sway's title and borders
        included. A floating container's title lies above its rect."""
        rect, deco = node["rect"], node["deco_rect"]
        return rect["x"], rect["y"] - deco["height"], rect["width"], rect["height"] + deco["height"]

    @staticmethod
    def client(node):
        """The program's own surface on the screen."""
        rect, window = node["rect"], node["window_rect"]
        return rect["x"] + window["x"], rect["y"] + window["y"], window["width"], window["height"]

    def resize(self, width, height, outer=True, node=None):
        """Resizes the program's window. `resize set` sets a floating
        container's whole size, title and borders included (its centre
        stays): that is the outer size; a client size is turned into one."""
        node = node or self.window()
        if not outer:
            _, _, outer_width, outer_height = self.outer(node)
            _, _, client_width, client_height = self.client(node)
            width += outer_width - client_width
            height += outer_height - client_height
        self.command("[con_id=%d] resize set %d %d" % (node["id"], width, height))

    def move(self, x, y, node=None):
        node = node or self.window()
        self.command("[con_id=%d] move position %d %d" % (node["id"], x, y))

    def close_window(self, node=None):
        """What sway's kill binding does: asks the window to close."""
        node = node or self.window()
        self.command("[con_id=%d] kill" % node["id"])

    def screenshot(self):
        """The output as grim takes it, in the output's own pixels (scaled
        by `scale`)."""
        data = self.run(["grim", "-t", "ppm", "-"], stdout=subprocess.PIPE).stdout
        # P6, width, height, maximum value, each followed by one blank.
        fields, offset = [], 0
        while len(fields) < 4:
            while data[offset:offset + 1].isspace():
                offset += 1
            end = offset
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[offset:end])
            offset = end
        offset += 1
        width, height = int(fields[1]), int(fields[2])
        stride = 3 * width
        return Picture(width, height, [data[offset + y * stride:offset + (y + 1) * stride] for y in range(height)])

    def keys(self, *args):
        """wtype's arguments typed into the focused window; slowly, or sway
        drops keys."""
        self.run(["wtype", "-s", "200"] + list(args))

    def xwayland_display(self):
        """The display of sway's Xwayland, which sway gives only to what it
        starts itself."""
        if self.x11_display is None:
            out = os.path.join(self.home, "display")
            self.command("exec sh -c 'echo \"$DISPLAY\" > %s'" % out)

            def written():
                try:
                    with open(out) as f:
                        return f.read()
                except OSError:
                    return ""

            wait_for(lambda: written().endswith("\n"), "sway named no Xwayland display", 10)
            self.x11_display = written().strip()
            if not self.x11_display:
                raise AssertionError("sway runs no Xwayland")
        return self.x11_display

    def program(self, path):
        """The program where sway's user can run it, with the environment
        its sanitizer options need there."""
        if not self.as_nobody:
            return path
        if path not in self._copies:
            self._copies[path], self._sanitizers = reachable_copy(path, self.session.make("bin%d" % len(self._copies), 0o755))
        return self._copies[path]

    def program_environment(self, name, platform="wayland"):
        """The program's environment under sway: a home of its own (with its
        store in it), sway's display, IPC socket and session bus, and Qt's
        Wayland plugin or, with platform "xcb", sway's Xwayland."""
        home = self.session.home(name)
        env = self.client_environment()
        env.update(self._sanitizers)
        env.update(HOME=home, XDG_STATE_HOME=os.path.join(home, "state"), QT_QPA_PLATFORM=platform)
        if platform == "xcb":
            env["DISPLAY"] = self.xwayland_display()
            env.pop("WAYLAND_DISPLAY")
        return full_leak_stacks(env)

    def start_program(self, command, env):
        """The program started as sway's user, its standard error kept for
        the failure report."""
        return xsession.start_program(self.prefix + list(command), env)

    def close(self):
        _stop(getattr(self, "compositor", None))
        _stop(getattr(self, "bus", None))
        if getattr(self, "log", None):
            self.log.close()
        self.session.remove()


class _Reports:
    """A D-Bus object KWin's scripts call back with what they found: a
    script's print() goes only to KWin's log, callDBus() reaches the test."""

    NAME = "org.formautosize.EndToEnd"
    INTERFACE = "org.formautosize.EndToEnd"

    def __init__(self, address):
        import dbus
        import dbus.service
        from dbus.mainloop.glib import DBusGMainLoop
        from gi.repository import GLib

        self.dbus = dbus
        self.context = GLib.MainContext.default()
        self.bus = dbus.bus.BusConnection(address, mainloop=DBusGMainLoop())
        self.received = {}
        received = self.received

        class Receiver(dbus.service.Object):
            @dbus.service.method(self.INTERFACE, in_signature="ss", out_signature="")
            def report(self, token, text):
                received[str(token)] = str(text)

        self.name = dbus.service.BusName(self.NAME, self.bus)
        self.receiver = Receiver(self.bus, "/")

    def call(self, service, path, interface, method, signature="", args=()):
        return self.bus.call_blocking(service, path, interface, method, signature, args, timeout=30)

    def wait(self, token, timeout):
        deadline = time.monotonic() + timeout
        while token not in self.received:
            if time.monotonic() > deadline:
                return None
            if not self.context.iteration(False):
                time.sleep(0.01)
        return self.received.pop(token)

    def close(self):
        self.receiver.remove_from_connection()
        # The name is released when it is dropped, which needs the bus.
        self.name = None
        self.bus.close()


class KWin(_ClosedOnExit):
    """KWin's Wayland session nested on a private Xvfb, with a session bus of
    its own, optionally with its Xwayland. Its Xwayland takes the first free
    display: it runs in a private mount namespace (for an ordinary user,
    with a user namespace of its own too) with its own /tmp/.X11-unix, so
    that its socket files never meet another X server's; the lock files in
    /tmp stay shared, so the numbers are taken in turn."""

    def __init__(self, width=1920, height=1200, xwayland=False, socket="fas-kwin"):
        started = time.monotonic()
        self.width, self.height, self.socket = width, height, socket
        self.session = _Session("fas-kwin-")
        self.home = self.session.home("kwin")
        self.log_path = os.path.join(self.session.folder, "kwin.log")
        self.log = open(self.log_path, "wb")
        self.server = self.screen = self.compositor = self.bus = self.reports = self.x11 = None
        self.x11_display = None
        self.scripts = 0
        try:
            self.server, self.display = start_xvfb(width, height)
            self.screen = x_connection(self.display)
            env = _base_environment()
            env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                       XDG_RUNTIME_DIR=self.session.runtime, DISPLAY=self.display)
            self.bus, self.bus_address = _start_session_bus(env, self.log)
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
            command = [self._binary(), "--x11-display", self.display, "--width", str(width),
                       "--height", str(height), "--socket", socket]
            if xwayland:
                command = self._private_x11_sockets(command + ["--xwayland"])
            self.compositor = subprocess.Popen(command, env=env, stdout=self.log, stderr=subprocess.STDOUT)
            self.reports = _Reports(self.bus_address)
            wait_for(self._ready, "KWin did not start", 60)
            if xwayland:
                self._x11_error = " (no Xwayland process)"
                wait_for(self._xwayland_ready, "KWin's Xwayland did not start", 30)
        except Exception as error:
            tail = _log_tail(self.log_path)
            self.close()
            if isinstance(error, AssertionError):
                raise AssertionError("%s%s\n%s" % (error, getattr(self, "_x11_error", ""), tail))
            raise
        self.start_seconds = time.monotonic() - started

    def _binary(self):
        """kwin_wayland, or a copy of it: Debian's carries the file
        capability cap_sys_resource, and where the bounding set lacks it
        (containers) exec fails; a copy carries none."""
        path = shutil.which("kwin_wayland") or "/usr/bin/kwin_wayland"
        try:
            has_capability = bool(os.getxattr(path, "security.capability"))
        except OSError:
            has_capability = False
        with open("/proc/self/status") as f:
            bounding = int(next(line for line in f if line.startswith("CapBnd:")).split()[1], 16)
        cap_sys_resource = 24
        if has_capability and not bounding & (1 << cap_sys_resource):
            folder = self.session.make("bin", 0o755)
            path = shutil.copy(path, os.path.join(folder, "kwin_wayland"))
        return path

    def _private_x11_sockets(self, command):
        """The command in a mount namespace of its own with a private
        /tmp/.X11-unix. An ordinary user needs a user namespace to mount
        in, where it is root; KWin then runs in a second one as the user
        again: the session bus takes a client by the user id it claims,
        and root's would be refused."""
        # A placeholder for each socket file outside keeps KWin off those
        # numbers, so that a client that looks for the file first finds
        # none of another server's.
        mount = ("taken=$(ls -A /tmp/.X11-unix) && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && "
                 "for name in $taken; do : > /tmp/.X11-unix/$name; done && exec \"$0\" \"$@\"")
        namespace = ["unshare", "--mount", "--propagation", "private"]
        as_user = []
        if os.geteuid() != 0:
            namespace.insert(1, "--map-root-user")
            as_user = ["unshare", "--map-user=%d" % os.geteuid(), "--map-group=%d" % os.getegid()]
        probe = subprocess.run(namespace + ["sh", "-c", mount] + as_user + ["true"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if probe.returncode != 0:
            raise NamespaceUnavailable("no private mount namespace for KWin's Xwayland (%s): %s" % (
                " ".join(namespace + as_user), probe.stderr.decode(errors="replace").strip()))
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        return namespace + ["sh", "-c", mount] + as_user + command

    def _ready(self):
        if self.compositor.poll() is not None:
            raise AssertionError("KWin ended at start (exit code %d)" % self.compositor.returncode)
        if not os.path.exists(os.path.join(self.session.runtime, self.socket)):
            return False
        try:
            self.reports.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded", "s",
                              ("fas-none",))
        except self.reports.dbus.exceptions.DBusException:
            return False
        return True

    def _xwayland_ready(self):
        """True once KWin's Xwayland, its child, takes connections."""
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    argv = f.read().split(b"\0")
            except OSError:
                continue
            parent = int(stat.rsplit(")", 1)[1].split()[1])
            if parent == self.compositor.pid and os.path.basename(argv[0]) == b"Xwayland" and len(argv) > 1:
                name = argv[1].decode()
                try:
                    self.x11 = x_connection(name, abstract=True)
                except Exception as error:
                    self._x11_error = " (%s: %s)" % (name, error)
                    return False
                self.x11_display = name
                return True
        return False

    def log_tail(self):
        return _log_tail(self.log_path)

    def run_script(self, body, timeout=15):
        """Runs a script in KWin; `body` may call report(value), which
        hands the value (as JSON) back. Returns the values reported."""
        self.scripts += 1
        token = "r%d" % self.scripts
        name = "fas-script-%d-%d" % (os.getpid(), self.scripts)
        path = os.path.join(self.session.folder, name + ".js")
        source = ("(function () { var reports = []; var report = function (value) { reports.push(value); };\n"
                  "try {\n%s\n} finally { callDBus(%s, '/', %s, 'report', %s, JSON.stringify(reports)); } })();\n"
                  % (body, json.dumps(_Reports.NAME), json.dumps(_Reports.INTERFACE), json.dumps(token)))
        with open(path, "w") as f:
            f.write(source)
        call = self.reports.call
        call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript", "ss", (path, name))
        try:
            call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")
            text = self.reports.wait(token, timeout)
        finally:
            call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript", "s", (name,))
        if text is None:
            raise AssertionError("KWin's script gave no answer:\n%s\n%s" % (body, self.log_tail()))
        return json.loads(text)

    def windows(self):
        """Every window KWin manages: caption, resourceClass, desktopFileName,
        pid, windowId (X11 only), frame (KWin's frameGeometry: what it
        covers, decorations included), buffer (bufferGeometry) and client
        (the program's own area: a Wayland window's surface, an X11
        window's geometry on Xwayland)."""
        found = self.run_script("report(workspace.clientList().map(function (c) {\n"
                                "    var rect = function (r) { return [r.x, r.y, r.width, r.height]; };\n"
                                "    return {caption: c.caption, resourceClass: String(c.resourceClass),\n"
                                "            desktopFileName: String(c.desktopFileName), pid: c.pid,\n"
                                "            windowId: c.windowId || 0, frame: rect(c.frameGeometry),\n"
                                "            buffer: rect(c.bufferGeometry), noBorder: c.noBorder};\n"
                                "}));")[0]
        from Xlib import error
        shown = []
        for window in found:
            window["frame"] = tuple(window["frame"])
            window["buffer"] = tuple(window["buffer"])
            try:
                window["client"] = self._x11_client(window["windowId"]) if window["windowId"] else window["buffer"]
            except (error.BadWindow, error.BadDrawable):
                # An X11 window KWin listed and that is gone since.
                continue
            shown.append(window)
        return shown

    def _x11_client(self, window_id):
        window = self.x11.create_resource_object("window", window_id)
        geometry = window.get_geometry()
        origin = window.translate_coords(self.x11.screen().root, 0, 0)
        return -origin.x, -origin.y, geometry.width, geometry.height

    def x11_class(self, window_id):
        """The class in an X11 window's WM_CLASS."""
        names = self.x11.create_resource_object("window", window_id).get_wm_class()
        return names[1] if names else None

    def point_away(self):
        """KWin's pointer to its output's far corner: KWin follows the
        pointer on the Xvfb."""
        self.screen.screen().root.warp_pointer(self.width - 1, self.height - 1)
        self.screen.sync()

    def window(self, pid, timeout=20):
        """The program's window, once KWin has mapped it and placed it."""
        found = []

        def mapped():
            found[:] = [w for w in self.windows() if w["pid"] == pid and w["frame"][2] > 0]
            return found

        wait_for(mapped, "KWin shows no window of process %d" % pid, timeout)
        return found[0]

    def _for_window(self, pid, statement):
        return self.run_script("workspace.clientList().forEach(function (c) {\n"
                               "    if (c.pid == %d) { %s }\n});" % (pid, statement))

    def set_frame(self, pid, x, y, width, height):
        """Moves and resizes the window as KWin's own move and resize do:
        the frame, decorations included."""
        self._for_window(pid, "c.frameGeometry = {x: %d, y: %d, width: %d, height: %d}; report(1);"
                         % (x, y, width, height))

    def close_window(self, pid):
        """What the close button of KWin's decoration does."""
        self._for_window(pid, "c.closeWindow();")

    def screenshot(self):
        """KWin's output, as its window on the Xvfb shows it."""
        from Xlib import X
        data = self.screen.screen().root.get_image(0, 0, self.width, self.height, X.ZPixmap, 0xFFFFFFFF).data
        stride = len(data) // self.height
        rows = []
        for y in range(self.height):
            row = data[y * stride:y * stride + 4 * self.width]
            # Blue, green, red and a fourth byte, to red, green and blue.
            rgb = bytearray(3 * self.width)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
            rows.append(bytes(rgb))
        return Picture(self.width, self.height, rows)

    def program_environment(self, name, platform="wayland"):
        """The program's environment under KWin: a home of its own, KWin's
        session bus, and Qt's Wayland plugin on KWin's display or, with
        platform "xcb", KWin's Xwayland."""
        home = self.session.home(name)
        env = _base_environment()
        env.update(HOME=home, XDG_STATE_HOME=os.path.join(home, "state"), XDG_RUNTIME_DIR=self.session.runtime,
                   DBUS_SESSION_BUS_ADDRESS=self.bus_address, QT_QPA_PLATFORM=platform)
        if platform == "xcb":
            if not self.x11_display:
                raise AssertionError("KWin runs no Xwayland")
            env["DISPLAY"] = self.x11_display
        else:
            env["WAYLAND_DISPLAY"] = self.socket
        return full_leak_stacks(env)

    def start_program(self, command, env):
        return xsession.start_program(list(command), env)

    def close(self):
        if self.reports:
            self.reports.close()
        for conn in (self.x11, self.screen):
            if conn:
                conn.close()
        # KWin ends its Xwayland as it shuts down.
        _stop(self.compositor)
        _stop(self.bus)
        if self.server:
            self.server.kill()
            self.server.wait()
        self.log.close()
        self.session.remove()


class NamespaceUnavailable(Exception):
    """No private mount namespace could be made for KWin's Xwayland."""
