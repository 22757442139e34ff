/*
 * Tests the image-making tool named by CORVA_MAKE_IMAGES and the images staged in the bundle.
 * Generate runs the tool through the shell into a file in a temporary folder and reads it back.
 * VideoVersion pulls the version text out of a video image, and ParseSRecords checks EEPROM text
 * record by record, collecting bytes by address and a fault text for each departure, so a test can
 * assert an empty fault list.
 */
#include "fwupdate/ImageDigests.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using corvane::test::TempDir;

namespace {

const std::string kMarker = "VERSIONMAGIC<";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Generate(const TempDir& dir, const std::string& arguments)
{
    const auto out = dir / "image";
    // The first word of `arguments` is the subcommand and the rest follows the quoted output path:
    // "video 3.1.77" runs "<tool> video '<dir>/image' 3.1.77". Every call writes the same file, so
    // each result is read before the next call.
    const std::string command = std::string(CORVA_MAKE_IMAGES) + " " + arguments.substr(0, arguments.find(' ')) + " '" +
                                out.string() + "'" + arguments.substr(arguments.find(' '));
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(out);
}

// The version text after the marker, up to '>'; nothing without a marker.
std::optional<std::string> VideoVersion(const std::string& image)
{
    const auto at = image.find(kMarker);
    if (at == std::string::npos)
        return std::nullopt;
    const auto start = at + kMarker.size();
    // With no '>' after the marker the length is huge and substr stops at the end, so the version
    // then runs to the end of the image.
    return image.substr(start, image.find('>', start) - start);
}

unsigned Hex(const std::string& text, std::size_t at, std::size_t digits)
{
    return static_cast<unsigned>(std::stoul(text.substr(at, digits), nullptr, 16));
}

// Reads S-record text line by line and notes every departure from the form
// the EEPROM task reads: CR LF line ends, S0 first, S1 data, S9 last, counts
// and checksums.
struct SRecords {
    std::map<unsigned, std::uint8_t> bytes;
    std::vector<std::string> faults;
};

SRecords ParseSRecords(const std::string& text)
{
    SRecords records;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find("\r\n", at);
        if (end == std::string::npos) {
            records.faults.push_back("no CR LF after offset " + std::to_string(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // Both checks look at the whole list, so an empty text yields both faults.
    if (lines.empty() || lines.front().substr(0, 2) != "S0")
        records.faults.push_back("the first record is no header");
    if (lines.empty() || lines.back().substr(0, 2) != "S9")
        records.faults.push_back("the last record is no end record");
    for (const auto& line : lines) {
        // This check requires index 1, the record type, to be a digit and hex letters to be upper
        // case; 10 characters is the shortest line taken.
        if (line.size() < 10 || line[0] != 'S' || line.find_first_not_of("0123456789ABCDEF", 1) != std::string::npos) {
            records.faults.push_back("malformed " + line);
            continue;
        }
        const unsigned count = Hex(line, 2, 2);
        // The count covers the address, data and checksum bytes, two hex digits each, and 4
        // characters hold the 'S', the type and the count: "S1050000AA55FB" has count 5 and 4 + 10
        // = 14 characters.
        if (line.size() != 4 + 2 * count) {
            records.faults.push_back("count of " + line);
            continue;
        }
        // The sum runs over the count, address and data bytes and stops before the checksum, whose
        // value must be the ones' complement of the sum's low byte: 05+00+00+AA+55 = 0x104, low
        // byte 04, complement FB.
        unsigned sum = 0;
        for (std::size_t i = 2; i + 2 < line.size(); i += 2)
            sum += Hex(line, i, 2);
        if (Hex(line, line.size() - 2, 2) != ((~sum) & 0xFF))
            records.faults.push_back("checksum of " + line);
        if (line[1] == '1') {
            // S1 addresses are four hex digits; each data byte goes to the address plus its index,
            // so the example line puts AA at 0 and 55 at 1.
            const unsigned address = Hex(line, 4, 4);
            for (std::size_t i = 8; i + 2 < line.size(); i += 2) {
                const auto offset = static_cast<unsigned>((i - 8) / 2);
                records.bytes[address + offset] = static_cast<std::uint8_t>(Hex(line, i, 2));
            }
        }
    }
    return records;
}

} // namespace

TEST(ImageGenerator, StagedVideoImageCarriesTagMarkerAndVersion)
{
    const std::string image = ReadFile(std::filesystem::path(CORVA_STAGED_BUNDLE) / "Resources/VIDEO.bin");
    ASSERT_GT(image.size(), 4096u);
    EXPECT_EQ(image.substr(0, 6), "AIT842");
    const auto version = VideoVersion(image);
    ASSERT_TRUE(version);
    EXPECT_THAT(*version, testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
    // find and rfind return the same position only when the marker occurs once.
    EXPECT_EQ(image.find(kMarker), image.rfind(kMarker)) << "one marker only";
}

TEST(ImageGenerator, StagedEepromImageIsValidSRecordText)
{
    const auto records = ParseSRecords(ReadFile(std::filesystem::path(CORVA_STAGED_BUNDLE) / "Resources/EEPROM.bin"));
    EXPECT_THAT(records.faults, testing::IsEmpty());
    const auto& bytes = records.bytes;
    EXPECT_GE(bytes.size(), 256u);
    // Addresses 16 and 15 hold the version's two numbers: "eeprom 2.9" stores 2 at 16 and 9 at 15,
    // as a later test checks.
    ASSERT_TRUE(bytes.count(0) && bytes.count(1) && bytes.count(15) && bytes.count(16));
    EXPECT_EQ(bytes.at(0), 0xAA);
    EXPECT_EQ(bytes.at(1), 0x55);
    EXPECT_GT(bytes.at(16) + bytes.at(15), 0) << "a version is set";
}

TEST(ImageGenerator, MakesImagesOfAnyVersion)
{
    TempDir dir;
    EXPECT_EQ(VideoVersion(Generate(dir, "video 3.1.77")), "3.1.77");
    const auto records = ParseSRecords(Generate(dir, "eeprom 2.9"));
    EXPECT_THAT(records.faults, testing::IsEmpty());
    const auto& bytes = records.bytes;
    EXPECT_EQ(bytes.at(16), 2);
    EXPECT_EQ(bytes.at(15), 9);
}

TEST(ImageGenerator, MakesMalformedVariants)
{
    TempDir dir;
    EXPECT_EQ(Generate(dir, "video 1.0.0 --tag AIT843").substr(0, 6), "AIT843");
    EXPECT_FALSE(VideoVersion(Generate(dir, "video 1.0.0 --no-marker")));
    const std::string open = Generate(dir, "video 1.2.3 --no-end --body 16");
    // The image ends with the marker followed directly by the five characters "1.2.3", so nothing,
    // not even '>', closes the version.
    EXPECT_EQ(open.substr(open.size() - kMarker.size() - 5), kMarker + "1.2.3") << "the version runs to the end";

    // The signature digits become the first two bytes, and --bytes sets how many data bytes there
    // are in all.
    const auto records = ParseSRecords(Generate(dir, "eeprom 1.6 --signature 1234 --bytes 32"));
    EXPECT_THAT(records.faults, testing::IsEmpty());
    const auto& bytes = records.bytes;
    EXPECT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes.at(0), 0x12);
    EXPECT_EQ(bytes.at(1), 0x34);

    const std::string lf = Generate(dir, "eeprom 1.6 --lf");
    EXPECT_EQ(lf.find('\r'), std::string::npos);
    EXPECT_NE(lf.find('\n'), std::string::npos);

    // Exactly one fault, on a data record, is expected: the header, end record, line ends and
    // counts must still pass.
    EXPECT_THAT(ParseSRecords(Generate(dir, "eeprom 1.6 --bad-checksum")).faults,
                testing::ElementsAre(testing::StartsWith("checksum of S1")));
}

TEST(ImageGenerator, ListsTheDigestsOfTheImagesAsTheProgramReadsThem)
{
    TempDir dir;
    const auto video = dir.Write("VIDEO.bin", "AIT842 video");
    const auto eeprom = dir.Write("EEPROM.bin", "S0 eeprom");
    const auto list = dir / "SHA256SUMS";
    const std::string command = std::string(CORVA_MAKE_IMAGES) + " digests '" + list.string() + "' '" + video.string() +
                                "' '" + eeprom.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto digests = corvane::fwupdate::ReadImageDigests(list);
    ASSERT_TRUE(digests);
    const auto bytes = [](const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); };
    // The list must map each image's file name, without its folder, to Sha256Text of its contents.
    EXPECT_EQ(*digests, (std::map<std::string, std::string>{
                            {"VIDEO.bin", corvane::fwupdate::Sha256Text(bytes("AIT842 video"))},
                            {"EEPROM.bin", corvane::fwupdate::Sha256Text(bytes("S0 eeprom"))},
                        }));
    const std::string missing = std::string(CORVA_MAKE_IMAGES) + " digests '" + list.string() + "' '" +
                                (dir / "missing.bin").string() + "' 2>/dev/null";
    // A missing input must make the tool exit nonzero; 2>/dev/null keeps its message out of the
    // test output.
    EXPECT_NE(std::system(missing.c_str()), 0);
}
