#include "fwupdate/ImageDigests.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>

namespace corvane::fwupdate {

namespace {

constexpr std::size_t kDigestDigits = 64;

bool IsDigestText(const std::string& text)
{
    const auto digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    return text.size() == kDigestDigits && std::all_of(text.begin(), text.end(), digit);
}

} // namespace

std::optional<std::map<std::string, std::string>> ReadImageDigests(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::map<std::string, std::string> digests;
    for (std::string line; std::getline(in, line);) {
        const std::string digest = line.substr(0, kDigestDigits);
        if (!IsDigestText(digest) || line.compare(kDigestDigits, 2, "  ") != 0 || line.size() == kDigestDigits + 2)
            return std::nullopt;
        digests[line.substr(kDigestDigits + 2)] = digest;
    }
    if (in.bad())
        return std::nullopt;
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
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 0x0F]);
    }
    return text;
}

} // namespace corvane::fwupdate
