#!/usr/bin/env python3
"""The real program under faults: killed at random moments of its start-up,
two copies at once (one restarting, one being resized), a damaged store, and
records damaged with the registry tool while it runs.

    faults_test.py PATH_TO_FORMAUTOSIZE PATH_TO_FORMAUTOSIZE_REG

FAS_CRASH_RUNS (default 100) and FAS_RESTARTS (default 25) set the counts."""

import os
import random
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from Xlib import display as xdisplay

import xsession
from compositors import reachable_copy
from xsession import (close_window, find_window, find_windows, integrity, pixel, program_environment, scaled,
                      start_xvfb, tree, wait_for, windows_of)

PROGRAM = None
TOOL = None
BOX = "FormAutoSize"  # the error box's title


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def stray(hive):
    """Files in the hive's folder other than the hive and its journal."""
    folder = os.path.dirname(hive)
    if not os.path.isdir(folder):
        return []
    return [n for n in os.listdir(folder) if n not in ("registry.db", "registry.db-journal")]


class FaultsTest(unittest.TestCase):
    def setUp(self):
        # Root's temporary folder may be private, and one case runs the
        # program as nobody in this home.
        self.home = tempfile.mkdtemp(prefix="fas-faults-", dir="/tmp" if os.geteuid() == 0 else None)
        self.server, self.display = start_xvfb()
        self.conn = xdisplay.Display(self.display)
        self.env = program_environment(self.home, self.display)
        self.hive = os.path.join(self.env["XDG_STATE_HOME"], "formautosize", "registry.db")

    def tearDown(self):
        self.conn.close()
        self.server.kill()
        self.server.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, env=None, command=None):
        return xsession.start_program(command or [PROGRAM], env or self.env)

    def run_once(self):
        """One whole start: window shown, then closed; returns the tree."""
        app = self.start()
        window = find_window(self.conn, "Form1")
        close_window(self.conn, window)
        self.assertEqual(app.wait(timeout=15), 0)
        wait_for(lambda: not find_windows(self.conn, "Form1"), "the window did not go")
        return tree(self.hive)

    def tool(self, *args):
        result = subprocess.run([TOOL, *args], env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_killed_at_any_moment_of_start_up_the_hive_stays_sound(self):
        runs = int(os.environ.get("FAS_CRASH_RUNS", "100"))
        reference_home = tempfile.mkdtemp(prefix="fas-reference-", dir=self.home)
        reference_env = program_environment(reference_home, self.display)
        reference_hive = os.path.join(reference_env["XDG_STATE_HOME"], "formautosize", "registry.db")
        # When, after its start, a first start has its tree written: half of
        # the kills below aim at the moments around it.
        started = time.monotonic()
        app = self.start(reference_env)
        while len(tree(reference_hive)) < 88 and time.monotonic() - started < 20:
            time.sleep(0.001)
        written = time.monotonic() - started
        close_window(self.conn, find_window(self.conn, "Form1"))
        self.assertEqual(app.wait(timeout=15), 0)
        reference = tree(reference_hive)
        self.assertEqual(len(reference), 88)

        chance = random.Random(int(os.environ.get("FAS_SEED", "2026")))
        complete = 0
        mid_write = 0
        journal = self.hive + "-journal"
        killed = []
        for run in range(runs):
            app = self.start()
            if run % 2:
                time.sleep(max(0.0, chance.uniform(written - 0.02, written + 0.005)))
            else:
                time.sleep(chance.uniform(0, 0.15))
            app.send_signal(signal.SIGKILL)
            app.wait()
            # A journal left behind means the kill came in the middle of a
            # write; the next opener rolls it back.
            mid_write += os.path.exists(journal) and os.path.getsize(journal) > 0
            if os.path.exists(self.hive):
                self.assertEqual(integrity(self.hive), "ok", "run %d" % run)
                found = tree(self.hive)
                self.assertIn(found, (reference, {}), "run %d left half a tree" % run)
                complete += found == reference
                self.assertEqual(mode(os.path.dirname(self.hive)), 0o700)
                self.assertEqual(mode(self.hive), 0o600)
                if os.path.exists(journal):
                    self.assertEqual(mode(journal), 0o600)
            # Only a start killed here may have left its hive build behind.
            # A start that opens the hive clears the builds of those before it,
            # but one killed before it got that far clears nothing, so builds
            # may pile up until a start gets there; the clean start at the end
            # must leave none.
            killed.append(app.pid)
            litter = [n for n in stray(self.hive)
                      if not any(n.startswith("registry.db.new-%d-" % pid) for pid in killed)]
            self.assertEqual(litter, [], "run %d" % run)
        self.assertEqual(self.run_once(), reference)
        self.assertEqual(stray(self.hive), [], "abandoned hive builds outlived a clean start")
        print("\n%d starts killed at random (half of them within 20 ms before the %.0f ms at which a start has "
              "written its tree); %d in the middle of a write; %d left the whole tree, the rest none; every hive passed "
              "the integrity check" % (runs, written * 1000, mid_write, complete))

    def test_a_copy_being_resized_never_fails_while_another_restarts(self):
        restarts = int(os.environ.get("FAS_RESTARTS", "25"))
        reference = self.run_once()
        resized = self.start()
        window = find_window(self.conn, "Form1")
        stop = threading.Event()
        passes = [0]

        def drag():
            conn = xdisplay.Display(self.display)
            target = conn.create_resource_object("window", window.id)
            step = 0
            while not stop.is_set():
                target.configure(width=420 + (step * 37) % 900, height=320 + (step * 23) % 700)
                conn.sync()
                step += 1
                time.sleep(0.004)
            passes[0] = step
            conn.close()

        dragger = threading.Thread(target=drag)
        dragger.start()
        deadline = time.time() + 120
        try:
            for restart in range(restarts):
                self.assertLess(time.time(), deadline, "the restarts took too long")
                other = self.start()
                wait_for(lambda: windows_of(self.conn, "Form1", other.pid), "copy %d did not open" % restart, 20)
                if restart % 2:
                    close_window(self.conn, windows_of(self.conn, "Form1", other.pid)[0])
                    self.assertEqual(other.wait(timeout=15), 0)
                else:
                    other.send_signal(signal.SIGKILL)
                    other.wait()
                self.assertIsNone(resized.poll(), "the resized copy ended")
                self.assertFalse(find_windows(self.conn, BOX), "an error box appeared")
        finally:
            stop.set()
            dragger.join()
        time.sleep(0.3)
        self.assertFalse(find_windows(self.conn, BOX), "an error box appeared")
        self.assertEqual(tree(self.hive), reference)
        close_window(self.conn, window)
        self.assertEqual(resized.wait(timeout=15), 0)
        print("\n%d restarts (half closed, half killed) against %d size changes of the other copy; "
              "no error box, no crash" % (restarts, passes[0]))

    def test_a_damaged_store_still_opens_the_window_and_is_left_alone(self):
        good_home = tempfile.mkdtemp(prefix="fas-good-", dir=self.home)
        good_env = program_environment(good_home, self.display)
        app = self.start(good_env)
        close_window(self.conn, find_window(self.conn, "Form1"))
        app.wait(timeout=15)
        with open(os.path.join(good_env["XDG_STATE_HOME"], "formautosize", "registry.db"), "rb") as f:
            good = f.read()
        noise = bytes(random.Random(5).getrandbits(8) for _ in range(20000))

        # Permission bits do not stop root: run the program as nobody then,
        # from a copy that nobody can reach, as the checkout may be private.
        as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
        program, program_env = PROGRAM, dict(self.env)
        if as_user:
            program, program_env = self.reachable_by_nobody()
        os.chmod(self.home, 0o755)
        cases = [("random bytes", noise, 0o644), ("cut short", good[:1000], 0o644), ("empty", b"", 0o644),
                 ("a folder in its place", None, 0o755), ("unreadable", good, 0o000), ("read-only", good, 0o444)]
        folder = os.path.dirname(self.hive)
        for what, content, permissions in cases:
            shutil.rmtree(self.env["XDG_STATE_HOME"], ignore_errors=True)
            os.makedirs(folder)
            os.chmod(self.env["XDG_STATE_HOME"], 0o755)
            # The hive's folder is the user's own, as the program demands.
            os.chmod(folder, 0o700)
            if as_user:
                os.chown(folder, 65534, 65534)
            if content is None:
                os.mkdir(self.hive)
            else:
                with open(self.hive, "wb") as f:
                    f.write(content)
            os.chmod(self.hive, permissions)
            runtime = os.path.join(self.home, "run-" + str(len(what)))
            os.makedirs(runtime, mode=0o700, exist_ok=True)
            if as_user:
                os.chown(runtime, 65534, 65534)
            env = dict(program_env, XDG_RUNTIME_DIR=runtime)
            app = self.start(env, as_user + [program])
            wait_for(lambda: find_windows(self.conn, BOX), what + ": no error box", 20)
            close_window(self.conn, find_windows(self.conn, BOX)[0])
            window = find_window(self.conn, "Form1")
            window.configure(width=500, height=400)
            self.conn.sync()
            time.sleep(0.3)
            self.assertIsNone(app.poll(), what + ": the program ended")
            close_window(self.conn, window)
            self.assertEqual(app.wait(timeout=15), 0, what)
            if content is None:
                self.assertTrue(os.path.isdir(self.hive), what)
            else:
                os.chmod(self.hive, 0o600)
                with open(self.hive, "rb") as f:
                    self.assertEqual(f.read(), content, what + ": the file was changed")

    def test_records_out_of_range_leave_the_window_answering_and_light(self):
        """Any 32-bit number in any record: the pass ends, and the window
        neither freezes nor takes memory for what no screen can show."""
        app = self.start()
        window = find_window(self.conn, "Form1")
        pristine = os.path.join(self.home, "records.reg")
        self.tool("export", "HKCU\\FormAutoSize", pristine)
        with open(pristine, encoding="utf-16") as f:
            records = f.read()

        def status(field):
            with open("/proc/%d/status" % app.pid) as f:
                return next(int(line.split()[1]) // 1024 for line in f if line.startswith(field + ":"))

        def cpu_seconds():
            with open("/proc/%d/stat" % app.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

        size = [700, 500]

        def resize_and_settle(what):
            """Resizes, then waits for the program to fall idle: a pass that
            ran for seconds, as one over a huge button used to, fails."""
            size[0] += 10
            size[1] += 5
            window.configure(width=size[0], height=size[1])
            self.conn.sync()
            deadline = time.time() + 20
            busy = cpu_seconds()
            while True:
                time.sleep(0.25)
                now = cpu_seconds()
                if now == busy:
                    break
                busy = now
                self.assertTrue(time.time() < deadline, what + ": the program is still busy after 20 s")

        resize_and_settle("records as written")
        baseline = status("VmHWM")
        # One control at a time, and widths, heights and positions apart: a
        # control that another covers, or that was moved far away, is never
        # painted, and so would hide what its size costs.
        def width(name):
            return "Width" in name or name.isdigit()

        def height(name):
            return "Height" in name

        def position(name):
            return name in ("Top", "Left")

        def every_size(name):
            return not position(name)

        controls = sorted(set(re.findall(r"\\FormAutoSize\\(\w+)", records)))
        cases = [(value, control, names) for control in controls
                 for value, names in ((0x7fffffff, width), (0x7fffffff, height), (2000000, width),
                                      (0x80000000, every_size))]
        cases += [(value, None, position) for value in (0x7fffffff, 0x80000000, 2000000, 0xfff0bdc0)]
        for value, control, names in cases:
            what = "%s of %s set to 0x%08x" % (names.__name__, control or "every control", value)
            sections = re.split(r"(?m)^(?=\[)", records)
            for i, section in enumerate(sections):
                if control and not re.match(r"\[[^\]]*\\FormAutoSize\\%s[\]\\]" % control, section):
                    continue
                sections[i] = re.sub(r'"([^"]+)"=dword:[0-9a-f]{8}',
                                     lambda m: '"%s"=dword:%08x' % (m.group(1), value) if names(m.group(1))
                                     else m.group(0), section)
            hostile = os.path.join(self.home, "hostile.reg")
            with open(hostile, "w", encoding="utf-16") as f:
                f.write("".join(sections))
            self.tool("import", pristine)
            self.tool("import", hostile)
            resize_and_settle(what)
            self.assertIsNone(app.poll(), what + ": the program ended")
            self.assertFalse(find_windows(self.conn, BOX), what + ": an error box")
            # Far above the pass's own needs and far below what one huge
            # control used to cost (gigabytes): the bound catches painting
            # through whole-size pixmaps, not a megabyte's drift.
            self.assertLess(status("VmHWM") - baseline, 100, what + ": the peak memory grew")
        close_window(self.conn, window)
        self.assertEqual(app.wait(timeout=15), 0)

    def reachable_by_nobody(self):
        """The program and the files its environment names, copied where
        another user may read them: a clone in a private folder (a home of
        mode 0700) is out of that user's reach, and so is what a sanitizer's
        options point into it. Returns the copy's path and environment."""
        shared = tempfile.mkdtemp(prefix="fas-shared-", dir="/tmp")
        self.addCleanup(shutil.rmtree, shared, ignore_errors=True)
        os.chmod(shared, 0o755)
        program, sanitizers = reachable_copy(PROGRAM, shared, self.env)
        env = dict(self.env)
        env.update(sanitizers)
        return program, env

    def test_records_damaged_with_the_tool_are_reported_and_repaired(self):
        app = self.start()
        window = find_window(self.conn, "Form1")
        pristine = os.path.join(self.home, "pristine.reg")
        self.tool("export", "HKCU\\FormAutoSize", pristine)
        shape = {name: int.from_bytes(data, "little", signed=True)
                 for (where, name), (kind, data) in tree(self.hive).items() if where == "FormAutoSize\\Shape1"}
        cases = [
            ("a record deleted", ["delete", "HKCU\\FormAutoSize\\Memo1", "/f"], False),
            ("a font height deleted", ["delete", "HKCU\\FormAutoSize\\Button1", "/v", "FontHeight", "/f"], True),
            ("Top as a short text", ["add", "HKCU\\FormAutoSize\\Edit1", "/v", "Top", "/t", "REG_SZ", "/d", "ab", "/f"],
             True),
            ("Top as a long text", ["add", "HKCU\\FormAutoSize\\Edit1", "/v", "Top", "/d", "a long text", "/f"], True),
            ("Width of another kind", ["add", "HKCU\\FormAutoSize\\Panel1", "/v", "Width", "/t", "REG_BINARY", "/d",
                                       "40000000", "/f"], True),
            ("the panels deleted", ["delete", "HKCU\\FormAutoSize\\StatusBar1\\Panels", "/f"], True),
            ("the columns deleted", ["delete", "HKCU\\FormAutoSize\\DBGrid1\\Columns", "/f"], True),
        ]
        size = [600, 450]

        def resize():
            size[0] += 10
            size[1] += 5
            window.configure(x=0, y=0, width=size[0], height=size[1])
            self.conn.sync()

        def shape_in_place():
            left, top = scaled(size[0], shape["Left"], 800), scaled(size[1], shape["Top"], 600)
            width, height = scaled(size[0], shape["Width"], 800), scaled(size[1], shape["Height"], 600)
            return pixel(self.conn, left + width // 2, top + height // 2) == (255, 255, 255)

        for what, damage, reported in cases:
            self.tool(*damage)
            resize()
            if reported:
                wait_for(lambda: find_windows(self.conn, BOX), what + ": no error box")
                close_window(self.conn, find_windows(self.conn, BOX)[0])
                wait_for(lambda: not find_windows(self.conn, BOX), what + ": the box did not close")
            else:
                time.sleep(0.5)
                self.assertFalse(find_windows(self.conn, BOX), what + ": an error box")
            self.assertIsNone(app.poll(), what + ": the program ended")
            self.tool("import", pristine)
            resize()
            wait_for(shape_in_place, what + ": the shape did not follow after the repair")
            time.sleep(0.2)
            self.assertFalse(find_windows(self.conn, BOX), what + ": an error box after the repair")
        close_window(self.conn, window)
        self.assertEqual(app.wait(timeout=15), 0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    TOOL = os.path.abspath(sys.argv.pop(1))
    xsession.main()
