#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace corvane::fwupdate {

// The digest list that the image tool writes beside the firmware images when
// the bundle is built, in the form `sha256sum -c` reads: one line per image,
// 64 lower-case hexadecimal digits, two spaces, the file name.
inline constexpr const char* kImageDigestsFileName = "SHA256SUMS";

// File name -> digest text. Nothing when the file cannot be read or a line
// is not in the form above.
std::optional<std::map<std::string, std::string>> ReadImageDigests(const std::filesystem::path& path);

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Text(std::span<const unsigned char> bytes);

} // namespace corvane::fwupdate
