// Writes sample firmware images in the formats the camera tasks read:
//
//   corva-make-images video  <out> <version> [--tag TEXT] [--body BYTES] [--no-marker] [--no-end]
//   corva-make-images eeprom <out> <major.minor> [--signature HHHH] [--bytes N] [--bad-checksum] [--lf]
//   corva-make-images digests <out> <image>...
//
// video:  the six-byte tag "AIT842", a deterministic body, then
//         "VERSIONMAGIC<" <version> ">" and a short trailer.
// eeprom: Motorola S-records with 16-bit addresses, CR LF line ends: a header
//         (S0), data records (S1) of 16 bytes from address 0 with the
//         signature AA 55 at 0 and 1, minor at 15 and major at 16, and an end
//         record (S9).
// digests: the bundle's digest list, one line per image in the form
//         `sha256sum -c` reads: the SHA-256 digest in lower-case hexadecimal,
//         two spaces, the image's file name.
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::cerr << "usage: corva-make-images video <out> <version> [--tag TEXT] [--body BYTES] [--no-marker] [--no-end]\n"
                 "       corva-make-images eeprom <out> <major.minor> [--signature HHHH] [--bytes N]"
                 " [--bad-checksum] [--lf]\n"
                 "       corva-make-images digests <out> <image>...\n";
    return 2;
}

// Deterministic filler that does not contain the version marker.
std::uint8_t Filler(std::size_t i)
{
    return static_cast<std::uint8_t>((i * 131 + 7) % 251);
}

bool WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    return static_cast<bool>(out);
}

int MakeVideo(const std::string& out, const std::string& version, int argc, char** argv)
{
    std::string tag = "AIT842";
    std::size_t body = 8192;
    bool marker = true;
    bool end = true;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tag" && i + 1 < argc)
            tag = argv[++i];
        else if (arg == "--body" && i + 1 < argc)
            body = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--no-marker")
            marker = false;
        else if (arg == "--no-end")
            end = false;
        else
            return Usage();
    }
    std::string image = tag;
    for (std::size_t i = 0; i < body; ++i)
        image.push_back(static_cast<char>(Filler(i)));
    if (marker) {
        image += "VERSIONMAGIC<" + version;
        if (end)
            image += ">\x01\x02\x03\x04";
    }
    return WriteFile(out, image) ? 0 : 1;
}

std::string Hex(std::uint8_t byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

std::string Record(char type, std::uint16_t address, const std::vector<std::uint8_t>& data, bool badChecksum)
{
    const auto count = static_cast<std::uint8_t>(data.size() + 3);
    unsigned sum = count + (address >> 8) + (address & 0xFF);
    std::string line = std::string("S") + type + Hex(count) + Hex(static_cast<std::uint8_t>(address >> 8)) +
                       Hex(static_cast<std::uint8_t>(address));
    for (auto byte : data) {
        line += Hex(byte);
        sum += byte;
    }
    auto checksum = static_cast<std::uint8_t>(~sum);
    if (badChecksum)
        checksum ^= 0x01;
    return line + Hex(checksum);
}

int MakeEeprom(const std::string& out, const std::string& version, int argc, char** argv)
{
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(version.c_str(), "%u.%u", &major, &minor) != 2 || major > 255 || minor > 255)
        return Usage();
    unsigned signature = 0xAA55;
    std::size_t bytes = 384;
    bool badChecksum = false;
    std::string eol = "\r\n";
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--signature" && i + 1 < argc)
            signature = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 16));
        else if (arg == "--bytes" && i + 1 < argc)
            bytes = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--bad-checksum")
            badChecksum = true;
        else if (arg == "--lf")
            eol = "\n";
        else
            return Usage();
    }
    if (bytes < 17 || bytes > 0x10000)
        return Usage();
    std::vector<std::uint8_t> eeprom(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        eeprom[i] = Filler(i);
    eeprom[0] = static_cast<std::uint8_t>(signature >> 8);
    eeprom[1] = static_cast<std::uint8_t>(signature);
    eeprom[15] = static_cast<std::uint8_t>(minor);
    eeprom[16] = static_cast<std::uint8_t>(major);

    const std::string name = "EEPROM";
    std::string text = Record('0', 0, std::vector<std::uint8_t>(name.begin(), name.end()), false) + eol;
    for (std::size_t at = 0; at < bytes; at += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes - at);
        const std::vector<std::uint8_t> data(eeprom.begin() + static_cast<long>(at),
                                             eeprom.begin() + static_cast<long>(at + n));
        text += Record('1', static_cast<std::uint16_t>(at), data, badChecksum && at == 0) + eol;
    }
    text += Record('9', 0, {}, false) + eol;
    return WriteFile(out, text) ? 0 : 1;
}

bool Sha256Line(const std::string& path, std::string& line)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (in.bad() || EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return false;
    line.clear();
    for (unsigned int i = 0; i < length; ++i)
        line += Hex(digest[i]);
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
    line += "  " + std::filesystem::path(path).filename().string() + "\n";
    return true;
}

int MakeDigests(const std::string& out, int argc, char** argv)
{
    std::string list;
    for (int i = 0; i < argc; ++i) {
        std::string line;
        if (!Sha256Line(argv[i], line)) {
            std::cerr << "corva-make-images: cannot read " << argv[i] << "\n";
            return 1;
        }
        list += line;
    }
    return WriteFile(out, list) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "digests")
        return MakeDigests(argv[2], argc - 3, argv + 3);
    if (argc < 4)
        return Usage();
    const std::string kind = argv[1];
    if (kind == "video")
        return MakeVideo(argv[2], argv[3], argc - 4, argv + 4);
    if (kind == "eeprom")
        return MakeEeprom(argv[2], argv[3], argc - 4, argv + 4);
    return Usage();
}
