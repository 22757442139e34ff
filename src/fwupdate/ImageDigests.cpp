/*
 * Parses a sha256sum-style digest list into a map from image file name to lower-case digest, and
 * computes SHA-256 of a byte span in the same lower-case hex form. ReadImageDigests splits the
 * file into lines, skips blank ones and hands each to ParseLine. ParseLine picks the tagged or
 * untagged form, checks the digits with DigestText and decodes escaped names with Unescaped. Any
 * line that fails stops the whole read with an exception.
 */
#include "fwupdate/ImageDigests.h"

#include "platform/files/RegularFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace corvane::fwupdate {

namespace {

constexpr std::size_t kDigestDigits = 64;
constexpr std::string_view kTag = "SHA256 (";
constexpr std::string_view kTagEnd = ") = ";

std::optional<std::string> DigestText(std::string_view text)
{
    // Exactly 64 digits, the hex length of a 32-byte SHA-256 digest; lower-casing lets an
    // upper-case list match Sha256Text.
    if (text.size() != kDigestDigits || !std::ranges::all_of(text, [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    std::string digest(text);
    std::ranges::transform(digest, digest.begin(), [](unsigned char c) { return std::tolower(c); });
    return digest;
}

// The name of an escaped line: "\\" for a backslash, "\n" for a line feed.
std::optional<std::string> Unescaped(std::string_view name)
{
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            result.push_back(name[i]);
            continue;
        }
        // A backslash at the very end, or before anything but a backslash or n, makes the name
        // invalid; the text a\nb yields a, a line feed and b.
        if (++i == name.size())
            return std::nullopt;
        if (name[i] == '\\')
            result.push_back('\\');
        else if (name[i] == 'n')
            result.push_back('\n');
        else
            return std::nullopt;
    }
    return result;
}

struct Entry {
    std::string name;
    std::string digest;
};

std::optional<Entry> ParseLine(std::string_view line)
{
    // The marking backslash comes before either form, so it is stripped before the form is chosen.
    const bool escaped = line.starts_with('\\');
    if (escaped)
        line.remove_prefix(1);
    std::optional<std::string> digest;
    std::string_view name;
    if (line.starts_with(kTag)) {
        // The last ") = " ends the name, so a name that itself contains ") = " stays whole.
        const std::size_t end = line.rfind(kTagEnd);
        if (end == std::string_view::npos || end < kTag.size())
            return std::nullopt;
        name = line.substr(kTag.size(), end - kTag.size());
        digest = DigestText(line.substr(end + kTagEnd.size()));
    } else {
        // Digits fill columns 0 to 63, column 64 is a blank and 65 a blank or '*'; the name starts
        // at 66, and a bare 66-character line leaves it empty, which is rejected below.
        if (line.size() < kDigestDigits + 2 || line[kDigestDigits] != ' ' ||
            (line[kDigestDigits + 1] != ' ' && line[kDigestDigits + 1] != '*'))
            return std::nullopt;
        digest = DigestText(line.substr(0, kDigestDigits));
        name = line.substr(kDigestDigits + 2);
    }
    auto unescaped = escaped ? Unescaped(name) : std::optional<std::string>(name);
    if (!digest || !unescaped || unescaped->empty())
        return std::nullopt;
    return Entry{std::move(*unescaped), std::move(*digest)};
}

} // namespace

std::optional<std::map<std::string, std::string>> ReadImageDigests(const std::filesystem::path& path)
{
    std::optional<std::string> text;
    try {
        text = platform::ReadRegularFile(path, platform::FollowLinks::Yes, platform::kTextListLimit);
    } catch (const std::runtime_error& error) {
        // The reader's message gets "it " in front.
        throw std::runtime_error(std::string("it ") + error.what());
    }
    if (!text)
        return std::nullopt;
    std::map<std::string, std::string> digests;
    std::string_view rest = *text;
    // The counter counts blank lines too, so the error names the line as the file numbers it.
    for (std::size_t number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        auto entry = ParseLine(line);
        if (!entry)
            throw std::runtime_error("line " + std::to_string(number) +
                                     " is not a SHA-256 digest followed by a file name");
        // A name listed twice keeps its last digest.
        digests[entry->name] = std::move(entry->digest);
    }
    return digests;
}

std::string Sha256Text(std::span<const unsigned char> bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: byte 0x3A becomes "3a".
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 0x0F]);
    }
    return text;
}

} // namespace corvane::fwupdate
