// The program with firmware images that must not reach the camera, and a
// camera that refuses the brand byte.
#include "Frontends/common/ProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using corvane::test::ProgramRun;

// The firmware the emulated camera reports before an update, and the version the bundle's
// VIDEO.bin brings.
const std::string kOutdatedFirmware = "2.5.4660";
const std::string kShippedFirmware = "2.6.5012";

// The staged bundle, linked file by file, but for the images the test
// changes.
class ProgramImages : public corvane::test::EmulatedProgram {
protected:
    ProgramImages() { UseLinkedBundle(); }

    fs::path Resources() const { return dir / "bundle" / "Resources"; }

    std::string Image(const std::string& name) const { return corvane::test::ReadFile((Resources() / name).string()); }

    // Removes first, so the write makes a new file in the test folder instead of writing through
    // what stood at that path.
    void Replace(const std::string& name, const std::string& contents) const
    {
        fs::remove(Resources() / name);
        dir.Write("bundle/Resources/" + name, contents);
    }

    // Makes images as the build does, and the digest list that vouches for them.
    void Make(const std::string& arguments) const
    {
        // CORVA_MAKE_IMAGES names the image tool. The arguments give a subcommand and its quoted
        // paths. The ASSERT only leaves this helper.
        const std::string command = std::string(CORVA_MAKE_IMAGES) + " " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

// One damage to one image, with the log message it must produce.
struct DamageCase {
    std::string label;
    std::string image;
    // How the image is damaged; nothing for a missing image.
    std::string (*damage)(std::string);
    // The error the log gives, after "[T] ERROR:   ", with <resources> for
    // the bundle's resource folder.
    std::string error;

    friend void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.label; }
};

// Zeroes bytes from 100 up to 4000, or to the end if the image is shorter. For example, a
// 10000-byte image gets bytes 100 to 3999 zeroed. The size stays the same, so only the digest
// tells it apart.
std::string Zeroed(std::string image)
{
    std::fill(image.begin() + 100, image.begin() + static_cast<long>(std::min<std::size_t>(4000, image.size())), '\0');
    return image;
}

// Keeps the first half, rounded down.
std::string Truncated(std::string image)
{
    return image.substr(0, image.size() / 2);
}

std::string Emptied(std::string)
{
    return "";
}

class DamagedImage : public ProgramImages, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedImage, NeverReachesTheCameraAndFailsTheRunThatNeededIt)
{
    const DamageCase& c = GetParam();
    // The intact bundle must list with status 0 before it is damaged. A failure below then comes
    // from the damage alone.
    ASSERT_EQ(Run({"--versioninfo"}).status, 0);
    const CameraState before = Camera();
    if (c.damage)
        Replace(c.image, c.damage(Image(c.image)));
    else
        fs::remove(Resources() / c.image);

    const ProgramRun run = Run({"--silentupdate", "--json"});
    // The other image still goes to the camera, but the camera is not current.
    EXPECT_EQ(run.status, 1) << run.errors;
    const bool video = c.image == "VIDEO.bin";
    const std::string id = video ? "video" : "eeprom";
    std::string error = c.error;
    // 11 is the length of "<resources>". Only its first occurrence is replaced, which is all any
    // row has.
    if (const auto at = error.find("<resources>"); at != std::string::npos)
        error.replace(at, 11, Resources().string());
    const std::string& console = run.errors;
    EXPECT_NE(console.find("ERROR: " + error + "\n"), std::string::npos) << console;
    // For a damaged VIDEO.bin, the eeprom entry must follow the "(none)" line. So the video task
    // is listed first and the eeprom task still has an image.
    EXPECT_NE(console.find(video ? "Info:     Image: (none)\nInfo:   eeprom\n" : "Info:     Image: (none)\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("ERROR: Task " + id + " was left out of the update: its firmware image cannot be used"),
              std::string::npos)
        << console;
    const std::string log = LogFile();
    EXPECT_NE(log.find("[T] ERROR:   " + error + "\n"), std::string::npos) << log;
    const std::string task = video ? "Update video device" : "Update video EEPROM";
    EXPECT_EQ(log.find("Starting task '" + task + "'"), std::string::npos) << log;

    // Index 0 is the video task and 1 the EEPROM task. Only the damaged image's task carries a
    // reason, and it has no image version.
    const auto document = Document(run);
    EXPECT_EQ(document.at("outcome").at("reason"), "imageUnusable");
    EXPECT_EQ(document.at("outcome").at("errorCode"), 301);
    EXPECT_EQ(document.at("tasks").at(video ? 0 : 1).at("reason"), "imageUnusable");
    EXPECT_EQ(document.at("tasks").at(video ? 0 : 1).at("imageVersion"), nullptr);
    EXPECT_EQ(document.at("tasks").at(video ? 1 : 0).at("reason"), nullptr);

    const CameraState after = Camera();
    // The intact image is still written. A damaged video leaves the old firmware but a changed
    // EEPROM. A damaged EEPROM leaves the EEPROM as it was but brings the firmware current.
    if (video) {
        EXPECT_EQ(after.firmware, kOutdatedFirmware);
        EXPECT_NE(after.eeprom, before.eeprom);
    } else {
        EXPECT_EQ(after.eeprom, before.eeprom);
        EXPECT_EQ(after.firmware, kShippedFirmware);
    }
}

struct ListCase {
    std::string label;
    // What becomes of the digest list; nothing removes it.
    std::string (*change)(std::string);

    friend void PrintTo(const ListCase& c, std::ostream* out) { *out << c.label; }
};

// getline strips each newline, so one is added back to every line that is kept. Any line that ends
// in VIDEO.bin is dropped.
std::string WithoutVideo(std::string list)
{
    std::istringstream lines(list);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (!line.ends_with("VIDEO.bin"))
            kept += line + "\n";
    }
    return kept;
}

std::string WithAMalformedLine(std::string list)
{
    return list + "not a digest line\n";
}

class UnusableDigestList : public ProgramImages, public testing::WithParamInterface<ListCase> {};

// Without a usable digest list, the video image is refused and the camera keeps its outdated
// firmware.
TEST_P(UnusableDigestList, FailsTheRunOfAnOutdatedCamera)
{
    const ListCase& c = GetParam();
    if (c.change)
        Replace("SHA256SUMS", c.change(Image("SHA256SUMS")));
    else
        fs::remove(Resources() / "SHA256SUMS");
    const ProgramRun run = Run({"--silentupdate", "--json"});
    EXPECT_EQ(run.status, 1) << run.errors;
    const auto document = Document(run);
    EXPECT_EQ(document.at("outcome").at("reason"), "imageUnusable");
    EXPECT_EQ(document.at("tasks").at(0).at("reason"), "imageUnusable");
    EXPECT_EQ(Camera().firmware, kOutdatedFirmware);
}

INSTANTIATE_TEST_SUITE_P(Lists, UnusableDigestList,
                         testing::Values(ListCase{"Missing", nullptr}, ListCase{"WithoutTheImage", WithoutVideo},
                                         ListCase{"Malformed", WithAMalformedLine}),
                         [](const testing::TestParamInfo<ListCase>& info) { return info.param.label; });

TEST_F(ProgramImages, ABundleFolderThatIsNotThereFailsTheRun)
{
    // The profile is taken from the staged bundle, because the test's own bundle path points
    // nowhere.
    environment["CORVA_BUNDLE_DIR"] = (dir / "no-such-bundle").string();
    // The camera's profile lives in the bundle too.
    environment["CORVA_EMULATED_CAMERA"] =
        std::string(CORVA_STAGED_BUNDLE) + "/Resources/profiles/camera-outdated.json";
    const ProgramRun run = Run({"--silentupdate", "--json"});
    EXPECT_EQ(run.status, 1) << run.errors;
    const auto document = Document(run);
    EXPECT_EQ(document.at("outcome").at("reason"), "imageUnusable");
    EXPECT_EQ(Camera().firmware, kOutdatedFirmware);
}

DamageCase Damaged(const std::string& label, const std::string& image, std::string (*damage)(std::string))
{
    // The message every digest mismatch gives, with <resources> for the test's resource folder.
    return {label, image, damage,
            "Firmware image " + image +
                " is damaged: its SHA-256 digest differs from the one in "
                "<resources>/SHA256SUMS; it is not used."};
}

INSTANTIATE_TEST_SUITE_P(
    Images, DamagedImage,
    testing::Values(
        Damaged("VideoZeroed", "VIDEO.bin", Zeroed), Damaged("VideoTruncated", "VIDEO.bin", Truncated),
        DamageCase{"VideoMissing", "VIDEO.bin", nullptr, "Unable to find firmware image <resources>/VIDEO.bin."},
        DamageCase{"VideoEmpty", "VIDEO.bin", Emptied, "Firmware image <resources>/VIDEO.bin is empty."},
        Damaged("EepromZeroed", "EEPROM.bin", Zeroed), Damaged("EepromTruncated", "EEPROM.bin", Truncated),
        DamageCase{"EepromMissing", "EEPROM.bin", nullptr, "Unable to find firmware image <resources>/EEPROM.bin."},
        DamageCase{"EepromEmpty", "EEPROM.bin", Emptied, "Firmware image <resources>/EEPROM.bin is empty."}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.label; });

// make changes the image, and the digest list is then rebuilt to match. So the digest check
// passes, and only the image's own contents can get it refused.
struct UnusableCase {
    std::string label;
    std::string image;
    // The image as the bundle gets it, vouched for by the digest list.
    std::string (*make)(std::string);
    std::string error;

    friend void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.label; }
};

// The image with one more S-record line before its end record.
std::string WithRecord(std::string image, const std::string& record)
{
    // Inserts before the last "S9", the end record, with the CRLF line end the image uses.
    return image.insert(image.rfind("S9"), record + "\r\n");
}

class UnusableImage : public ProgramImages, public testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableImage, IsRefusedWithoutABytePutOnTheCamera)
{
    const UnusableCase& c = GetParam();
    const CameraState before = Camera();
    Replace(c.image, c.make(Image(c.image)));
    // The old list is removed before Make writes a new one covering the changed image, as Replace
    // does for files.
    fs::remove(Resources() / "SHA256SUMS");
    Make("digests '" + (Resources() / "SHA256SUMS").string() + "' '" + (Resources() / "VIDEO.bin").string() + "' '" +
         (Resources() / "EEPROM.bin").string() + "'");

    const ProgramRun run = Run({"--silentupdate", "--json"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("ERROR: " + c.error + "\n"), std::string::npos) << run.errors;
    const bool video = c.image == "VIDEO.bin";
    const auto document = Document(run);
    EXPECT_EQ(document.at("outcome").at("reason"), "imageUnusable");
    EXPECT_EQ(document.at("tasks").at(video ? 0 : 1).at("imageVersion"), nullptr);
    // Nothing the image holds after its marker reaches the console.
    EXPECT_EQ(run.errors.find('\x1b'), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
    const CameraState after = Camera();
    if (video) {
        EXPECT_EQ(after.firmware, kOutdatedFirmware);
    } else {
        EXPECT_EQ(after.eeprom, before.eeprom);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, UnusableImage,
    testing::Values(
        UnusableCase{"VideoVersionTooLong", "VIDEO.bin",
                     [](std::string image) {
                         // 13 is the length of "VERSIONMAGIC<". Thirty nines are inserted at the
                         // start of the version text.
                         const auto at = image.find("VERSIONMAGIC<") + 13;
                         return image.insert(at, std::string(30, '9'));
                     },
                     "Invalid version information format in firmware image data."},
        UnusableCase{"VideoVersionUnterminated", "VIDEO.bin",
                     [](std::string image) {
                         return image.substr(0, image.find("VERSIONMAGIC<") + 13) + "2.7\x1b]0;owned\x07\x1b[2J";
                     },
                     "Invalid version information format in firmware image data: no '>' ends the version text."},
        UnusableCase{"EepromRecordWraps", "EEPROM.bin",
                     // 16 bytes at 0xfff8: the last eight would land on 0x0000.
                     [](std::string image) { return WithRecord(image, "S113FFF8" + std::string(32, '4') + "B5"); },
                     "Video EEPROM image cannot be written: the record at 0xfff8 reaches past the end of the "
                     "EEPROM at 0xffff."},
        UnusableCase{"EepromRecordsOverlap", "EEPROM.bin",
                     [](std::string image) { return WithRecord(image, "S1050040112287"); },
                     "Video EEPROM image cannot be written: the records at 0x0040 and 0x0040 both cover address "
                     "0x0040."}),
    [](const testing::TestParamInfo<UnusableCase>& info) { return info.param.label; });

TEST_F(ProgramImages, AFailedBrandWriteFailsTheRun)
{
    // An EEPROM image below the brand address, so that only the brand write
    // meets the fault.
    for (const char* name : {"EEPROM.bin", "SHA256SUMS"})
        fs::remove(Resources() / name);
    const fs::path resources = Resources();
    // 256 bytes cover 0x0000 to 0x00FF, so no image byte lands on the faulty 0x0121.
    Make("eeprom '" + (resources / "EEPROM.bin").string() + "' 1.6 --bytes 256");
    Make("digests '" + (resources / "SHA256SUMS").string() + "' '" + (resources / "VIDEO.bin").string() + "' '" +
         (resources / "EEPROM.bin").string() + "'");
    // A camera with no brand recorded, so that the run has to write it.
    environment["CORVA_EMULATED_CAMERA"] =
        dir.Write("brand-fails.json",
                  R"({"cameras": [{"eeprom": {"brand": "00"}, "faults": {"eepromFailAlways": ["0x0121"]}}]})")
            .string();

    const ProgramRun run = Run({"--silentupdate"});
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string log = LogFile();
    EXPECT_NE(log.find("[T] ERROR:   Unable to update video EEPROM: Failed to write the brand byte at address "
                       "0x0121.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[T] ERROR:   Task 'Update video EEPROM' failed.\n"), std::string::npos) << log;
    // The log must end with the failure and the closing line, so nothing ran after the failed
    // brand write.
    EXPECT_TRUE(log.ends_with("[T] ERROR:   ERROR: Update failed.\n[T] Info:    Error occured during update.\n"))
        << log;
}

} // namespace
