/*
 * Tests how a firmware image is loaded from a bundle's Resources directory. A fixture points
 * CORVA_BUNDLE_DIR at a temporary bundle and writes each image together with a SHA256SUMS line
 * that vouches for it. Open succeeds only for a regular, non-empty .bin file whose digest matches
 * its entry in that list, and logs one error on failure. A provider that is already open keeps its
 * old bytes when a later Open fails. Other tests cover sharing, copying and writing the bytes, and
 * the sha256sum list formats that ReadImageDigests accepts.
 */
#include "fwupdate/ResourceImageProvider.h"
#include "fwupdate/ImageDigests.h"
#include "support/RecordingLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using corvane::fwupdate::ResourceImageProvider;
using corvane::fwupdate::Sha256Text;
using corvane::test::LogEntry;
using corvane::test::RecordingLogger;
using corvane::test::TempDir;
using corvane::util::LogLevel;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Goes through unsigned char because passing a negative char to toupper is undefined.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Binary mode so bytes such as NUL and 0xFF come back unchanged for comparison.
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
    // Overwrites any existing value, so the provider looks for resources under this bundle; the
    // expected log texts show the path as bundle/Resources/NAME.bin.
    ResourceImageProviderTest() { setenv("CORVA_BUNDLE_DIR", bundle_.Path().c_str(), 1); }
    ~ResourceImageProviderTest() override { unsetenv("CORVA_BUNDLE_DIR"); }

    // The image and the digest list that vouches for it.
    std::filesystem::path Image(const std::string& contents) const
    {
        // The list entry carries the digest of these same contents, so Open accepts the image.
        List("VIDEO.bin", contents);
        return bundle_.Write("Resources/VIDEO.bin", contents);
    }

    void List(const std::string& fileName, const std::string& contents) const
    {
        // Digest, two spaces, then the name: the text-mode line that sha256sum writes. The list
        // holds only this one line.
        bundle_.Write("Resources/SHA256SUMS", Sha256Text(ToBytes(contents)) + "  " + fileName + "\n");
    }

    std::string Resources() const { return (bundle_ / "Resources").string(); }

    TempDir bundle_;
    // Holds target files for WriteTo, apart from the bundle.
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
    // "AIT842 image" is 12 bytes; the buffer overload below yields those 12 whether the buffer
    // held 64 bytes or none.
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

// Each call builds a new provider, which is why the two identical "missing" entries are both
// logged instead of being folded into one.
TEST_F(ResourceImageProviderTest, MissingOrEmptyResourceCannotBeOpenedAndSaysWhy)
{
    RecordingLogger log;
    const auto opened = [&](const char* name) {
        ResourceImageProvider provider(name);
        provider.SetLogger(&log);
        const bool open = provider.Open();
        EXPECT_EQ(provider.IsOpen(), open);
        return open;
    };
    const LogEntry missing{LogLevel::Error, "Unable to find firmware image " + Resources() + "/VIDEO.bin."};
    EXPECT_FALSE(opened("VIDEO"));
    // Only NAME.bin is looked for, so a .img file counts as missing.
    bundle_.Write("Resources/VIDEO.img", "wrong extension");
    EXPECT_FALSE(opened("VIDEO"));
    bundle_.Write("Resources/VIDEO.bin/inside", "a directory, not a file");
    EXPECT_FALSE(opened("VIDEO"));
    // The empty image is listed with its true digest, so its emptiness is the only fault left to
    // report.
    List("EEPROM.bin", "");
    bundle_.Write("Resources/EEPROM.bin", "");
    EXPECT_FALSE(opened("EEPROM"));
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{
                                 missing,
                                 missing,
                                 {LogLevel::Error, "Unable to read firmware image " + Resources() +
                                                       "/VIDEO.bin: it is a directory, not a regular file."},
                                 {LogLevel::Error, "Firmware image " + Resources() + "/EEPROM.bin is empty."},
                             }));
}

// Each case breaks exactly one thing and expects exactly one error. A malformed line anywhere in
// the list rejects the image, even when the fault is on a line for another file.
TEST_F(ResourceImageProviderTest, AnImageIsUsedOnlyAsItsDigestListGivesIt)
{
    RecordingLogger log;
    const std::string list = Resources() + "/SHA256SUMS";
    const std::string damaged =
        "Firmware image VIDEO.bin is damaged: its SHA-256 digest differs from the one in " + list + "; it is not used.";
    const std::string unlisted = "Firmware image VIDEO.bin is not in the digest list " + list + "; it is not used.";
    const std::string unreadable =
        "Unable to read the firmware image digest list " + list + "; the image VIDEO.bin is not used.";
    const auto malformed = [&list](int line) {
        return "Unable to read the firmware image digest list " + list + ": line " + std::to_string(line) +
               " is not a SHA-256 digest followed by a file name; the image VIDEO.bin is not used.";
    };
    // 26 bytes: "AIT842" followed by twenty zero bytes, so the digest no longer matches.
    const std::string zeroed = "AIT842" + std::string(20, '\0');
    const std::string digest = Sha256Text(ToBytes("AIT842 image"));
    struct Case {
        const char* what;
        std::string image;
        std::string list;
        std::string error;
    };
    const Case cases[] = {
        {"bytes zeroed", zeroed, digest + "  VIDEO.bin\n", damaged},
        {"truncated", "AIT842 ima", digest + "  VIDEO.bin\n", damaged},
        {"not listed", "AIT842 image", digest + "  EEPROM.bin\n", unlisted},
        {"listed under another case", "AIT842 image", digest + "  video.bin\n", unlisted},
        {"a line without a name", "AIT842 image", digest + "  EEPROM.bin\n" + digest + "  \n", malformed(2)},
        {"one blank", "AIT842 image", "\n" + digest + " VIDEO.bin\n", malformed(2)},
        {"a digest too short", "AIT842 image", digest.substr(1) + "  VIDEO.bin\n", malformed(1)},
        {"a comment", "AIT842 image", "# images\n" + digest + "  VIDEO.bin\n", malformed(1)},
        {"a bad escape", "AIT842 image", "\\" + digest + "  VIDEO\\x.bin\n", malformed(1)},
    };
    for (const auto& c : cases) {
        bundle_.Write("Resources/VIDEO.bin", c.image);
        bundle_.Write("Resources/SHA256SUMS", c.list);
        log.Clear();
        ResourceImageProvider provider("VIDEO");
        provider.SetLogger(&log);
        EXPECT_FALSE(provider.Open()) << c.what;
        EXPECT_FALSE(provider.IsOpen()) << c.what;
        EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{{LogLevel::Error, c.error}})) << c.what;
    }
    // With no list at all the image is refused with the "unreadable" message, not the "unlisted"
    // one.
    std::filesystem::remove(bundle_ / "Resources/SHA256SUMS");
    log.Clear();
    // Reused below: once the list and image are put right, Open on the same provider succeeds.
    ResourceImageProvider provider("VIDEO");
    provider.SetLogger(&log);
    EXPECT_FALSE(provider.Open()) << "no digest list";
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{{LogLevel::Error, unreadable}}));

    // The extra EEPROM.bin line shows that entries for other files are ignored; a success logs
    // nothing.
    bundle_.Write("Resources/SHA256SUMS", Sha256Text(ToBytes("other")) + "  EEPROM.bin\n" + digest + "  VIDEO.bin\n");
    bundle_.Write("Resources/VIDEO.bin", "AIT842 image");
    log.Clear();
    EXPECT_TRUE(provider.Open());
    EXPECT_EQ(provider.GetContents(), ToBytes("AIT842 image"));
    EXPECT_TRUE(log.Entries().empty());
}

// A failure with the same reason is logged once per provider. After a success, the same reason
// ("Unable to find", once the file is removed) is logged again, giving 2 entries.
TEST_F(ResourceImageProviderTest, TheSameReasonIsLoggedOnceUntilAnOpenSucceeds)
{
    RecordingLogger log;
    ResourceImageProvider provider("VIDEO");
    provider.SetLogger(&log);
    EXPECT_FALSE(provider.Open());
    EXPECT_FALSE(provider.Open());
    EXPECT_EQ(log.Entries().size(), 1u);
    Image("AIT842 image");
    EXPECT_TRUE(provider.Open());
    std::filesystem::remove(bundle_ / "Resources/VIDEO.bin");
    EXPECT_FALSE(provider.Open());
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST(ImageDigests, EveryFormShaSumWritesIsRead)
{
    TempDir dir;
    const std::string digest = Sha256Text(ToBytes("abc"));
    // Digest of empty input, used only as a second valid digest.
    const std::string other = Sha256Text(ToBytes(""));
    struct Case {
        const char* what;
        std::string list;
        std::map<std::string, std::string> digests;
    };
    const Case cases[] = {
        {"text mode", digest + "  VIDEO.bin\n", {{"VIDEO.bin", digest}}},
        {"binary mode (-b)",
         digest + " *VIDEO.bin\n" + other + " *EEPROM.bin\n",
         {{"VIDEO.bin", digest}, {"EEPROM.bin", other}}},
        {"CR LF and blank lines",
         "\r\n" + digest + "  VIDEO.bin\r\n\r\n  \n" + other + "  EEPROM.bin\r\n",
         {{"VIDEO.bin", digest}, {"EEPROM.bin", other}}},
        {"upper-case digits", Upper(digest) + "  VIDEO.bin\n", {{"VIDEO.bin", digest}}},
        {"no line end at the end", digest + "  VIDEO.bin", {{"VIDEO.bin", digest}}},
        {"tagged (--tag)", "SHA256 (VIDEO.bin) = " + digest + "\n", {{"VIDEO.bin", digest}}},
        {"escaped name", "\\" + digest + "  a\\\\b\\nc.bin\n", {{"a\\b\nc.bin", digest}}},
        {"a name with blanks", digest + "  VIDEO 2.bin\n", {{"VIDEO 2.bin", digest}}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        const auto path = dir.Write("SHA256SUMS", c.list);
        EXPECT_EQ(corvane::fwupdate::ReadImageDigests(path), c.digests) << c.what;
    }
    // A missing file gives nullopt, while an empty file gives an empty map.
    EXPECT_EQ(corvane::fwupdate::ReadImageDigests(dir / "absent"), std::nullopt);
}

TEST(ImageDigests, Sha256OfKnownTexts)
{
    // Sha256Text yields 64 lower-case hex digits.
    EXPECT_EQ(Sha256Text(ToBytes("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Text(ToBytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Each failed Open below (empty file, removed file, digest mismatch) leaves the provider open with
// "first".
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

    // The list still holds the digest of "" from the empty image, so "damaged" fails the digest
    // check.
    bundle_.Write("Resources/VIDEO.bin", "damaged");
    EXPECT_FALSE(provider.Open());
    EXPECT_EQ(provider.GetContents(), ToBytes("first"));

    Image("second");
    // Open on an open provider rereads the file rather than keeping its bytes.
    EXPECT_TRUE(provider.Open()) << "an open provider loads the file again";
    EXPECT_EQ(provider.GetContents(), ToBytes("second"));
}

// ShareContents hands out a pointer to the provider's buffer; the tests compare pointers to tell
// reuse from a new buffer.
TEST_F(ResourceImageProviderTest, SharesItsBytesAndKeepsThemWhenTheFileIsOpenedAgainUnchanged)
{
    Image("AIT842 image");
    ResourceImageProvider provider("VIDEO");
    ASSERT_TRUE(provider.Open());
    const auto shared = provider.ShareContents();
    ASSERT_TRUE(shared);
    EXPECT_EQ(*shared, ToBytes("AIT842 image"));
    // The file is unchanged, so the reopened provider keeps the same buffer.
    ASSERT_TRUE(provider.Open());
    EXPECT_EQ(provider.ShareContents(), shared) << "one copy, not two";

    // A changed image replaces the provider's bytes, not the reader's.
    Image("AIT842 IMAGE");
    // A changed file gets a new buffer, and a reader holding the old pointer still sees the old
    // bytes.
    ASSERT_TRUE(provider.Open());
    EXPECT_EQ(*provider.ShareContents(), ToBytes("AIT842 IMAGE"));
    EXPECT_EQ(*shared, ToBytes("AIT842 image"));

    // After Close, ShareContents still returns a non-null pointer, but to an empty buffer.
    provider.Close();
    const auto closed = provider.ShareContents();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->empty());
}

TEST_F(ResourceImageProviderTest, ClosedProviderHandsOutNothing)
{
    Image("bytes");
    ResourceImageProvider provider("VIDEO");
    ASSERT_TRUE(provider.Open());
    provider.Close();
    // A second Close on a closed provider is allowed.
    provider.Close();
    EXPECT_FALSE(provider.IsOpen());

    EXPECT_TRUE(provider.GetContents().empty());
    Bytes previous = ToBytes("previous");
    // Unlike on an open provider, the buffer is left untouched although the call returns true.
    EXPECT_TRUE(provider.GetContents(previous));
    EXPECT_EQ(previous, ToBytes("previous"));

    const auto target = out_ / "copy.bin";
    // WriteTo on a closed provider fails without creating the file.
    EXPECT_FALSE(provider.WriteTo(target.string()));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ResourceImageProviderTest, WritesTheImageToAFile)
{
    // Split into two literals because "\xFF842" would be read as one hex escape. The 8 bytes are
    // "AIT", NUL, 0xFF and "842".
    const std::string image("AIT\0\xFF"
                            "842",
                            8);
    Image(image);
    ResourceImageProvider provider("VIDEO");
    ASSERT_TRUE(provider.Open());

    // The target starts longer than the image, so the exact match below shows WriteTo replaces the
    // old content rather than writing over its start.
    const auto target = out_.Write("copy.bin", "an older and longer file");
    EXPECT_TRUE(provider.WriteTo(target.string()));
    EXPECT_EQ(ReadFile(target), image);
    // WriteTo does not create missing parent directories.
    EXPECT_FALSE(provider.WriteTo((out_ / "missing" / "copy.bin").string()));
}

TEST(ResourceImageProvider, FindsTheShippedImagesInTheStagedBundle)
{
    // This test has no fixture, so it clears the override itself. Open then searches the default
    // bundle and passes only where the shipped VIDEO and EEPROM images and their digest list are
    // in place.
    unsetenv("CORVA_BUNDLE_DIR");
    for (const char* name : {"VIDEO", "EEPROM"}) {
        ResourceImageProvider provider(name);
        EXPECT_TRUE(provider.Open()) << name;
        EXPECT_FALSE(provider.GetContents().empty()) << name;
    }
}
