"""A private desktop for the window tests: a D-Bus session bus with the
accessibility bus on it, and a display server with a keyboard that the test
presses: Xvfb with openbox (keys through XTest), or weston's headless backend
(keys through the test keyboard module, tests/display/weston-keys.c)."""

import os
import shutil
import signal
import subprocess
import tempfile
import time


def wait_until(predicate, what, timeout=30.0):
    """Polls the predicate until it holds, and fails after the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.05)


# Linux input event codes of the keys the tests press on weston.
EVDEV_CODES = {
    "Escape": 1, "q": 16, "Return": 28, "ctrl": 29, "shift": 42, "alt": 56, "space": 57, "Tab": 15,
    "F4": 62, "Up": 103, "Down": 108, "KP_Enter": 96,
}


class DisplaySession:
    """Started by start(), ended by stop(); env is the environment a
    program started on the display gets."""

    def __init__(self, server, keys_module=None):
        if server not in ("x11", "wayland"):
            raise ValueError(server)
        self.server = server
        self.keys_module = keys_module
        self.processes = []
        self.dir = tempfile.mkdtemp(prefix="corva-display-")
        os.chmod(self.dir, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS",
                                 "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM")}
        self.env["XDG_RUNTIME_DIR"] = self.dir
        self.env["HOME"] = self.dir
        self.keys_fifo = None

    def start(self):
        self._start_bus()
        if self.server == "x11":
            self._start_x11()
        else:
            self._start_wayland()
        return self

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes.clear()
        shutil.rmtree(self.dir, ignore_errors=True)

    def _spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def _start_bus(self):
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # This process reads the window through the same bus.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        # Qt's toolkit then always offers its widgets to the accessibility bus.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["NO_AT_BRIDGE"] = "0"

    def _start_x11(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                     "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("Xvfb gave no display number")
        self.env["DISPLAY"] = ":" + number
        self.env["QT_QPA_PLATFORM"] = "xcb"
        self._spawn(["openbox", "--sm-disable"], stderr=subprocess.DEVNULL)
        wait_until(self._window_manager_runs, "openbox to manage the display")

    def _window_manager_runs(self):
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                               capture_output=True, text=True)
        return probe.returncode == 0 and "window id" in probe.stdout

    def _start_wayland(self):
        self.keys_fifo = os.path.join(self.dir, "keys")
        os.mkfifo(self.keys_fifo, 0o600)
        self.env["CORVA_TEST_KEYS_FIFO"] = self.keys_fifo
        socket = "corva-wayland"
        # Drawn with pixman, so that there is a screen to take, and --debug
        # lets the screenshot tool take it.
        self._spawn(["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={socket}",
                     "--idle-time=0", "--debug",
                     "--width=1600", "--height=1200", f"--modules={self.keys_module}",
                     f"--log={os.path.join(self.dir, 'weston.log')}"])
        wait_until(lambda: os.path.exists(os.path.join(self.dir, socket)), "weston's socket")
        self.env["WAYLAND_DISPLAY"] = socket
        self.env["QT_QPA_PLATFORM"] = "wayland"

    def key(self, combination):
        """Presses and releases a key or a combination ("Return",
        "ctrl+q") as the keyboard would."""
        keys = combination.split("+")
        if self.server == "x11":
            subprocess.run(["xdotool", "key", "--clearmodifiers", combination], env=self.env, check=True)
            return
        lines = [f"press {EVDEV_CODES[k]}" for k in keys] + [f"release {EVDEV_CODES[k]}" for k in reversed(keys)]
        # Without blocking: a weston that has gone fails the write.
        fifo = os.open(self.keys_fifo, os.O_WRONLY | os.O_NONBLOCK)
        try:
            os.write(fifo, ("\n".join(lines) + "\n").encode())
        finally:
            os.close(fifo)

    def screenshot(self, path, box=None):
        """Saves the screen, or the box (left, top, right, bottom) of it on
        X11, as a PNG."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if self.server == "x11":
            from PIL import ImageGrab
            image = ImageGrab.grab(xdisplay=self.env["DISPLAY"])
            (image.crop(box) if box else image).save(path)
            return
        shots = os.path.join(self.dir, "screenshots")
        os.makedirs(shots, exist_ok=True)
        before = set(os.listdir(shots))
        subprocess.run(["weston-screenshooter"], cwd=shots, env=self.env, check=True, capture_output=True)
        taken = wait_until(lambda: set(os.listdir(shots)) - before, "weston's screenshot")
        shutil.move(os.path.join(shots, taken.pop()), path)
