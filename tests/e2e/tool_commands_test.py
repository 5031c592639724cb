#!/usr/bin/env python3
"""The registry tool as a user at a shell runs it, on the records the real
program wrote at its start: every formautosize-reg command of the README's
code blocks, as written and in order, and an export to standard output
through a redirection and a pipe.
Usage: tool_commands_test.py PATH_TO_FORMAUTOSIZE PATH_TO_FORMAUTOSIZE_REG PATH_TO_README"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

from Xlib import display as xdisplay

import xsession
from xsession import close_window, find_window, program_environment, running, start_xvfb, tree, wait_for

PROGRAM = None
TOOL = None
README = None

CONTROLS = ["Label1", "Shape1", "Button1", "Memo1", "Edit1", "RadioButton1", "Panel1",
            "StatusBar1", "DBGrid1", "StringGrid1"]


def shell_commands(markdown):
    """The commands of the markdown's shell code blocks, in order and as
    written, comments included (the shell drops them): lines that end in a
    backslash are joined to the next, and lines of comment alone dropped."""
    commands = []
    in_block = False
    pending = ""
    for line in markdown.splitlines():
        stripped = line.strip()
        if stripped.startswith("```"):
            in_block = not in_block and stripped[3:].strip() in ("sh", "bash", "shell")
            pending = ""
            continue
        if not in_block:
            continue
        if stripped.endswith("\\") and not stripped.startswith("#"):
            pending += stripped[:-1]
            continue
        command = pending + stripped
        pending = ""
        if command and not command.startswith("#"):
            commands.append(command)
    return commands


def tool_commands(markdown):
    return [c for c in shell_commands(markdown) if shlex.split(c, comments=True)[:1] == ["formautosize-reg"]]


class ParserTest(unittest.TestCase):
    """The parser finds what a reader of the page would copy, and no more."""

    def test_blocks_comments_quotes_and_continuations(self):
        page = "\n".join([
            "text `formautosize-reg query x` in prose is not a command",
            "```sh",
            "formautosize-reg query 'HKCU\\A#B' /s   # a comment",
            "# a line of comment only",
            "",
            "formautosize-reg add 'HKCU\\A' \\",
            "    /v Top /d 1 /f",
            "scripts/build.sh",
            "```",
            "```",
            "formautosize-reg query HKCU\\InAPlainBlock",
            "```",
            "```python",
            "formautosize-reg query HKCU\\InPython",
            "```",
        ])
        self.assertEqual(tool_commands(page), [
            "formautosize-reg query 'HKCU\\A#B' /s   # a comment",
            "formautosize-reg add 'HKCU\\A' /v Top /d 1 /f",
        ])


class ToolCommandsTest(unittest.TestCase):
    """Each test gets its own copy of the store as the program left it."""

    @classmethod
    def setUpClass(cls):
        cls.recorded = tempfile.TemporaryDirectory()
        server, display = start_xvfb()
        conn = xdisplay.Display(display)
        try:
            env = program_environment(cls.recorded.name, display)
            hive = os.path.join(env["XDG_STATE_HOME"], "formautosize", "registry.db")
            with running([PROGRAM], env) as app:
                window = find_window(conn, "Form1")
                wait_for(lambda: {key.split("\\")[1] for key, _ in tree(hive) if "\\" in key} >= set(CONTROLS),
                         "the program wrote no records")
                close_window(conn, window)
                app.wait(timeout=20)
        finally:
            conn.close()
            server.kill()
            server.wait()

    @classmethod
    def tearDownClass(cls):
        cls.recorded.cleanup()

    def setUp(self):
        self.home = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.home)
        shutil.copytree(os.path.join(self.recorded.name, "state"), os.path.join(self.home, "state"))
        self.env = program_environment(self.home)
        self.env["PATH"] = os.path.dirname(os.path.abspath(TOOL)) + os.pathsep + self.env.get("PATH", "")
        self.work = os.path.join(self.home, "work")
        os.mkdir(self.work)

    def shell(self, command):
        return subprocess.run(["bash", "-c", "set -o pipefail; " + command], cwd=self.work, env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def test_every_command_the_readme_shows_succeeds(self):
        with open(README, encoding="utf-8") as page:
            commands = tool_commands(page.read())
        listing = "formautosize-reg query 'HKCU\\FormAutoSize'"
        # The page's first example is the plain listing of the records.
        self.assertEqual(shlex.split(commands[0], comments=True), shlex.split(listing))
        for command in commands:
            run = self.shell(command)
            self.assertEqual(run.returncode, 0, "%s\n%s%s" % (command, run.stdout.decode(errors="replace"),
                                                              run.stderr.decode(errors="replace")))
            # The store lists keys in the order of their names, as the platform's does.
            if shlex.split(command, comments=True) == shlex.split(listing):
                self.assertEqual(run.stdout.decode().splitlines(),
                                 ["HKEY_CURRENT_USER\\FormAutoSize", ""] +
                                 ["HKEY_CURRENT_USER\\FormAutoSize\\" + name
                                  for name in sorted(CONTROLS, key=str.upper)])

    def test_an_export_to_standard_output_holds_the_exported_bytes_alone(self):
        key = "'HKCU\\FormAutoSize'"
        file_run = self.shell("formautosize-reg export %s file.reg" % key)
        self.assertEqual(file_run.returncode, 0, file_run.stderr)
        with open(os.path.join(self.work, "file.reg"), "rb") as exported:
            expected = exported.read()
        self.assertTrue(expected.startswith(b"\xff\xfe"))
        ways = {
            "redirected": "formautosize-reg export %s /dev/stdout /y > out.reg" % key,
            "over an older file": "echo old > out.reg && formautosize-reg export %s /dev/stdout > out.reg" % key,
            "through a pipe": "formautosize-reg export %s /dev/stdout | cat > out.reg" % key,
            "as its descriptor": "formautosize-reg export %s /proc/self/fd/1 > out.reg" % key,
        }
        for way, command in ways.items():
            with self.subTest(way):
                run = self.shell(command)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr, b"The operation completed successfully.\n")
                with open(os.path.join(self.work, "out.reg"), "rb") as captured:
                    self.assertEqual(captured.read(), expected)
                imported = self.shell("formautosize-reg import out.reg")
                self.assertEqual(imported.returncode, 0, imported.stderr)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    TOOL = os.path.abspath(sys.argv.pop(1))
    README = os.path.abspath(sys.argv.pop(1))
    xsession.main()
