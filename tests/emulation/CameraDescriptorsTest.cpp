/*
 * Checks the emulated camera's configuration descriptor for a given count of streaming formats and
 * frame sizes, and which counts a camera profile accepts.
 */
#include "emulation/CameraDescriptors.h"
#include "emulation/CameraProfile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace corvane::emulation;

namespace {

TEST(CameraDescriptors, ManyFormatsMakeALongConfigurationThatStillWalksToItsEnd)
{
    const StreamingFormats streaming{2, 100};
    const auto configuration = ConfigurationDescriptor(streaming);
    ASSERT_EQ(configuration.size(), ConfigurationLength(streaming));
    ASSERT_GT(configuration.size(), 6u * 1024);
    // Bytes 2 and 3 hold the total length, little-endian; at more than 6 KiB the high byte is
    // needed too.
    EXPECT_EQ(configuration[2] | configuration[3] << 8, static_cast<int>(configuration.size()));

    int formats = 0;
    int frames = 0;
    std::size_t streamingHeader = 0;
    std::size_t at = 0;
    // Each descriptor starts with its own length, so the walk steps by that length. A length below
    // 2 would stall or misread the walk, hence the check.
    for (; at < configuration.size(); at += configuration[at]) {
        ASSERT_GE(configuration[at], 2);
        const std::uint8_t* d = configuration.data() + at;
        // The streaming input header is a class-specific interface descriptor of subtype 1 whose
        // length grows by one per format. Format and frame descriptors count only after it. Offset
        // 0 holds the configuration descriptor, so 0 means the header was not found.
        if (d[1] == 0x24 && d[2] == 0x01 && d[0] == 13 + streaming.formats)
            streamingHeader = at;
        formats += streamingHeader && d[1] == 0x24 && d[2] == 0x06;
        frames += streamingHeader && d[1] == 0x24 && d[2] == 0x07;
    }
    EXPECT_EQ(at, configuration.size());
    EXPECT_EQ(formats, 2);
    // Each of the 2 formats carries 100 frame sizes, 200 in all.
    EXPECT_EQ(frames, 200);
    ASSERT_NE(streamingHeader, 0u);
    EXPECT_EQ(configuration[streamingHeader + 3], 2) << "bNumFormats";
    const std::size_t streamingLength = configuration[streamingHeader + 4] | configuration[streamingHeader + 5] << 8;
    // The header's total length covers the class descriptors from the header on. The 7 bytes after
    // them are the streaming endpoint, which ends the configuration.
    EXPECT_EQ(streamingHeader + streamingLength + 7, configuration.size()) << "up to the streaming endpoint";
}

TEST(CameraDescriptors, TheProfileSetsTheFormatsAndRefusesAConfigurationTooLongToDescribe)
{
    const auto cameras = ParseProfile(R"({"cameras": [{"formats": 3, "frameSizes": 7}]})");
    EXPECT_EQ(cameras.at(0).streaming, (StreamingFormats{3, 7}));
    EXPECT_EQ(ParseProfile(R"({"cameras": [{}]})").at(0).streaming, (StreamingFormats{1, 1}));
    for (const std::string camera :
         {R"({"formats": 0})", R"({"frameSizes": 0})", R"({"formats": 256})", R"({"formats": 255, "frameSizes": 255})"})
        EXPECT_THROW(ParseProfile(R"({"cameras": [)" + camera + "]}"), std::runtime_error) << camera;
}

} // namespace
