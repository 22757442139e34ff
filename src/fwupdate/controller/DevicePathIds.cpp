// GCC 12 reports a false maybe-uninitialized inside <regex> at -O2 with the
// sanitizers; it concerns the library's own code, of which this file is the
// only user.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "fwupdate/controller/DevicePathIds.h"

#include <charconv>
#include <regex>

namespace corvane::fwupdate::controller {

namespace {

unsigned short ParseId(const std::ssub_match& group)
{
    const std::string text = group.str();
    unsigned int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && value <= 0xFFFF ? static_cast<unsigned short>(value) : 0;
}

} // namespace

std::optional<DevicePathIds> FindDevicePathIds(const std::string& devicePath)
{
    static const std::regex ids("VID_([[:xdigit:]]{4})&PID_([[:xdigit:]]{4})",
                                std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    if (!std::regex_search(devicePath, match, ids))
        return std::nullopt;
    return DevicePathIds{ParseId(match[1]), ParseId(match[2])};
}

} // namespace corvane::fwupdate::controller
