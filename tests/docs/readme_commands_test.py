#!/usr/bin/env python3
"""Runs the commands README.md shows a reader, on the emulated camera, and
checks the output quoted beside them.

The commands are the fenced blocks of language "console": a line starting
with "$ " is a command (a line ending with a backslash continues it), the
lines after it until the next command are its output, stdout and stderr as
a terminal shows them. A line "..." stands for any lines; "..." inside a line
for any text; a tab or a run of blanks reads as one space, and blanks at the
end of a line and blank lines at the end of an output do not count. The blocks of one story share one camera, whose state, logs,
locks and history live in a temporary folder; a comment before a block,
<!-- readme-test: camera=PROFILE battery=PERCENT held -->, starts a new story
on a fresh camera of that profile (camera-outdated before the first
comment), gives the computer a battery discharging at that charge, or has
another updater hold the camera while the block runs.

  readme_commands_test.py README.md <folder of corva-fwupdate>
"""
import fcntl
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

MARKER = re.compile(r"<!--\s*readme-test:(.*?)-->")
SEPARATOR = "@@readme-test command %d@@\n"
SEPARATOR_PATTERN = re.compile(r"@@readme-test command \d+@@\n")


class Block:
    def __init__(self, line, options):
        self.line = line
        self.options = options
        self.commands = []  # (command, expected output lines)


def parse(text):
    """The console blocks of the README, each with the options of the comment
    that came before it."""
    blocks = []
    options = {}
    lines = text.splitlines()
    index = 0
    while index < len(lines):
        line = lines[index]
        marker = MARKER.search(line)
        if marker:
            options = dict(
                item.split("=", 1) if "=" in item else (item, "") for item in marker.group(1).split()
            )
        if line.strip() == "```console":
            block = Block(index + 1, options)
            options = {}
            index += 1
            while lines[index].strip() != "```":
                current = lines[index]
                if current.startswith("$ "):
                    command = current[2:]
                    while command.endswith("\\"):
                        index += 1
                        command += "\n" + lines[index]
                    block.commands.append((command, []))
                else:
                    block.commands[-1][1].append(current)
                index += 1
            blocks.append(block)
        index += 1
    return blocks


def normal(lines):
    lines = [re.sub(r"\s+", " ", line).rstrip() for line in lines]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def line_pattern(expected):
    return re.compile("".join(".*" if part == "..." else re.escape(part)
                              for part in re.split(r"(\.\.\.)", expected)) + r"\Z")


def matches(expected, actual):
    """Whether the actual lines read as the expected ones, "..." lines
    standing for any lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[start:]) for start in range(len(actual) + 1))
    return bool(actual) and line_pattern(expected[0]).match(actual[0]) is not None and matches(
        expected[1:], actual[1:])


class Story:
    """One camera, fresh, with everything the program keeps in a temporary
    folder."""

    def __init__(self, program_dir, profile):
        self.folder = tempfile.TemporaryDirectory(prefix="readme-test-")
        root = pathlib.Path(self.folder.name)
        for name in ("logs", "state", "config", "history", "locks", "power", "home"):
            (root / name).mkdir(mode=0o700)
        self.state = root / "camera.json"
        self.power = root / "power"
        self.environment = {
            "PATH": program_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(root / "home"),
            "LANG": "C.UTF-8",
            "CORVA_USB_BACKEND": "emulated",
            "CORVA_EMULATED_CAMERA": profile,
            "CORVA_EMULATED_STATE": str(self.state),
            # Faster than a real camera: the output does not depend on the pace.
            "CORVA_TIME_SCALE": "200",
            "CORVA_LOG_DIR": str(root / "logs"),
            "XDG_STATE_HOME": str(root / "state"),
            "XDG_CONFIG_HOME": str(root / "config"),
            "CORVA_HISTORY_DIR": str(root / "history"),
            "CORVA_LOCK_DIR": str(root / "locks"),
            "CORVA_UPLOAD_CONF": str(root / "upload.conf"),
            "CORVA_POWER_SUPPLY_DIR": str(self.power),
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.environment[name] = os.environ[name]

    def set_battery(self, percent):
        """A laptop off its power adapter, its battery at `percent`."""
        supplies = {"AC": {"type": "Mains", "online": "0"},
                    "BAT0": {"type": "Battery", "status": "Discharging", "capacity": percent}}
        for supply, attributes in supplies.items():
            (self.power / supply).mkdir(exist_ok=True)
            for name, value in attributes.items():
                (self.power / supply / name).write_text(value + "\n")

    def run(self, commands, held):
        """Runs the commands in one shell, as a reader pastes them, and
        returns each one's output lines."""
        script = "exec 2>&1\n" + "".join(
            "__status=$?; printf '" + SEPARATOR.replace("\n", "\\n") % number + "'; (exit $__status)\n" + command +
            "\n" for number, command in enumerate(commands))
        lock = None
        if held:
            # Another updater: a process holding the emulated cameras' lock,
            # here this one.
            lock = open(self.state.with_name(self.state.name + ".lock"), "w")
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        try:
            result = subprocess.run(["bash", "-c", script], env=self.environment, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, text=True, timeout=300)
        finally:
            if lock:
                lock.close()
        outputs = SEPARATOR_PATTERN.split(result.stdout)[1:]
        return [output.splitlines() for output in outputs]


class ReadmeCommands(unittest.TestCase):
    readme = None
    program_dir = None

    def test_every_console_block_shows_what_the_program_prints(self):
        blocks = parse(pathlib.Path(self.readme).read_text())
        self.assertGreater(len(blocks), 0, "no console block in " + self.readme)
        story = None
        for block in blocks:
            if story is None or "camera" in block.options:
                story = Story(self.program_dir, block.options.get("camera", "camera-outdated"))
            if "battery" in block.options:
                story.set_battery(block.options["battery"])
            commands = [command for command, _ in block.commands]
            outputs = story.run(commands, "held" in block.options)
            for (command, expected), actual in zip(block.commands, outputs):
                with self.subTest(line=block.line, command=command):
                    self.assertTrue(
                        matches(normal(expected), normal(actual)), "README.md line %d: $ %s\nexpected:\n%s\nprinted:\n%s" %
                        (block.line, command, "\n".join(expected), "\n".join(actual)))


class Matching(unittest.TestCase):

    def test_dots_stand_for_lines_and_text_and_nothing_else_is_skipped(self):
        printed = ["Info: Starting", "....", "Info: Done (3 s)"]
        self.assertTrue(matches(["Info: Starting", "...", "Info: Done (...)"], printed))
        self.assertTrue(matches(["...", "Info: Done (3 s)"], printed))
        self.assertFalse(matches(["Info: Starting", "Info: Done (3 s)"], printed))
        self.assertFalse(matches(["Info: Starting", "...."], printed))
        self.assertFalse(matches(["Info: Done (...)"], printed))

    def test_a_block_is_read_as_commands_with_their_output(self):
        text = ("Text\n\n<!-- readme-test: camera=recovery held -->\n```console\n"
                "$ corva-fwupdate \\\n  --versioninfo\nInfo: one\n$ echo $?\n0\n```\n"
                "```sh\n$ not a console block\n```\n")
        [block] = parse(text)
        self.assertEqual(block.options, {"camera": "recovery", "held": ""})
        self.assertEqual(block.commands, [("corva-fwupdate \\\n  --versioninfo", ["Info: one"]), ("echo $?", ["0"])])


if __name__ == "__main__":
    ReadmeCommands.readme, ReadmeCommands.program_dir = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1])
