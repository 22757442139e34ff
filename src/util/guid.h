#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvane::util {

// A 16-byte identifier laid out as a Windows GUID. Ordering compares the
// stored bytes (fields little-endian), as a map key needs nothing more.
struct guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    guid() = default;
    // Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (either case); throws
    // std::invalid_argument on another length or an unparsable text.
    explicit guid(const char* text);

    // The 16 bytes in canonical order: the order the text form writes them.
    std::array<std::uint8_t, 16> CanonicalBytes() const;
    static guid FromCanonicalBytes(const std::array<std::uint8_t, 16>& bytes);

    // Lower-case 36-character text form.
    std::string ToString() const;
    // Upper-case 36-character text form.
    std::string ToUpperString() const;

    friend bool operator==(const guid& a, const guid& b);
    friend bool operator<(const guid& a, const guid& b);
};

} // namespace corvane::util
