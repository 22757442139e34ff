/*
 * Parses, formats and compares guid values and converts them to and from canonical byte order.
 * Text is read with sscanf and written with snprintf, field by field. CanonicalBytes and
 * FromCanonicalBytes write Data1 to Data3 most significant byte first. Equality and ordering
 * instead compare StoredBytes, which writes them least significant byte first, so the sort order
 * differs from the text order.
 */
#include "util/guid.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace corvane::util {

namespace {

// The in-memory layout of the fields: little-endian, as on the platforms the
// identifier comes from.
std::array<std::uint8_t, 16> StoredBytes(const guid& g)
{
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(g.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        bytes[4 + i] = static_cast<std::uint8_t>(g.Data2 >> (8 * i));
        bytes[6 + i] = static_cast<std::uint8_t>(g.Data3 >> (8 * i));
    }
    std::memcpy(bytes.data() + 8, g.Data4.data(), 8);
    return bytes;
}

std::string Format(const guid& g, bool upper)
{
    const char* format =
        upper ? "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X" : "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x";
    // Thirty-six characters of text plus the NUL.
    char text[37];
    // Data1 is cast to match %08X; the 16-bit and 8-bit fields are promoted through the variadic
    // call.
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

} // namespace

guid::guid(const char* text)
{
    // The length check also catches a null pointer and text with trailing characters, which sscanf
    // would otherwise ignore.
    if (!text || std::strlen(text) != 36)
        throw std::invalid_argument("Invalid GUID format (unexpected length)");
    // data1 is unsigned long to match %lx, and only its low 32 bits are kept.
    unsigned long data1 = 0;
    unsigned int data2 = 0;
    unsigned int data3 = 0;
    unsigned int data4[8] = {};
    const int fields =
        std::sscanf(text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", &data1, &data2, &data3, &data4[0],
                    &data4[1], &data4[2], &data4[3], &data4[4], &data4[5], &data4[6], &data4[7]);
    // sscanf stops at the first field that fails to match, so any bad field leaves the count below
    // 11.
    if (fields != 11)
        throw std::invalid_argument("Invalid GUID format (unable to parse)");
    Data1 = static_cast<std::uint32_t>(data1);
    Data2 = static_cast<std::uint16_t>(data2);
    Data3 = static_cast<std::uint16_t>(data3);
    for (int i = 0; i < 8; ++i)
        Data4[i] = static_cast<std::uint8_t>(data4[i]);
}

std::array<std::uint8_t, 16> guid::CanonicalBytes() const
{
    std::array<std::uint8_t, 16> bytes{};
    // Data1 0x12345678 gives 12 34 56 78, the same order as its text form.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(Data1 >> (8 * (3 - i)));
    bytes[4] = static_cast<std::uint8_t>(Data2 >> 8);
    bytes[5] = static_cast<std::uint8_t>(Data2);
    bytes[6] = static_cast<std::uint8_t>(Data3 >> 8);
    bytes[7] = static_cast<std::uint8_t>(Data3);
    std::memcpy(bytes.data() + 8, Data4.data(), 8);
    return bytes;
}

guid guid::FromCanonicalBytes(const std::array<std::uint8_t, 16>& bytes)
{
    guid g;
    // This is the inverse of CanonicalBytes: bytes 12 34 56 78 rebuild Data1 as 0x12345678.
    g.Data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
              static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    g.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(g.Data4.data(), bytes.data() + 8, 8);
    return g;
}

std::string guid::ToString() const
{
    return Format(*this, false);
}

std::string guid::ToUpperString() const
{
    return Format(*this, true);
}

bool operator==(const guid& a, const guid& b)
{
    return StoredBytes(a) == StoredBytes(b);
}

bool operator<(const guid& a, const guid& b)
{
    // Because stored bytes are compared, Data1 0x01000000 (00 00 00 01) sorts before 0x00000002
    // (02 00 00 00).
    return StoredBytes(a) < StoredBytes(b);
}

} // namespace corvane::util
