#include "Frontends/common/WindowFace.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace corvane::frontend {

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

bool HasUsableDisplay()
{
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    // The platform's name, without its options ("xcb:nomitshm") and fallbacks ("wayland;xcb").
    const std::string_view platform = chosen ? std::string_view(chosen).substr(0, std::strcspn(chosen, ":;")) : "";
    if (platform == "xcb")
        return IsSet("DISPLAY");
    if (platform.starts_with("wayland"))
        return IsSet("WAYLAND_DISPLAY");
    if (!platform.empty())
        return true;
    return IsSet("WAYLAND_DISPLAY") || IsSet("DISPLAY");
}

} // namespace corvane::frontend
