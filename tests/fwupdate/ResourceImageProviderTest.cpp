#include "fwupdate/ResourceImageProvider.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using corvane::fwupdate::ResourceImageProvider;
using corvane::test::TempDir;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bundle of our own, made the main bundle for the test.
class ResourceImageProviderTest : public testing::Test {
protected:
    ResourceImageProviderTest() { setenv("CORVA_BUNDLE_DIR", bundle_.Path().c_str(), 1); }
    ~ResourceImageProviderTest() override { unsetenv("CORVA_BUNDLE_DIR"); }

    std::filesystem::path Image(const std::string& contents) const
    {
        return bundle_.Write("Resources/VIDEO.bin", contents);
    }

    TempDir bundle_;
    TempDir out_;
};

} // namespace

TEST_F(ResourceImageProviderTest, OpensTheResourceAndCopiesItsBytes)
{
    Image("AIT842 image");
    ResourceImageProvider provider("VIDEO");
    EXPECT_FALSE(provider.IsOpen());
    ASSERT_TRUE(provider.Open());
    EXPECT_TRUE(provider.IsOpen());
    EXPECT_EQ(provider.GetContents(), ToBytes("AIT842 image"));

    Bytes longer(64, 0xEE);
    EXPECT_TRUE(provider.GetContents(longer));
    EXPECT_EQ(longer, ToBytes("AIT842 image"));
    Bytes shorter;
    EXPECT_TRUE(provider.GetContents(shorter));
    EXPECT_EQ(shorter, ToBytes("AIT842 image"));
}

TEST_F(ResourceImageProviderTest, NamesItsSourceWhetherOpenOrNot)
{
    Image("x");
    ResourceImageProvider provider("VIDEO");
    EXPECT_EQ(provider.GetSourceName(), "VIDEO");
    EXPECT_EQ(provider.GetSourceType(), "embedded image");
    ASSERT_TRUE(provider.Open());
    EXPECT_EQ(provider.GetSourceName(), "VIDEO");
    EXPECT_EQ(provider.GetSourceType(), "embedded image");
}

TEST_F(ResourceImageProviderTest, MissingOrEmptyResourceCannotBeOpened)
{
    EXPECT_FALSE(ResourceImageProvider("VIDEO").Open());
    bundle_.Write("Resources/VIDEO.img", "wrong extension");
    EXPECT_FALSE(ResourceImageProvider("VIDEO").Open());
    bundle_.Write("Resources/VIDEO.bin/inside", "a directory, not a file");
    EXPECT_FALSE(ResourceImageProvider("VIDEO").Open());
    bundle_.Write("Resources/EEPROM.bin", "");
    ResourceImageProvider empty("EEPROM");
    EXPECT_FALSE(empty.Open());
    EXPECT_FALSE(empty.IsOpen());
}

TEST_F(ResourceImageProviderTest, FailedOpenKeepsAnOpenProviderWithItsData)
{
    const auto path = Image("first");
    ResourceImageProvider provider("VIDEO");
    ASSERT_TRUE(provider.Open());

    Image("");
    EXPECT_FALSE(provider.Open());
    EXPECT_TRUE(provider.IsOpen());
    EXPECT_EQ(provider.GetContents(), ToBytes("first"));

    std::filesystem::remove(path);
    EXPECT_FALSE(provider.Open());
    EXPECT_TRUE(provider.IsOpen());
    EXPECT_EQ(provider.GetContents(), ToBytes("first"));

    Image("second");
    EXPECT_TRUE(provider.Open()) << "an open provider loads the file again";
    EXPECT_EQ(provider.GetContents(), ToBytes("second"));
}

TEST_F(ResourceImageProviderTest, ClosedProviderHandsOutNothing)
{
    Image("bytes");
    ResourceImageProvider provider("VIDEO");
    ASSERT_TRUE(provider.Open());
    provider.Close();
    provider.Close();
    EXPECT_FALSE(provider.IsOpen());

    EXPECT_TRUE(provider.GetContents().empty());
    Bytes previous = ToBytes("previous");
    EXPECT_TRUE(provider.GetContents(previous));
    EXPECT_EQ(previous, ToBytes("previous"));

    const auto target = out_ / "copy.bin";
    EXPECT_FALSE(provider.WriteTo(target.string()));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ResourceImageProviderTest, WritesTheImageToAFile)
{
    const std::string image("AIT\0\xFF" "842", 8);
    Image(image);
    ResourceImageProvider provider("VIDEO");
    ASSERT_TRUE(provider.Open());

    const auto target = out_.Write("copy.bin", "an older and longer file");
    EXPECT_TRUE(provider.WriteTo(target.string()));
    EXPECT_EQ(ReadFile(target), image);
    EXPECT_FALSE(provider.WriteTo((out_ / "missing" / "copy.bin").string()));
}

TEST(ResourceImageProvider, FindsTheShippedImagesInTheStagedBundle)
{
    unsetenv("CORVA_BUNDLE_DIR");
    for (const char* name : {"VIDEO", "EEPROM"}) {
        ResourceImageProvider provider(name);
        EXPECT_TRUE(provider.Open()) << name;
        EXPECT_FALSE(provider.GetContents().empty()) << name;
    }
}
