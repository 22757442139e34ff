#!/usr/bin/env python3
"""Checks that the includes of src/ keep to the layers of src/CMakeLists.txt.

Every corva_layer(<target> <folder> [RECURSE] DEPS ...) call names a layer,
the folder its files live in and what it may use. A file may include:
  - a header of its own layer, or of a layer named in its layer's DEPS
    (directly: a layer links what it includes, it does not lean on a
    dependency of a dependency);
  - a library's header only when its layer names that library in DEPS;
  - a Qt header only in the front ends (app/ and Frontends/), never in the
    engine below them.
Prints each violation as "file:line: reason" and exits 1 when there is one.

  scripts/check-layers.py [source-root]
"""
import pathlib
import re
import sys

# The libraries whose headers a layer may include only by naming them.
LIBRARY_HEADERS = [
    (re.compile(r"libusb(-1\.0)?/|libusb\.h$"), "PkgConfig::LIBUSB"),
    (re.compile(r"libudev\.h$"), "PkgConfig::UDEV"),
    (re.compile(r"plist/"), "PkgConfig::PLIST"),
    (re.compile(r"nlohmann/"), "nlohmann_json::nlohmann_json"),
    (re.compile(r"curl/"), "PkgConfig::CURL"),
    (re.compile(r"pugixml\.hpp$"), "PkgConfig::PUGIXML"),
    (re.compile(r"openssl/"), "PkgConfig::LIBCRYPTO"),
    (re.compile(r"argtable2\.h$"), "PkgConfig::ARGTABLE2"),
    (re.compile(r"systemd/"), "PkgConfig::SYSTEMD"),
    (re.compile(r"xcb/"), "PkgConfig::XCB"),
    (re.compile(r"wayland-client(-core)?\.h$"), "PkgConfig::WAYLAND"),
    (re.compile(r"utf8(cpp)?/|utf8\.h$"), "utf8cpp"),
    (re.compile(r"Q[A-Za-z]+$|Qt[A-Za-z]+/"), "Qt6::"),
]
FRONT_ENDS = ("app", "Frontends")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Layer:
    def __init__(self, target, folder, recurse, deps):
        self.target = target
        self.folder = folder
        self.recurse = recurse
        self.deps = deps

    def owns(self, relative):
        parent = relative.parent.as_posix()
        if self.recurse:
            return parent == self.folder or parent.startswith(self.folder + "/")
        return parent == self.folder

    def names(self, library):
        return any(dep == library or (library.endswith("::") and dep.startswith(library)) for dep in self.deps)


def read_layers(cmake_file):
    text = re.sub(r"#[^\n]*", "", cmake_file.read_text())
    layers = []
    for call in re.finditer(r"corva_layer\(([^)]*)\)", text):
        words = call.group(1).split()
        target, folder, rest = words[0], words[1], words[2:]
        recurse = "RECURSE" in rest
        deps = rest[rest.index("DEPS") + 1:] if "DEPS" in rest else []
        layers.append(Layer(target, folder, recurse, deps))
    return layers


def layer_of(layers, relative):
    # The most specific folder wins: app/about is not app.
    owners = [layer for layer in layers if layer.owns(relative)]
    return max(owners, key=lambda layer: len(layer.folder), default=None)


def check(root):
    src = root / "src"
    layers = read_layers(src / "CMakeLists.txt")
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.name == "main.cpp":
            continue
        relative = path.relative_to(src)
        layer = layer_of(layers, relative)
        if layer is None:
            problems.append(f"src/{relative}: belongs to no layer of src/CMakeLists.txt")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            where = f"src/{relative}:{number}"
            header = match.group(2)
            if match.group(1) == '"':
                included = src / header
                if not included.exists():
                    included = path.parent / header
                if not included.exists():
                    continue
                other = layer_of(layers, included.resolve().relative_to(src.resolve()))
                if other is None or other is layer:
                    continue
                if other.target not in layer.deps:
                    problems.append(f"{where}: {layer.target} ({layer.folder}) includes {header} of "
                                    f"{other.target} ({other.folder}), which it does not name in DEPS")
                continue
            for pattern, library in LIBRARY_HEADERS:
                if not pattern.search(header):
                    continue
                if library == "Qt6::" and not layer.folder.startswith(FRONT_ENDS):
                    problems.append(f"{where}: Qt header <{header}> below the front ends ({layer.folder})")
                elif not layer.names(library):
                    problems.append(f"{where}: <{header}> of {library.rstrip(':')}, which "
                                    f"{layer.target} does not name in DEPS")
                break
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) outside the layers of src/CMakeLists.txt", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
