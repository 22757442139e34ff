/*
 * Reads a device's serial number and product name. It fetches the device descriptor for their
 * string indexes, then string descriptor 0 for the language to ask in, then each string, and
 * decodes the UTF-16LE text to UTF-8. Each read uses a 255-byte buffer, the most that a
 * descriptor's one-byte length can describe.
 */
#include "platform/usb/UsbStrings.h"

#include <array>

namespace corvane::platform::usb {

namespace {

constexpr std::uint16_t kLanguageEnglishUs = 0x0409;

UsbStatus GetDescriptor(IUsbDevice& device, std::uint8_t type, std::uint8_t index, std::uint16_t language,
                        std::array<std::uint8_t, 255>& buffer, std::uint32_t& length)
{
    DeviceRequest request;
    request.bmRequestType = kRequestStandardDeviceIn;
    request.bRequest = kRequestGetDescriptor;
    // The descriptor type goes in the high byte and the index in the low byte; for strings, wIndex
    // carries the language id, and for the device descriptor it is 0.
    request.wValue = static_cast<std::uint16_t>(type << 8 | index);
    request.wIndex = language;
    request.wLength = static_cast<std::uint16_t>(buffer.size());
    request.pData = buffer.data();
    const UsbStatus status = device.DeviceRequest(request);
    length = request.wLenDone;
    return status;
}

void AppendUtf8(std::string& out, std::uint32_t code)
{
    // Encodes one code point in one to four bytes, chosen by range: U+20AC gives E2 82 AC.
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::optional<std::string> ReadString(IUsbDevice& device, std::uint8_t index, std::uint16_t language)
{
    // Index 0 means the device names no such string, so no request is sent.
    if (index == 0)
        return std::nullopt;
    std::array<std::uint8_t, 255> buffer{};
    std::uint32_t length = 0;
    if (GetDescriptor(device, kDescriptorString, index, language, buffer, length) != kUsbSuccess || length < 2 ||
        buffer[1] != kDescriptorString)
        return std::nullopt;
    return DecodeStringDescriptor(buffer.data(), length);
}

} // namespace

std::string DecodeStringDescriptor(const std::uint8_t* data, std::size_t length)
{
    if (length == 0)
        return {};
    // The descriptor's own bLength limits the decode when more bytes arrived than it declares. For
    // example, {0x06, 0x03, 'A', 0, 'B', 0} decodes to "AB".
    if (length > data[0])
        length = data[0];
    std::string text;
    for (std::size_t i = 2; i + 1 < length; i += 2) {
        std::uint32_t unit = data[i] | data[i + 1] << 8;
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // U+1F600. Any other value in the surrogate range, or a high surrogate at the end, becomes
        // U+FFFD.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < length) {
            const std::uint32_t low = data[i + 2] | data[i + 3] << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000)
            unit = 0xFFFD;
        AppendUtf8(text, unit);
    }
    return text;
}

UsbDeviceStrings ReadDeviceStrings(IUsbDevice& device)
{
    std::array<std::uint8_t, 255> buffer{};
    std::uint32_t length = 0;
    if (GetDescriptor(device, kDescriptorDevice, 0, 0, buffer, length) != kUsbSuccess || length < 18)
        return {};
    // Bytes 15 and 16 of the standard device descriptor hold iProduct and iSerialNumber.
    const std::uint8_t productIndex = buffer[15];
    const std::uint8_t serialIndex = buffer[16];

    std::uint16_t language = kLanguageEnglishUs;
    // String descriptor 0 lists the supported language ids; the first one is used, and English
    // (US) stays when the list cannot be read or is empty.
    if (GetDescriptor(device, kDescriptorString, 0, 0, buffer, length) == kUsbSuccess && length >= 4 && buffer[0] >= 4)
        language = static_cast<std::uint16_t>(buffer[2] | buffer[3] << 8);

    return UsbDeviceStrings{ReadString(device, serialIndex, language), ReadString(device, productIndex, language)};
}

} // namespace corvane::platform::usb
