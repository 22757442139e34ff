/*
 * Builds the byte images of the USB descriptors an emulated camera reports: device, configuration,
 * language list and strings. The configuration holds an interface association, a video control
 * interface with its class-specific units and interrupt endpoint, and a video streaming interface
 * whose formats and frame sizes come from StreamingFormats. Small helpers append bytes and
 * little-endian integers to a vector. Each block that has a total-length field is built first and
 * its length patched in at the end. ConfigurationLength predicts the configuration's size without
 * building the streaming part.
 */
#include "emulation/CameraDescriptors.h"

#include "platform/usb/DeviceRequest.h"

#include <bit>
#include <cstdio>

namespace corvane::emulation {

namespace usb = platform::usb;

// Each unit's three bytes are its control bitmap, with bit n of the little-endian value set for
// control n+1, matching the notes. For example, 0x0C sets the bits for controls 3 and 4. The bits
// set also give the unit's control count.
const std::array<ExtensionUnitDescription, 4> kExtensionUnits{{
    // EEPROM address (3) and access (4).
    {kTestDebugUnitId, "1f5d4ca9-de11-4487-840d-50933c8ec8d1", {0x0C, 0x00, 0x00}},
    // Firmware data (3), command (4) and result (5).
    {kAitCustomUnitId, "23e49ed0-1178-4f31-ae52-d2fb8a8d3b48", {0x1C, 0x00, 0x00}},
    // Firmware version (1) and EEPROM version (3).
    {kDeviceInfoUnitId, "69678ee4-410f-40db-a850-7420d7d8240e", {0x05, 0x00, 0x00}},
    // Reboot (17).
    {kPeripheralControlUnitId, "ffe52d21-8030-4e2c-82d9-f587d00540bd", {0x00, 0x00, 0x01}},
}};

namespace {

constexpr std::uint8_t kClassSpecificInterface = 0x24;
constexpr std::uint8_t kClassSpecificEndpoint = 0x25;
constexpr std::uint8_t kInterfaceAssociation = 0x0B;

// Low byte first, as descriptor fields are stored; only the low 16 bits are kept.
void Put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, unsigned long value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The GUID as it lies in a descriptor: the first three groups little-endian,
// the last eight bytes in text order.
void PutGuid(std::vector<std::uint8_t>& out, const char* text)
{
    // Parts start at zero, so if sscanf stops at a mismatch, the parts it did not reach are
    // written as zero.
    unsigned long data1 = 0;
    unsigned data2 = 0;
    unsigned data3 = 0;
    unsigned data4[8] = {};
    std::sscanf(text, "%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &data1, &data2, &data3, &data4[0], &data4[1], &data4[2],
                &data4[3], &data4[4], &data4[5], &data4[6], &data4[7]);
    Put32(out, data1);
    Put16(out, data2);
    Put16(out, data3);
    for (unsigned byte : data4)
        out.push_back(static_cast<std::uint8_t>(byte));
}

void Append(std::vector<std::uint8_t>& out, std::initializer_list<unsigned> bytes)
{
    for (unsigned byte : bytes)
        out.push_back(static_cast<std::uint8_t>(byte));
}

std::vector<std::uint8_t> VideoControlDescriptors()
{
    // Each unit names its source by id: the processing unit names the camera terminal, and each
    // extension unit and the output terminal name the processing unit.
    std::vector<std::uint8_t> out;
    // Header; its total length is patched in below.
    Append(out, {13, kClassSpecificInterface, 0x01, 0x00, 0x01, 0, 0});
    Put32(out, 48000000);
    Append(out, {1, kVideoStreamingInterface});

    // Camera terminal: auto-exposure mode, exposure time, focus, zoom, pan/tilt, privacy.
    Append(out, {18, kClassSpecificInterface, 0x02, kCameraTerminalId, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x2A,
                 0x0A, 0x04});
    // Processing unit: brightness, contrast, hue, saturation, sharpness, gamma, white balance, gain, power line.
    Append(out, {11, kClassSpecificInterface, 0x05, kProcessingUnitId, kCameraTerminalId, 0, 0, 2, 0x7F, 0x17, 0});

    // Each extension unit takes 4 leading bytes, 16 GUID bytes and 8 more, which adds up to the 28
    // its first byte declares.
    for (const auto& unit : kExtensionUnits) {
        // The number of set bits in the bitmap is the control count; for example, 0x1C, 0x00, 0x00
        // gives 3.
        const auto controls = static_cast<std::uint8_t>(
            std::popcount(unit.controls[0]) + std::popcount(unit.controls[1]) + std::popcount(unit.controls[2]));
        Append(out, {24 + 1 + 3, kClassSpecificInterface, 0x06, unit.unitId});
        PutGuid(out, unit.guid);
        Append(out, {controls, 1, kProcessingUnitId, 3, unit.controls[0], unit.controls[1], unit.controls[2], 0});
    }

    // Output terminal: USB streaming.
    Append(out, {9, kClassSpecificInterface, 0x03, kOutputTerminalId, 0x01, 0x01, 0, kProcessingUnitId, 0});

    // The total of all class-specific control descriptors, header included, goes into the header's
    // length bytes at offsets 5 and 6.
    out[5] = static_cast<std::uint8_t>(out.size());
    out[6] = static_cast<std::uint8_t>(out.size() >> 8);
    return out;
}

// AppendFrame's fields add up to exactly 30 bytes (5 + 2 + 2 + 4 + 4 + 4 + 4 + 1 + 4);
// ConfigurationLength relies on this.
constexpr unsigned kFrameLength = 30;

void AppendFrame(std::vector<std::uint8_t>& out, std::uint8_t index, unsigned width, unsigned height)
{
    Append(out, {kFrameLength, kClassSpecificInterface, 0x07, index, 0});
    Put16(out, width);
    Put16(out, height);
    // Bit rate is width × height × 16 bits × 30 frames; for 1280x720 that is 442368000. The buffer
    // size below is 2 bytes a pixel, 1843200.
    Put32(out, static_cast<unsigned long>(width) * height * 16 * 30);
    Put32(out, static_cast<unsigned long>(width) * height * 16 * 30);
    Put32(out, static_cast<unsigned long>(width) * height * 2);
    // Frame intervals are in 100 ns units, so this is one thirtieth of a second, given as both the
    // default and the single discrete interval.
    Put32(out, 333333);
    out.push_back(1);
    Put32(out, 333333);
}

std::vector<std::uint8_t> VideoStreamingDescriptors(const StreamingFormats& streaming)
{
    std::vector<std::uint8_t> out;
    // Input header with one bmaControls byte per format; its total length is
    // patched in below.
    Append(out, {13u + streaming.formats, kClassSpecificInterface, 0x01, streaming.formats, 0, 0, 0x82, 0,
                 kOutputTerminalId, 0, 0, 0, 1});
    out.insert(out.end(), streaming.formats, 0);
    for (unsigned format = 1; format <= streaming.formats; ++format) {
        // MJPEG; the first frame size is 1280x720 at 30 frames a second, the
        // others smaller steps of it.
        Append(out, {11, kClassSpecificInterface, 0x06, format, streaming.frameSizes, 1, 1, 0, 0, 0, 0});
        for (unsigned frame = 0; frame < streaming.frameSizes; ++frame)
            AppendFrame(out, static_cast<std::uint8_t>(frame + 1), 1280 - 4 * frame, 720 - 2 * frame);
        // Colour matching: BT.709, BT.709, SMPTE 170M.
        Append(out, {6, kClassSpecificInterface, 0x0D, 1, 1, 4});
    }

    // This header keeps its total length at offsets 4 and 5.
    out[4] = static_cast<std::uint8_t>(out.size());
    out[5] = static_cast<std::uint8_t>(out.size() >> 8);
    return out;
}

} // namespace

std::vector<std::uint8_t> DeviceDescriptor(const DeviceDescriptorFields& fields)
{
    std::vector<std::uint8_t> out;
    // USB 2.0, miscellaneous class with interface association, 64-byte endpoint 0.
    Append(out, {18, usb::kDescriptorDevice, 0x00, 0x02, 0xEF, 0x02, 0x01, 64});
    Put16(out, fields.vendorId);
    Put16(out, fields.productId);
    Put16(out, fields.releaseNumber);
    // A string index of 0 tells the host there is no such string, so the product name and serial
    // are offered only when the fields say so.
    Append(out, {kManufacturerStringIndex, fields.hasProductName ? kProductStringIndex : 0u,
                 fields.hasSerialNumber ? kSerialStringIndex : 0u, 1});
    return out;
}

std::size_t ConfigurationLength(const StreamingFormats& streaming)
{
    // Built once with no formats. Each format then adds 1 control byte, an 11-byte format
    // descriptor and a 6-byte colour descriptor, plus 30 bytes per frame size. Example: 2 formats
    // of 3 sizes add 36 + 180 = 216 bytes.
    static const std::size_t withoutStreaming = ConfigurationDescriptor({0, 0}).size();
    return withoutStreaming + streaming.formats * (1u + 11u + 6u) +
           std::size_t{streaming.formats} * streaming.frameSizes * kFrameLength;
}

std::vector<std::uint8_t> ConfigurationDescriptor(const StreamingFormats& streaming)
{
    std::vector<std::uint8_t> out;
    // Configuration 1, two interfaces, bus-powered, 500 mA; total length patched below.
    Append(out, {9, usb::kDescriptorConfiguration, 0, 0, 2, 1, 0, 0x80, 250});
    Append(out, {8, kInterfaceAssociation, kVideoControlInterface, 2, usb::kClassVideo, 0x03, 0, 0});

    Append(out, {9, usb::kDescriptorInterface, kVideoControlInterface, 0, 1, usb::kClassVideo,
                 usb::kSubclassVideoControl, 0, 0});
    const auto control = VideoControlDescriptors();
    out.insert(out.end(), control.begin(), control.end());
    Append(out, {7, usb::kDescriptorEndpoint, 0x81, 0x03, 16, 0, 8});
    Append(out, {5, kClassSpecificEndpoint, 0x03, 16, 0});

    Append(out, {9, usb::kDescriptorInterface, kVideoStreamingInterface, 0, 1, usb::kClassVideo,
                 usb::kSubclassVideoStreaming, 0, 0});
    const auto formats = VideoStreamingDescriptors(streaming);
    out.insert(out.end(), formats.begin(), formats.end());
    Append(out, {7, usb::kDescriptorEndpoint, 0x82, 0x02, 0x00, 0x02, 0});

    // The total length covers the whole configuration, so it is patched only after every interface
    // and endpoint is in.
    out[2] = static_cast<std::uint8_t>(out.size());
    out[3] = static_cast<std::uint8_t>(out.size() >> 8);
    return out;
}

std::vector<std::uint8_t> LanguagesDescriptor()
{
    // A single language id, stored low byte first.
    return {4, usb::kDescriptorString, 0x09, 0x04};
}

// Converts UTF-8 to UTF-16LE, replacing each malformed sequence with U+FFFD. It stops adding units
// before the descriptor would pass 254 bytes, since its length must fit in the first byte.
std::vector<std::uint8_t> StringDescriptor(const std::string& text)
{
    std::vector<std::uint8_t> out{0, usb::kDescriptorString};
    // Any unit that would push the descriptor past 254 bytes is dropped.
    auto put = [&out](unsigned unit) {
        if (out.size() + 2 <= 254)
            Put16(out, unit);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of continuation bytes; a stray continuation byte (0x80 to
        // 0xBF) gives -1 and is replaced.
        const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        std::uint32_t code = extra == 0   ? lead
                             : extra == 1 ? (lead & 0x1F)
                             : extra == 2 ? (lead & 0x0F)
                                          : (lead & 0x07);
        // Also invalid when the sequence would run past the end of the text. Only the lead byte is
        // then consumed, and the next byte is decoded afresh.
        bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        i += valid ? static_cast<std::size_t>(extra) + 1 : 1;
        if (!valid || code > 0x10FFFF)
            code = 0xFFFD;
        // Code points above U+FFFF become a surrogate pair; for example, U+1F600 gives 0xD83D,
        // then 0xDE00.
        if (code >= 0x10000) {
            // A pair is written whole or not at all, so the string never ends on a lone high
            // surrogate.
            if (out.size() + 4 > 254)
                break;
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
    }
    // The length counts the two header bytes; for example, "AB" gives 6.
    out[0] = static_cast<std::uint8_t>(out.size());
    return out;
}

} // namespace corvane::emulation
