#!/usr/bin/env python3
"""scripts/check-layers.py on small source trees, each with one kind of fault."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

LAYERS = """
corva_layer(corva_platform platform RECURSE DEPS Threads::Threads PRIVATE PkgConfig::LIBUSB)
corva_layer(corva_util util DEPS corva_platform)
corva_layer(corva_uvc uvc DEPS corva_util)
corva_layer(corva_app app DEPS corva_uvc Qt6::Core)
"""

CLEAN = {
    "platform/usb/Host.h": "#pragma once\n",
    "platform/usb/libusb/Host.cpp": '#include "platform/usb/Host.h"\n#include <libusb.h>\n',
    "util/Text.h": '#include "platform/usb/Host.h"\n#include <string>\n',
    "uvc/Unit.cpp": '#include "util/Text.h"\n',
    "app/Main.cpp": '#include "uvc/Unit.h"\n#include <QString>\n',
    "uvc/Unit.h": "#pragma once\n",
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        src = pathlib.Path(root) / "src"
        (src).mkdir()
        (src / "CMakeLists.txt").write_text(LAYERS)
        for name, text in files.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        result = subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True, text=True)
        return result.returncode, result.stdout


class CheckLayers(unittest.TestCase):
    def test_a_tree_within_its_layers_passes(self):
        self.assertEqual(run(CLEAN), (0, ""))

    def test_each_fault_is_named_with_file_and_line(self):
        cases = {
            "upward include": ("util/Text.h", '#include "uvc/Unit.h"\n', "src/util/Text.h:1: corva_util"),
            "layer of a layer not named": ("uvc/Unit.cpp", '\n#include "platform/usb/Host.h"\n',
                                           "src/uvc/Unit.cpp:2: corva_uvc (uvc) includes platform/usb/Host.h"),
            "Qt below the front ends": ("uvc/Unit.cpp", "#include <QObject>\n",
                                        "src/uvc/Unit.cpp:1: Qt header <QObject> below the front ends"),
            "private library from above": ("util/Text.h", "#include <libusb.h>\n",
                                           "src/util/Text.h:1: <libusb.h> of PkgConfig::LIBUSB"),
            "file of no layer": ("tools/Stray.cpp", "", "src/tools/Stray.cpp: belongs to no layer"),
        }
        for name, (path, text, expected) in cases.items():
            with self.subTest(name):
                code, output = run({**CLEAN, path: text})
                self.assertEqual(code, 1)
                self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
