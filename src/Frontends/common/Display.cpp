#include "Frontends/common/WindowFace.h"

#include "platform/files/FileDescriptor.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::frontend {

namespace {

const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The toolkit aborts the process when the display it is given does not
// answer, so the display is tried first, with the same library.
bool XServerAnswers()
{
    const char* display = Variable("DISPLAY");
    if (!display)
        return false;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display, &screen);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool WaylandAnswers()
{
    // A socket handed over by whoever started the program.
    if (Variable("WAYLAND_SOCKET"))
        return true;
    const char* name = Variable("WAYLAND_DISPLAY");
    if (!name)
        return false;
    std::filesystem::path path = name;
    if (!path.is_absolute()) {
        const char* runtime = Variable("XDG_RUNTIME_DIR");
        if (!runtime)
            return false;
        path = std::filesystem::path(runtime) / path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    const platform::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return socket && connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// The platform's name, without its options ("xcb:nomitshm") and fallbacks ("wayland;xcb").
std::string_view ChosenPlatform()
{
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    return chosen ? std::string_view(chosen).substr(0, std::strcspn(chosen, ":;")) : "";
}

} // namespace

bool HasUsableDisplay()
{
    const std::string_view platform = ChosenPlatform();
    if (platform == "xcb")
        return XServerAnswers();
    if (platform.starts_with("wayland"))
        return WaylandAnswers();
    if (!platform.empty())
        return true;
    return WaylandAnswers() || XServerAnswers();
}

bool HasVisibleDisplay()
{
    const std::string_view platform = ChosenPlatform();
    return platform != "offscreen" && platform != "minimal" && HasUsableDisplay();
}

} // namespace corvane::frontend
