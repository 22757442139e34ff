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
#include "product/CameraImages.h"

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

namespace product = corvane::product;

int Usage()
{
    std::cerr << "usage: corva-make-images video <out> <version> [--tag TEXT] [--body BYTES] [--no-marker] [--no-end]\n"
                 "       corva-make-images eeprom <out> <major.minor> [--signature HHHH] [--bytes N]"
                 " [--bad-checksum] [--lf]\n"
                 "       corva-make-images digests <out> <image>...\n";
    return 2;
}

bool WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    return static_cast<bool>(out);
}

int MakeVideo(const std::string& out, const std::string& version, int argc, char** argv)
{
    product::FirmwareImageLayout layout{version};
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tag" && i + 1 < argc)
            layout.tag = argv[++i];
        else if (arg == "--body" && i + 1 < argc)
            layout.bodyBytes = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--no-marker")
            layout.marker = false;
        else if (arg == "--no-end")
            layout.end = false;
        else
            return Usage();
    }
    return WriteFile(out, product::WriteFirmwareImage(layout)) ? 0 : 1;
}

int MakeEeprom(const std::string& out, const std::string& version, int argc, char** argv)
{
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(version.c_str(), "%u.%u", &major, &minor) != 2 || major > 255 || minor > 255)
        return Usage();
    product::EepromContents contents;
    contents.major = static_cast<std::uint8_t>(major);
    contents.minor = static_cast<std::uint8_t>(minor);
    product::SRecordLayout layout;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--signature" && i + 1 < argc)
            contents.signature = static_cast<std::uint16_t>(std::strtoul(argv[++i], nullptr, 16));
        else if (arg == "--bytes" && i + 1 < argc)
            contents.bytes = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--bad-checksum")
            layout.badChecksum = true;
        else if (arg == "--lf")
            layout.lineEnd = "\n";
        else
            return Usage();
    }
    if (contents.bytes < 17 || contents.bytes > 0x10000)
        return Usage();
    return WriteFile(out, product::WriteSRecords(product::EepromBytes(contents), layout)) ? 0 : 1;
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
    for (unsigned int i = 0; i < length; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        line += hex;
    }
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
