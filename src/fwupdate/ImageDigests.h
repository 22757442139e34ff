#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace corvane::fwupdate {

// The digest list that the image tool writes beside the firmware images when
// the bundle is built, read in every form `sha256sum` writes and
// `sha256sum -c` reads: a line per image of 64 hexadecimal digits (either
// case), a blank, a blank or '*' (binary mode), and the file name, or the
// tagged form "SHA256 (name) = digits"; a leading backslash marks a name
// with "\\" and "\n" escapes. Lines may end in CR LF; blank lines are
// skipped.
inline constexpr const char* kImageDigestsFileName = "SHA256SUMS";

// File name -> digest text in lower case. Nothing when there is no such
// file. Throws std::runtime_error with the reason ("line 3 is not ...") when
// it cannot be read or a line is in none of the forms above.
std::optional<std::map<std::string, std::string>> ReadImageDigests(const std::filesystem::path& path);

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Text(std::span<const unsigned char> bytes);

} // namespace corvane::fwupdate
