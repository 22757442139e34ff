/*
 * Asks sd-login for this user's sessions and accepts the first one that is active, graphical and
 * the active session of its seat for this same user. Every string the library hands out is freed,
 * whether it matched or not.
 */
#include "platform/session/SeatSession.h"

#include <systemd/sd-login.h>

#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace corvane::platform {

namespace {

// Frees what sd-login hands out with malloc.
struct Owned {
    char* text = nullptr;
    ~Owned() { std::free(text); }
};

bool Graphical(std::string_view type)
{
    return type == "x11" || type == "wayland" || type == "mir";
}

bool IsSeatsActiveSession(const char* session)
{
    if (sd_session_is_active(session) <= 0)
        return false;
    Owned type;
    // Any other session type, such as a text console's, is refused.
    if (sd_session_get_type(session, &type.text) < 0 || !Graphical(type.text))
        return false;
    Owned seat;
    if (sd_session_get_seat(session, &seat.text) < 0)
        return false;
    Owned seatsActive;
    uid_t seatsUser = 0;
    if (sd_seat_get_active(seat.text, &seatsActive.text, &seatsUser) < 0)
        return false;
    // The seat's active user and its active session must both match, so another session of this
    // user on the same seat does not count.
    return seatsUser == getuid() && std::string_view(seatsActive.text) == session;
}

} // namespace

SeatSessionCheck CheckActiveSeatSession()
{
    char** sessions = nullptr;
    const int count = sd_uid_get_sessions(getuid(), 1, &sessions);
    // A count of zero skips the loop and leaves the default answer.
    if (count < 0)
        return {false, "the login manager cannot be asked"};
    SeatSessionCheck check{false, "no active graphical session of this user at a seat"};
    for (int i = 0; i < count; ++i) {
        if (!check.active && IsSeatsActiveSession(sessions[i]))
            check = {true, std::string("session ") + sessions[i]};
        std::free(sessions[i]);
    }
    std::free(sessions);
    return check;
}

} // namespace corvane::platform
