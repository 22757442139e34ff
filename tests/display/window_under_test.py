"""The program's window on a DisplaySession, read as a screen reader reads
it: through the accessibility bus (AT-SPI)."""

import json
import os
import subprocess
import tempfile

from display_session import wait_until


def _atspi():
    # Imported once the session bus is there: it connects on import.
    import pyatspi
    return pyatspi


class WindowUnderTest:
    def __init__(self, session, program, profile="camera-outdated", time_scale="40", extra_env=None,
                 upload="never"):
        """extra_env: variables to set, or to remove (None). upload: the
        machine's upload switch, or None for none (the window asks)."""
        self.session = session
        self.work = tempfile.mkdtemp(prefix="run-", dir=session.dir)
        upload_switch = os.path.join(self.work, "upload.conf")
        if upload is not None:
            with open(upload_switch, "w") as switch:
                switch.write(f"upload = {upload}\n")
        env = dict(session.env)
        env.update({
            "CORVA_USB_BACKEND": "emulated",
            "CORVA_EMULATED_CAMERA": profile,
            "CORVA_EMULATED_STATE": os.path.join(self.work, "camera-state.json"),
            "CORVA_TIME_SCALE": time_scale,
            "CORVA_LOCK_DIR": self.work,
            "CORVA_POWER_SUPPLY_DIR": os.path.join(self.work, "no-power-supplies"),
            "CORVA_UPLOAD_SETTINGS": os.path.join(self.work, "no-upload-settings.plist"),
            "CORVA_UPLOAD_CONF": upload_switch,
            "XDG_STATE_HOME": os.path.join(self.work, "state"),
            "CORVA_HISTORY_DIR": os.path.join(self.work, "history"),
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "LSAN_OPTIONS": "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp"),
            "LANGUAGE": "en",
            "LANG": "C.UTF-8",
        })
        env.update(extra_env or {})
        env = {name: value for name, value in env.items() if value is not None}
        self.output_path = os.path.join(self.work, "output")
        with open(self.output_path, "w") as output:
            self.process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=output,
                                            stderr=subprocess.STDOUT)
        self.app = wait_until(self._find_application, "the window on the accessibility bus")
        wait_until(lambda: self.frame() is not None and self.has_state(self.frame(), "ACTIVE"),
                   "the window to be active")

    def _find_application(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the program ended with {self.process.returncode}: {self.output()}")
        pyatspi = _atspi()
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clear_cache()
        for application in desktop:
            try:
                if application is not None and application.get_process_id() == self.process.pid:
                    return application
            except Exception:
                continue
        return None

    def output(self):
        with open(self.output_path) as output:
            return output.read()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    # The tree, read fresh each time: the test runs no event loop that
    # would keep a cache up to date.
    def frame(self):
        self.app.clear_cache()
        for child in self.app:
            if child is not None and child.getRole() == _atspi().ROLE_FRAME:
                return child
        return None

    @staticmethod
    def has_state(node, name):
        return node.getState().contains(getattr(_atspi(), "STATE_" + name))

    def showing(self):
        """Every node shown on screen: (role name, name, node)."""
        found = []
        frame = self.frame()
        if frame is None:
            return found
        pending = [frame]
        while pending:
            node = pending.pop()
            try:
                if not self.has_state(node, "SHOWING"):
                    continue
                found.append((node.getRoleName(), node.name, node))
                pending.extend(child for child in node if child is not None)
            except Exception:
                continue
        return found

    def buttons(self):
        """The names of the push buttons shown, enabled or not."""
        return {name: node for role, name, node in self.showing() if role == "push button"}

    def buttons_and_options(self):
        return {name: node for role, name, node in self.showing() if role in ("push button", "radio button")}

    def usable_buttons(self):
        return sorted(name for name, node in self.buttons().items() if self.has_state(node, "ENABLED"))

    def rows(self):
        """The names of the list rows shown, and of those selected, in the
        order of their places."""
        rows = sorted((name, self.has_state(node, "SELECTED")) for role, name, node in self.showing()
                      if role == "list item")
        return [name for name, _ in rows], [name for name, selected in rows if selected]

    def camera_firmware(self):
        """The firmware of each emulated camera by serial number, as its
        state file keeps it."""
        with open(os.path.join(self.work, "camera-state.json")) as state:
            return {serial: camera["firmwareVersion"] for serial, camera in json.load(state)["cameras"].items()}

    def focused(self):
        """The role and name of the node that has the keyboard focus."""
        for role, name, node in self.showing():
            if self.has_state(node, "FOCUSED"):
                return (role, name)
        return None

    def focused_row(self):
        """The name of the list row that has the keyboard focus within its
        focused list, which a screen reader reads."""
        for role, name, node in self.showing():
            if role == "list item" and self.has_state(node, "FOCUSED"):
                return name
        return None

    def texts(self):
        return [name for role, name, node in self.showing() if role == "label" and name]

    def shows_text(self, fragment):
        return any(fragment in text for text in self.texts())

    def panel_open(self):
        """Whether a panel (agreement, notes, information) covers the page:
        a named frame inside the window's."""
        return sum(1 for role, name, _ in self.showing() if role == "frame" and name) > 1

    def node(self, role, name):
        return next(node for node_role, node_name, node in self.showing() if (node_role, node_name) == (role, name))

    @staticmethod
    def centre(node):
        """The middle of a node on the screen."""
        extents = node.queryComponent().getExtents(_atspi().DESKTOP_COORDS)
        return (extents.x + extents.width // 2, extents.y + extents.height // 2)

    @staticmethod
    def left_in_window(node):
        return node.queryComponent().getExtents(_atspi().WINDOW_COORDS).x

    def box(self, scale=1):
        """Where the window is on the screen, in the screen's pixels (the
        toolkit reports them divided by its scale): (left, top, right,
        bottom)."""
        extents = self.frame().queryComponent().getExtents(_atspi().DESKTOP_COORDS)
        return tuple(round(value * scale) for value in (extents.x, extents.y, extents.x + extents.width,
                                                         extents.y + extents.height))

    def ended(self):
        return self.process.poll() is not None

    def wait_for_end(self, timeout=60):
        self.process.wait(timeout=timeout)
        return self.process.returncode

    def upload_answer(self):
        """What the user's upload file holds; None without one."""
        path = os.path.join(self.work, "config", "corva-fwupdate", "upload.conf")
        if not os.path.exists(path):
            return None
        with open(path) as answer:
            return answer.read()

    def updates_started(self):
        logs = os.path.join(self.work, "state", "CorvaneDFU")
        text = ""
        for name in os.listdir(logs) if os.path.isdir(logs) else []:
            with open(os.path.join(logs, name), errors="replace") as log:
                text += log.read()
        return text.count("[PerformUpdate] - Starting update of the selected components ...")
