#include "fwupdate/backend/FirmwareImage.h"

#include "product/CameraImages.h"

#include <algorithm>
#include <string_view>

namespace corvane::fwupdate::backend {

namespace {

using product::kFirmwareTag;
using product::kFirmwareVersionEnd;
using product::kFirmwareVersionMarker;

constexpr std::size_t kMaxVersionLength = 32;

} // namespace

FirmwareTag CheckFirmwareTag(const std::vector<unsigned char>& image)
{
    if (image.size() < kFirmwareTag.size())
        return FirmwareTag::TooShort;
    return std::equal(kFirmwareTag.begin(), kFirmwareTag.end(), image.begin()) ? FirmwareTag::Valid
                                                                               : FirmwareTag::Invalid;
}

FirmwareVersionText ReadFirmwareVersion(const std::vector<unsigned char>& image, std::string& version)
{
    version.clear();
    const auto marker =
        std::search(image.begin(), image.end(), kFirmwareVersionMarker.begin(), kFirmwareVersionMarker.end());
    if (marker == image.end())
        return FirmwareVersionText::NoMarker;
    for (auto at = marker + static_cast<long>(kFirmwareVersionMarker.size());
         at != image.end() && *at != kFirmwareVersionEnd; ++at) {
        version.push_back(static_cast<char>(*at));
        if (version.size() > kMaxVersionLength)
            return FirmwareVersionText::TooLong;
    }
    return FirmwareVersionText::Found;
}

} // namespace corvane::fwupdate::backend
