#pragma once

#include <string>

namespace corvane::platform {

// Whether this user is the one at a seat's screen now: one of the user's
// sessions is active, graphical (X11, Wayland, Mir) and the active session of
// its seat. That user is the one the seat's devices are given to ("uaccess").
struct SeatSessionCheck {
    bool active = false;
    // The session that matched, or why none did, for the journal.
    std::string detail;
};

SeatSessionCheck CheckActiveSeatSession();

} // namespace corvane::platform
