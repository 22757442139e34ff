#pragma once

#include <string>

namespace corvane::frontend {

// Whether a window can be shown. With QT_QPA_PLATFORM unset, a Wayland or X
// display must be named (WAYLAND_DISPLAY, DISPLAY), answer within five
// seconds (tried in a child process, so that one that never answers costs
// only those), and have Qt's plug-in for it; when only one of the two can be
// used, QT_QPA_PLATFORM is set to it, so that Qt does not try the other.
// "xcb" and "wayland" there (alone or in a list, "wayland;xcb") need their
// display and plug-in; any other platform chosen (offscreen, eglfs, ...)
// draws without a display server.
bool HasUsableDisplay();
// Whether a person can see what is shown: a usable display that is not
// drawn off screen ("offscreen", "minimal").
bool HasVisibleDisplay();

// Shows the usage text in an informational alert and returns once the user
// has dismissed it. Needs a visible display.
void ShowUsageAlert(int argc, char* argv[], const std::string& usage);

// The window face: runs the application loop on the main thread and returns
// the process exit status. Needs a usable display.
int CorvaApplicationMain(int argc, char* argv[]);

} // namespace corvane::frontend
