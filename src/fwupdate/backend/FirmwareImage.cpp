#include "fwupdate/backend/FirmwareImage.h"

#include <algorithm>
#include <string_view>

namespace corvane::fwupdate::backend {

namespace {

constexpr std::string_view kTag = "AIT842";
constexpr std::string_view kVersionMarker = "VERSIONMAGIC<";
constexpr std::size_t kMaxVersionLength = 32;

} // namespace

FirmwareTag CheckFirmwareTag(const std::vector<unsigned char>& image)
{
    if (image.size() < kTag.size())
        return FirmwareTag::TooShort;
    return std::equal(kTag.begin(), kTag.end(), image.begin()) ? FirmwareTag::Valid : FirmwareTag::Invalid;
}

FirmwareVersionText ReadFirmwareVersion(const std::vector<unsigned char>& image, std::string& version)
{
    version.clear();
    const auto marker = std::search(image.begin(), image.end(), kVersionMarker.begin(), kVersionMarker.end());
    if (marker == image.end())
        return FirmwareVersionText::NoMarker;
    for (auto at = marker + static_cast<long>(kVersionMarker.size()); at != image.end() && *at != '>'; ++at) {
        version.push_back(static_cast<char>(*at));
        if (version.size() > kMaxVersionLength)
            return FirmwareVersionText::TooLong;
    }
    return FirmwareVersionText::Found;
}

} // namespace corvane::fwupdate::backend
