"""The window as a person meets it: real keys through a real display server
(CORVA_DISPLAY_SERVER: x11 or wayland), the window read through the
accessibility bus. Each page's Return and Escape, the licence, the
question about the log's upload, a whole update and a close refused while
it runs."""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from display_session import DisplaySession, wait_until  # noqa: E402
from window_under_test import WindowUnderTest  # noqa: E402

SERVER = os.environ.get("CORVA_DISPLAY_SERVER", "x11")
PROGRAM = os.environ["CORVA_PROGRAM"]
session = None

START_BUTTONS = ["Never", "Update later", "Update now"]
UPDATED = "The update has finished"


def setUpModule():
    global session
    session = DisplaySession(SERVER, os.environ.get("CORVA_TEST_KEYS_MODULE")).start()


def tearDownModule():
    session.stop()


class WindowTest(unittest.TestCase):
    def open(self, profile="camera-outdated", **kwargs):
        window = WindowUnderTest(session, PROGRAM, profile, **kwargs)
        self.addCleanup(window.close)
        return window

    def assertEnds(self, window, code):
        self.assertEqual(window.wait_for_end(), code, window.output()[-3000:])

    def press(self, key):
        session.key(key)

    def wait_for_buttons(self, window, names):
        wait_until(lambda: window.usable_buttons() == sorted(names), f"the buttons {names}")

    def tab(self, window):
        """Presses Tab and waits for the focus to move. In a text with links
        Tab first selects the link and the text keeps the focus, so a focus
        that stays put is waited for only briefly."""
        before = window.focused()
        self.press("Tab")
        try:
            wait_until(lambda: window.focused() not in (None, before), "the focus to move", timeout=2)
        except AssertionError:
            pass

    def focus_on(self, window, name, link=False):
        """Tabs to the named button or option, or to the text that holds
        the named link and then to the link."""
        for _ in range(20):
            focused = window.focused()
            if focused and (focused[1] == name or (link and name in focused[1])):
                if link:
                    self.press("Tab")
                return
            self.tab(window)
        self.fail(f"Tab never reached {name!r}")


class StartPageAndLicence(WindowTest):
    def test_escape_does_nothing_and_return_always_shows_the_licence(self):
        window = self.open()
        self.wait_for_buttons(window, START_BUTTONS)
        self.press("Escape")
        for _ in range(2):
            self.press("Return")
            wait_until(window.panel_open, "the licence")
            self.assertEqual(window.usable_buttons(), ["Agree", "Disagree"])
            self.press("Escape")
            self.wait_for_buttons(window, START_BUTTONS)
            self.assertFalse(window.panel_open())
        self.assertEqual(window.updates_started(), 0)

    def test_return_on_a_camera_that_needs_nothing_does_nothing(self):
        for profile in ("camera-current", "no-camera"):
            with self.subTest(profile):
                window = self.open(profile)
                self.press("Return")
                self.press("space")
                self.press("Escape")
                self.press("ctrl+q")
                self.assertEnds(window, 23)
                self.assertEqual(window.updates_started(), 0)


class NeverAndLater(WindowTest):
    def choose_cancel_and_choose_again(self, window, button):
        """Return on the start page's button opens its page, Escape cancels
        it, and Space on the same button opens it again."""
        self.wait_for_buttons(window, START_BUTTONS)
        self.focus_on(window, button)
        self.press("Return")
        self.wait_for_buttons(window, ["Cancel", "Confirm"])
        self.press("Escape")
        self.wait_for_buttons(window, START_BUTTONS)
        self.focus_on(window, button)
        self.press("space")
        self.wait_for_buttons(window, ["Cancel", "Confirm"])

    def test_never_escape_cancels_and_return_confirms(self):
        window = self.open()
        self.choose_cancel_and_choose_again(window, "Never")
        self.press("Return")
        self.assertEnds(window, 3)

    def test_later_escape_cancels_and_return_confirms_the_chosen_delay(self):
        window = self.open()
        self.choose_cancel_and_choose_again(window, "Update later")
        # Tab enters the options at the chosen one; the arrows move the choice.
        self.focus_on(window, "In one week")
        self.press("Up")
        wait_until(lambda: window.focused() == ("radio button", "Tomorrow")
                   and window.has_state(window.buttons_and_options()["Tomorrow"], "CHECKED"), "Tomorrow chosen")
        self.press("Return")
        self.assertEnds(window, 22)
        self.assertEqual(window.updates_started(), 0)


class Panels(WindowTest):
    def test_return_and_escape_close_the_release_notes(self):
        window = self.open()
        self.wait_for_buttons(window, START_BUTTONS)
        for key in ("Return", "Escape"):
            self.focus_on(window, "Release notes", link=True)
            self.press("Return")
            wait_until(lambda: window.usable_buttons() == ["Close"], "the release notes")
            self.press(key)
            self.wait_for_buttons(window, START_BUTTONS)
        self.assertEqual(window.updates_started(), 0)


class UploadQuestion(WindowTest):
    QUESTION = ["Don't send", "Send", "Show log"]

    def test_escape_on_the_question_keeps_the_log_and_the_answer(self):
        window = self.open(upload=None)
        self.wait_for_buttons(window, START_BUTTONS)
        self.press("ctrl+q")
        self.wait_for_buttons(window, self.QUESTION)
        self.assertTrue(window.panel_open())
        self.assertEqual(window.focused(), ("push button", "Send"))
        self.press("Escape")
        self.assertEnds(window, 23)
        self.assertIn("upload = never", window.upload_answer())
        self.assertNotIn("Error sending debug log.", window.output())

    def test_return_on_show_log_shows_it_and_return_then_sends(self):
        window = self.open(upload=None)
        self.wait_for_buttons(window, START_BUTTONS)
        self.focus_on(window, "Never")
        self.press("Return")
        self.wait_for_buttons(window, ["Cancel", "Confirm"])
        self.press("Return")
        self.wait_for_buttons(window, self.QUESTION)
        self.focus_on(window, "Show log")
        self.press("Return")
        self.wait_for_buttons(window, ["Don't send", "Send"])
        self.assertEqual(window.focused(), ("push button", "Send"))
        self.assertIsNone(window.upload_answer())
        self.press("Return")
        self.assertEnds(window, 3)
        self.assertIn("upload = always", window.upload_answer())
        # The test's store settings lead nowhere: the upload was tried.
        self.assertIn("Error sending debug log.", window.output())


class WholeUpdate(WindowTest):
    def test_keys_through_an_update_to_its_close(self):
        window = self.open(time_scale="4")
        self.wait_for_buttons(window, START_BUTTONS)
        self.press("Return")
        wait_until(window.panel_open, "the licence")
        self.press("Return")
        wait_until(lambda: window.updates_started() == 1 and not window.buttons(), "the update page")

        # Closing is refused with a shake of the contents inside the window,
        # which a person sees on Wayland too; no key presses anything.
        title = window.node("label", "Corva Vista 4K Firmware Update")
        left = window.left_in_window(title)
        self.press("ctrl+q")
        wait_until(lambda: window.left_in_window(title) != left, "the contents to shake", timeout=10)
        for key in ("Return", "KP_Enter", "space", "Escape", "ctrl+q"):
            self.press(key)
        if SERVER == "x11":
            self.press("alt+F4")
        wait_until(lambda: window.usable_buttons() == ["Close"] and window.shows_text(UPDATED),
                   "the completed page", timeout=120)
        self.assertFalse(window.ended())

        self.press("Escape")
        self.press("Return")
        self.assertEnds(window, 0)
        self.assertEqual(window.updates_started(), 1)
        self.assertIn('"exitCode": 0', window.output())

    @unittest.skipUnless(SERVER == "x11", "the pointer through the X server")
    def test_return_after_an_update_started_with_the_mouse_closes(self):
        window = self.open()
        self.wait_for_buttons(window, START_BUTTONS)
        self.click(window, "Update now")
        wait_until(window.panel_open, "the licence")
        self.click(window, "Agree")
        wait_until(lambda: window.usable_buttons() == ["Close"] and window.shows_text(UPDATED),
                   "the completed page", timeout=120)
        self.press("Return")
        self.assertEnds(window, 0)
        self.assertEqual(window.updates_started(), 1)

    def click(self, window, name):
        x, y = window.centre(window.buttons()[name])
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=session.env, check=True)


class CameraList(WindowTest):
    def test_arrows_choose_the_second_of_two_cameras_and_it_alone_is_updated(self):
        window = self.open("two-cameras", time_scale="4")
        # The list has the focus and nothing is chosen: Return updates nothing.
        wait_until(lambda: len(window.rows()[0]) == 2 and window.focused()
                   and window.focused()[0] in ("list", "list item"), "the list of cameras with the focus")
        rows, chosen = window.rows()
        self.assertEqual(chosen, [])
        self.assertEqual(window.usable_buttons(), ["Never", "Update later"])
        for row, (place, serial) in zip(rows, [("usb-1-2", "CV0000000001"), ("usb-1-3", "CV0000000002")]):
            self.assertIn(f"Corva Camera at {place}, serial number {serial}", row)
            self.assertIn("Version 1.1, can be updated to 1.2", row)
        self.press("Return")
        self.assertFalse(window.panel_open())

        self.press("Down")
        wait_until(lambda: window.rows()[1] == [rows[1]] and "Update now" in window.usable_buttons(),
                   "the second camera chosen")
        self.assertEqual(window.focused()[0], "list")
        self.assertEqual(window.focused_row(), rows[1])
        self.capture(window)
        self.press("Return")
        wait_until(window.panel_open, "the licence")
        self.press("Return")
        wait_until(lambda: window.usable_buttons() == ["Close"] and window.shows_text(UPDATED),
                   "the completed page", timeout=120)
        self.press("Return")
        self.assertEnds(window, 0)
        self.assertEqual(window.updates_started(), 1)
        firmware = window.camera_firmware()
        self.assertEqual(firmware["CV0000000002"], "2.6.5012")
        self.assertEqual(firmware.get("CV0000000001", "2.5.4660"), "2.5.4660")

    def capture(self, window):
        box = window.box() if SERVER == "x11" else None
        session.screenshot(os.path.join(os.environ["CORVA_SCREENSHOT_DIR"], SERVER, "en", "1-camera-list.png"), box)


class NameAndIcon(WindowTest):
    DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "desktop",
                                 "com.corva.fwupdate.desktop")

    @unittest.skipUnless(SERVER == "x11", "the X11 window's properties")
    def test_the_window_carries_its_icon_and_the_class_its_desktop_entry_names(self):
        window = self.open()
        windows = subprocess.run(["xdotool", "search", "--pid", str(window.process.pid)], env=session.env,
                                 capture_output=True, text=True).stdout.split()
        properties = [subprocess.run(["xprop", "-id", id, "_NET_WM_ICON", "WM_CLASS"], env=session.env,
                                     capture_output=True, text=True).stdout for id in windows]
        self.assertTrue(any("Icon (" in found for found in properties), "no window has an icon")
        with open(self.DESKTOP_ENTRY) as entry:
            wm_class = next(line.split("=", 1)[1].strip() for line in entry if line.startswith("StartupWMClass="))
        self.assertTrue(any(f'WM_CLASS(STRING) = "{wm_class}", "{wm_class}"' in found for found in properties))


@unittest.skipUnless(SERVER == "wayland", "a session with Wayland alone")
class WaylandAlone(WindowTest):
    """WAYLAND_DISPLAY without DISPLAY, and no platform chosen for Qt."""

    ALONE = {"DISPLAY": None, "QT_QPA_PLATFORM": None, "CORVA_BUNDLE_DIR": os.environ.get("CORVA_STAGED_BUNDLE")}

    def test_the_window_opens_with_the_plugin(self):
        window = self.open(extra_env=self.ALONE)
        self.wait_for_buttons(window, START_BUTTONS)

    def test_without_the_plugin_the_program_says_so_and_help_still_prints(self):
        # Qt reads qt.conf beside the program: a copy of it whose plug-in
        # folder is empty.
        folder = os.path.join(session.dir, "hidden-plugins")
        os.makedirs(os.path.join(folder, "bin"))
        os.makedirs(os.path.join(folder, "plugins", "platforms"))
        program = os.path.join(folder, "bin", "corva-fwupdate")
        shutil.copy2(PROGRAM, program)
        with open(os.path.join(folder, "bin", "qt.conf"), "w") as conf:
            conf.write(f"[Paths]\nPlugins = {os.path.join(folder, 'plugins')}\n")
        env = dict(session.env, CORVA_USB_BACKEND="emulated", XDG_STATE_HOME=os.path.join(folder, "state"),
                   CORVA_HISTORY_DIR=os.path.join(folder, "history"),
                   CORVA_LOCK_DIR=folder, CORVA_EMULATED_STATE=os.path.join(folder, "camera.json"))
        env.update(self.ALONE)
        env = {name: value for name, value in env.items() if value is not None}

        window = subprocess.run([program], env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual(window.returncode, 1, window.stderr)
        self.assertIn("No display is available for the window.", window.stderr)

        usage = subprocess.run([program, "-h"], env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual(usage.returncode, 0, usage.stderr)
        self.assertIn("--silentupdate", usage.stdout)


class Screenshots(WindowTest):
    LANGUAGES = {
        "en": {"LANGUAGE": "en", "LANG": "C.UTF-8"},
        "ja": {"LANGUAGE": "ja", "LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"},
    }

    def capture(self, window, language, name):
        box = window.box(scale=2) if SERVER == "x11" else None
        session.screenshot(os.path.join(os.environ["CORVA_SCREENSHOT_DIR"], SERVER, language, name + ".png"), box)

    def test_pages_one_four_and_five_at_scale_two_with_the_focus(self):
        for language, environment in self.LANGUAGES.items():
            with self.subTest(language):
                window = self.open(time_scale="2", extra_env=dict(environment, QT_SCALE_FACTOR="2"))
                wait_until(lambda: len(window.usable_buttons()) == 3 and window.focused(), "the start page")
                self.capture(window, language, "1-start")
                self.press("Return")
                wait_until(window.panel_open, "the licence")
                self.press("Return")
                wait_until(lambda: window.updates_started() == 1 and not window.buttons(), "the update page")
                self.capture(window, language, "4-updating")
                wait_until(lambda: len(window.usable_buttons()) == 1 and window.focused(), "the completed page",
                           timeout=120)
                self.capture(window, language, "5-completed")
                self.press("Return")
                self.assertEnds(window, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
