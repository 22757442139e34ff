/*
 * Checks the firmware image's leading tag and pulls out the version text that follows the version
 * marker, reporting why the text was rejected when it is.
 */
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
    // Checked first because std::equal reads as many image bytes as the tag holds.
    if (image.size() < kFirmwareTag.size())
        return FirmwareTag::TooShort;
    return std::equal(kFirmwareTag.begin(), kFirmwareTag.end(), image.begin()) ? FirmwareTag::Valid
                                                                               : FirmwareTag::Invalid;
}

FirmwareVersionText ReadFirmwareVersion(const std::vector<unsigned char>& image, std::string& version)
{
    // Cleared at the start so that every return other than Found leaves it empty.
    version.clear();
    const auto marker =
        std::search(image.begin(), image.end(), kFirmwareVersionMarker.begin(), kFirmwareVersionMarker.end());
    if (marker == image.end())
        return FirmwareVersionText::NoMarker;
    const auto start = marker + static_cast<long>(kFirmwareVersionMarker.size());
    // When more than 32 bytes follow the marker, the search covers only the first 33, so an end
    // byte missing from them gives an end 33 past the start, which is TooLong; otherwise the
    // search runs to the image's end.
    const auto limit = image.end() - start > static_cast<long>(kMaxVersionLength)
                           ? start + static_cast<long>(kMaxVersionLength) + 1
                           : image.end();
    const auto end = std::find(start, limit, static_cast<unsigned char>(kFirmwareVersionEnd));
    if (end - start > static_cast<long>(kMaxVersionLength))
        return FirmwareVersionText::TooLong;
    // Reached only when at most 32 bytes follow the marker and none of them is the end byte.
    if (end == image.end())
        return FirmwareVersionText::Unterminated;
    if (std::any_of(start, end, [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        return FirmwareVersionText::ControlByte;
    version.assign(start, end);
    return FirmwareVersionText::Found;
}

} // namespace corvane::fwupdate::backend
