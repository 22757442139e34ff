/*
 * Tests the video EEPROM update task against emulated cameras. The areas covered are S-record
 * image parsing into the image record, the device record, and a run that reads the camera's
 * EEPROM, writes only differing bytes with retries, writes the version bytes last and reboots.
 * Brand detection and writing, progress and dry run are covered too. The fixture wires each task
 * to an in-memory image provider and a recording logger. Tests swap the image with SetContents,
 * attach camera profiles, call Reset, then check the EEPROM contents, the access sequence decoded
 * from class requests, write counts, log entries and emulated sleep time. GetImageInfo must come
 * before PerformUpdate, because a run uses only what the image record parsed.
 */
#include "fwupdate/backend/VideoEepromUpdateTask.h"

#include "fwupdate/ErrorCodes.h"
#include "fwupdate/backend/TaskTestSupport.h"
#include "product/UsbIds.h"
#include "support/CameraTraffic.h"
#include "support/CameraUnits.h"
#include "support/EmulatedCameras.h"
#include "support/MemoryImageProvider.h"
#include "support/ObservingClock.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace corvane::fwupdate;
using namespace corvane::product;
using corvane::emulation::CameraFaults;
using corvane::emulation::kPeripheralControlUnitId;
using corvane::emulation::kTestDebugUnitId;
using corvane::emulation::MakeEeprom;
using corvane::fwupdate::backend::VideoEepromUpdateTask;
using corvane::test::Bytes;
using corvane::test::CameraProfile;
using corvane::test::EepromBytes;
using corvane::test::EepromImage;
using corvane::test::EmulatedCameras;
using corvane::test::Error;
using corvane::test::Errors;
using corvane::test::kReboot;
using corvane::test::kStalled;
using corvane::test::LogEntry;
using corvane::test::MemoryImageProvider;
using corvane::test::ObservingClock;
using corvane::test::RecordingLogger;
using corvane::test::ShownRecord;
using corvane::test::SRecord;
using corvane::util::LogLevel;

// Builds a warning-level entry so expected logs read as compactly as the Error entries from the
// support code.
LogEntry Warning(std::string text)
{
    return {LogLevel::Warning, std::move(text)};
}

// The image with one more record before its end record.
std::string Before(std::string image, const std::string& record)
{
    // Record text is hex digits, so "S" only starts a record type; the last "S9" is therefore the
    // end record's start, and the new record plus CRLF lands just before it.
    return image.insert(image.rfind("S9"), record + "\r\n");
}

// One access to the camera's EEPROM: a byte written ('W') or read ('R').
struct EepromOp {
    // 'W' for a byte write, 'R' for a byte read.
    char kind;
    // The address comes from the last address-setting request, not from the access request itself.
    std::uint16_t address;
    // Stays 0 for reads, so two reads of one address compare equal whatever the camera answered.
    std::uint8_t value = 0;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of accesses.
    bool operator==(const EepromOp&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EepromOp& op)
{
    // Prints mismatches readably in lowercase hex, e.g. {'W', 0x121, 0xBB} prints as "W121=bb",
    // and then restores decimal output for the rest of the stream.
    return out << op.kind << std::hex << op.address << "=" << static_cast<int>(op.value) << std::dec;
}

// The EEPROM accesses among the camera's requests, in order.
std::vector<EepromOp> EepromOps(const std::vector<corvane::emulation::ReceivedRequest>& requests)
{
    // Decodes the camera's request log into EEPROM accesses. Requests to the test debug unit carry
    // the control selector in wValue's high byte. A SET_CUR to selector 3 moves the current
    // address, a SET_CUR to selector 4 writes one byte there, and a GET_CUR to selector 4 reads
    // one.
    std::vector<EepromOp> ops;
    // Starts at 0 and persists across requests; every access uses the most recently set address.
    std::uint16_t address = 0;
    for (const auto& request : requests) {
        // The unit is wIndex's high byte; requests to any other unit, such as the reboot, are
        // skipped.
        if (request.setup.wIndex >> 8 != kTestDebugUnitId)
            continue;
        const int selector = request.setup.wValue >> 8;
        // The address is two data bytes, low byte first: data {0x21, 0x01} sets address 0x121.
        if (request.setup.bRequest == corvane::test::kSetCur && selector == 3)
            address = static_cast<std::uint16_t>(request.data[0] | request.data[1] << 8);
        else if (request.setup.bRequest == corvane::test::kSetCur && selector == 4)
            ops.push_back({'W', address, request.data[0]});
        else if (request.setup.bRequest == corvane::test::kGetCur && selector == 4)
            ops.push_back({'R', address});
    }
    return ops;
}

std::vector<LogEntry> Problems(const RecordingLogger& log)
{
    // Keeps warnings and errors; LogLevel orders more severe levels lower, so Error also passes
    // the "<= Warning" test while Info and Debug entries drop out.
    std::vector<LogEntry> problems;
    for (const auto& entry : log.Entries()) {
        if (entry.level <= LogLevel::Warning)
            problems.push_back(entry);
    }
    return problems;
}

// The hooks, reachable for the cases that the task base never lets happen.
class EepromTask : public VideoEepromUpdateTask {
public:
    using VideoEepromUpdateTask::DoGetUpdateProgress;
    using VideoEepromUpdateTask::DoGetUpdateResult;
    using VideoEepromUpdateTask::DoOpenDevice;
    using VideoEepromUpdateTask::DoPerformUpdate;
};

// Each test gets a fresh task, logger and camera set; cameras attached within a test replace the
// previous ones.
class VideoEepromUpdateTaskTest : public testing::Test {
protected:
    VideoEepromUpdateTaskTest()
    {
        // The raw pointer is taken before ownership moves into the task, and stays usable because
        // the task keeps the provider for the fixture's lifetime.
        auto provider = std::make_unique<MemoryImageProvider>(EepromImage(imageBytes));
        image = provider.get();
        task.SetImageProvider(std::move(provider));
        task.SetLogger(&log);
    }

    // A default camera profile with only the given faults applied.
    static CameraProfile Profile(CameraFaults faults)
    {
        CameraProfile profile;
        profile.faults = std::move(faults);
        return profile;
    }

    // Reads the image record, as a front end does before a run, then runs.
    bool Run()
    {
        // Reading the image record parses and stores the image; a run without it refuses the data
        // as invalid.
        EXPECT_TRUE(task.GetImageInfo().present);
        // Clears the parse entries, so tests see only what the run logs.
        log.Clear();
        // PerformUpdate reports that the run took place, not that it succeeded; failures show up
        // only in GetUpdateResult and the error code.
        EXPECT_TRUE(task.PerformUpdate());
        EXPECT_EQ(task.GetUpdateProgress(), 100);
        // The protected hook must agree with the public progress once the run ends.
        EXPECT_EQ(task.DoGetUpdateProgress(), 100);
        bool success = false;
        EXPECT_TRUE(task.GetUpdateResult(success));
        return success;
    }

    // The EEPROM that a complete run leaves: the image, then the brand byte.
    Bytes Expected(std::uint8_t brand) const
    {
        // MakeEeprom's arguments are signature, major, minor and brand, as the "2.3" device case
        // shows; this is the default camera's EEPROM, version 1.5 with brand 0xBB.
        Bytes eeprom = MakeEeprom(0xAA55, 1, 5, 0xBB);
        // The image overwrites the first 0x130 bytes; the camera's bytes past the image stay.
        std::copy(imageBytes.begin(), imageBytes.end(), eeprom.begin());
        // The brand address lies inside the image, so the brand byte replaces the image's byte
        // there.
        eeprom[0x121] = brand;
        return eeprom;
    }

    // The same with the camera's own version bytes, 1.5, kept.
    Bytes Uncommitted(std::uint8_t brand) const
    {
        Bytes eeprom = Expected(brand);
        // Address 15 holds the minor version and 16 the major, per the "bytes 01 at 16 and 05 at
        // 15" case, which reads as 1.5.
        eeprom[15] = 5;
        eeprom[16] = 1;
        return eeprom;
    }

    // Covers the brand address.
    const Bytes imageBytes = EepromBytes(0x130);
    // How many of its bytes differ from the default camera's EEPROM.
    static constexpr std::size_t kOutdatedDiffers = 300;
    EmulatedCameras cameras;
    RecordingLogger log;
    EepromTask task;
    // Non-owning; points into the provider that the task owns, so tests can replace the image
    // text.
    MemoryImageProvider* image;
};

TEST_F(VideoEepromUpdateTaskTest, ImageRecordCarriesTheVersionOrTheReason)
{
    const LogEntry verified{LogLevel::Debug, "Video EEPROM image verification succeeded."};
    const LogEntry unparsable = Error("Video EEPROM image verification failed: Unable to parse image.");
    struct Case {
        const char* what;
        std::string image;
        bool present;
        std::string version;
        std::vector<LogEntry> log;
    };
    // A record holding only the two signature bytes at address 0, used to build images with
    // nothing else in them.
    const std::string signature = SRecord('1', 0, {0xAA, 0x55}) + "\r\n";
    // clang-format off
    const std::vector<Case> cases{
        {"version 1.6", EepromImage(EepromBytes(64)), true, "1.6", {verified}},
        {"bytes 01 at 16 and 05 at 15", EepromImage(EepromBytes(17, 1, 5)), true, "1.5", {verified}},
        {"no version bytes", signature + SRecord('9', 0, {}) + "\r\n", true, "",
         {verified, Warning("Unable to read version information from image.")}},
        {"a trailing blank", EepromImage(EepromBytes(17)) + " ", false, "", {unparsable}},
        {"end record without line end", signature + SRecord('9', 0, {}), false, "",
         {Error("Video EEPROM image verification failed: Unable to read signature.")}},
        {"another signature", EepromImage({0xAA, 0x56}), false, "",
         {Error("Video EEPROM image verification failed: Invalid signature.")}},
        {"empty", "", false, "", {Error("Unable to read firmware image data."), unparsable}},
        // Its last eight bytes would wrap onto the signature.
        {"a record past the end", Before(EepromImage(EepromBytes(64)), SRecord('1', 0xFFF8, Bytes(16, 0x42))), false,
         "", {Error("Video EEPROM image cannot be written: the record at 0xfff8 reaches past the end of the EEPROM "
                    "at 0xffff."), unparsable}},
        {"overlapping records", Before(EepromImage(EepromBytes(64)), SRecord('1', 0x3F, {0x11, 0x22})), false, "",
         {Error("Video EEPROM image cannot be written: the records at 0x0030 and 0x003f both cover address 0x003f."),
          unparsable}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Reset drops the parsed record so each case is parsed from scratch.
        task.Reset();
        log.Clear();
        image->SetContents(c.image);
        const ImageInfo info = task.GetImageInfo();
        EXPECT_EQ(info.present, c.present) << c.what;
        EXPECT_EQ(info.version, c.version) << c.what;
        EXPECT_EQ(log.Entries(), c.log) << c.what;
    }
}

// The device name and version come from the attached camera. A recovery camera is still opened but
// reported by name as corrupted.
TEST_F(VideoEepromUpdateTaskTest, DeviceRecordShowsTheEepromVersionAndARecoveryCamera)
{
    CameraProfile version23;
    version23.eeprom = MakeEeprom(0xAA55, 2, 3, 0xBB);
    CameraFaults versionStalls;
    // The third request stalls, which falls on the version reading, so the name is still shown but
    // the version is empty.
    versionStalls.stallAtRequest = 3;
    const LogEntry opened{LogLevel::Info, "Successfully opened video device."};
    struct Case {
        const char* what;
        std::vector<CameraProfile> cameras;
        ShownRecord expected;
        std::vector<LogEntry> log;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"answer 03 02", {version23}, {true, false, "Corva Camera", "2.3"}, {opened}},
        {"the second reading fails", {Profile(versionStalls)}, {true, false, "Corva Camera", ""},
         {opened, Error("Unable to read XU control 'IXU_EEPROM_VERSION': " + kStalled)}},
        {"recovery", EmulatedCameras::Shipped("recovery"), {true, false, "Corrupted device", "0.0"},
         {Warning("Detected video device with invalid EEPROM. You may try to update the video EEPROM to recover."),
          opened}},
        {"no camera", {}, {}, {Warning("Unable to open video device.")}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Attach replaces whatever camera the previous case left; Reset makes the task open the
        // new one.
        cameras.Attach(c.cameras);
        task.Reset();
        log.Clear();
        const DeviceInfo info = task.GetDeviceInfo(false);
        EXPECT_EQ(info.present, c.expected.present) << c.what;
        EXPECT_FALSE(info.multipleDevices) << c.what;
        EXPECT_EQ(info.name, c.expected.name) << c.what;
        EXPECT_EQ(info.version, c.expected.version) << c.what;
        EXPECT_EQ(log.Entries(), c.log) << c.what;
    }
}

// Only the vendor's normal product ID is of interest; the recovery product ID is not, even though
// a run repairs such a camera.
TEST_F(VideoEepromUpdateTaskTest, InterestedInTheMakersCameraOnly)
{
    using namespace corvane::platform::usb;
    EXPECT_TRUE(task.IsDeviceInteresting(kCorvaVendorId, kCameraProductId));
    EXPECT_FALSE(task.IsDeviceInteresting(0x1234, kCameraProductId));
    EXPECT_FALSE(task.IsDeviceInteresting(kCorvaVendorId, kCameraRecoveryProductId));
}

TEST_F(VideoEepromUpdateTaskTest, RunWritesTheBytesThatDifferAndReboots)
{
    // No counts exist until a run has compared bytes.
    EXPECT_EQ(task.GetWriteCounts(), std::nullopt) << "before a run";
    EXPECT_TRUE(Run());
    EXPECT_EQ(task.GetErrorCode(), kNoError);
    EXPECT_EQ(cameras.Camera().Eeprom(), Expected(0xBB));
    // The camera's signature, major version and brand already match.
    EXPECT_EQ(cameras.Writes(kTestDebugUnitId, 4).size(), kOutdatedDiffers);
    EXPECT_EQ(cameras.Writes(kPeripheralControlUnitId, 17), std::vector<Bytes>{kReboot});
    // One 20 ms pause per byte written: 300 × 20 ms = 6 s of emulated time.
    EXPECT_EQ(cameras.Slept(), 20ms * kOutdatedDiffers);
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{
                                 {LogLevel::Info, "Successfully opened video device."},
                                 {LogLevel::Debug, "Video EEPROM image verification succeeded."},
                                 {LogLevel::Debug, "Video device EEPROM image is 304 bytes."},
                                 {LogLevel::Info, "Reading EEPROM data ..."},
                                 {LogLevel::Info, "Sending EEPROM image data ..."},
                                 {LogLevel::Info, "Writing 300 EEPROM bytes; 4 already match the image."},
                                 {LogLevel::Info, "Verifying EEPROM image data ..."},
                                 {LogLevel::Info, "Done sending EEPROM image data."},
                             }));
}

TEST_F(VideoEepromUpdateTaskTest, VersionBytesAreWrittenLastOnceEverythingElseReadsBackRight)
{
    // A record past the others, first in the file: a camera in recovery
    // gets the bytes in file order, one that reads in address order.
    std::string image = EepromImage(imageBytes);
    // Inserted after the image's first line, which the recovery sequence below places ahead of
    // every other data byte; its address, 0x140, is past all the others.
    image.insert(image.find("\r\n") + 2, SRecord('1', 0x140, {0x11, 0x22}) + "\r\n");
    Bytes final = imageBytes;
    // Only sizes the buffer to 0x142; the gap 0x130..0x13F is outside the image and never
    // compared.
    final.resize(0x142, MakeEeprom(0xAA55, 1, 5, 0xBB)[0x130]);
    final[0x140] = 0x11;
    final[0x141] = 0x22;
    final[0x121] = 0xBB;
    // Everything but the minor (15) and major (16) version bytes.
    const auto ordinary = [](std::uint16_t address) { return address != 15 && address != 16; };
    // Addresses the image covers: 0..0x12F and 0x140..0x141, so 306 in all.
    const auto imaged = [&](std::uint16_t address) { return address < imageBytes.size() || address >= 0x140; };

    // A camera whose EEPROM reads: every address of the image is read, and
    // what differs written in address order.
    std::vector<EepromOp> differing;
    // The reading pass reads every imaged address in address order, whatever the file order.
    for (std::uint16_t address = 0; address < final.size(); ++address) {
        if (imaged(address))
            differing.push_back({'R', address});
    }
    std::vector<std::uint16_t> changed;
    // Starts at 2 past the matching signature and leaves out the brand address, whose byte is
    // already 0xBB; both inserted bytes differ and are included.
    for (std::uint16_t address = 2; address < final.size(); ++address) {
        if (ordinary(address) && address != 0x121 && imaged(address))
            changed.push_back(address);
    }
    for (const auto address : changed)
        differing.push_back({'W', address, final[address]});
    // All differing bytes are written first, then all are read back, rather than each write
    // followed by its own read.
    for (const auto address : changed)
        differing.push_back({'R', address});
    // Its major version is the image's already: only read back.
    differing.insert(differing.end(), {{'W', 15, 6}, {'R', 15}, {'R', 16}});

    // A camera in recovery: every byte in file order, the brand after them.
    std::vector<EepromOp> everything{{'W', 16, 0}, {'R', 16}, {'W', 0x140, 0x11}, {'W', 0x141, 0x22}};
    for (std::uint16_t address = 0; address < imageBytes.size(); ++address) {
        if (ordinary(address))
            everything.push_back({'W', address, imageBytes[address]});
    }
    // The brand is written after the image's own byte at 0x121.
    everything.push_back({'W', 0x121, 0xBB});
    for (std::uint16_t address = 0; address < final.size(); ++address) {
        if (ordinary(address) && imaged(address))
            everything.push_back({'R', address});
    }
    // Both version bytes are written last, after every other byte has read back, and each is
    // checked on its own.
    everything.insert(everything.end(), {{'W', 15, 6}, {'R', 15}, {'W', 16, 1}, {'R', 16}});

    struct Case {
        const char* what;
        std::vector<CameraProfile> camera;
        std::vector<EepromOp> ops;
    };
    for (const auto& c : std::vector<Case>{{"outdated", {CameraProfile()}, differing},
                                           {"recovery", EmulatedCameras::Shipped("recovery"), everything}}) {
        cameras.Attach(c.camera);
        task.Reset();
        this->image->SetContents(image);
        EXPECT_TRUE(Run()) << c.what;
        EXPECT_EQ(EepromOps(cameras.ClassRequests()), c.ops) << c.what;
        const Bytes eeprom = cameras.Camera().Eeprom();
        // Only imaged addresses are compared; the gap keeps whatever the camera held.
        for (std::uint16_t address = 0; address < final.size(); ++address) {
            if (imaged(address)) {
                EXPECT_EQ(eeprom[address], final[address]) << c.what << " at " << address;
            }
        }
    }
}

TEST_F(VideoEepromUpdateTaskTest, OnlyTheBytesThatDifferAreWrittenAndTheVersionStillComesLast)
{
    // Flipped bytes of a camera that otherwise holds the image; the
    // signature stays, or the camera would boot into recovery.
    std::vector<std::uint16_t> sixteen{15};
    for (std::uint16_t i = 0; i < 15; ++i)
        sixteen.push_back(static_cast<std::uint16_t>(0x100 + 2 * i));
    std::vector<std::uint16_t> all;
    // Every byte but the signature, including both version bytes and the brand address.
    for (std::uint16_t address = 2; address < imageBytes.size(); ++address)
        all.push_back(address);
    struct Case {
        const char* what;
        std::vector<std::uint16_t> flipped;
    };
    for (const auto& c : std::vector<Case>{{"none", {}}, {"one", {0x20}}, {"sixteen", sixteen}, {"all", all}}) {
        const Bytes target = Expected(0xBB);
        CameraProfile camera;
        // A camera already holding the final EEPROM, version 1.6 with brand 0xBB, before any
        // flips.
        camera.eeprom = target;
        for (const auto address : c.flipped)
            camera.eeprom[address] ^= 0xFF;
        cameras.Attach({camera});
        task.Reset();
        EXPECT_TRUE(Run()) << c.what;
        EXPECT_EQ(cameras.Camera().Eeprom(), target) << c.what;

        // Every address read, what differs written in address order and
        // read back, the version bytes last.
        std::vector<EepromOp> expected;
        for (std::uint16_t address = 0; address < imageBytes.size(); ++address)
            expected.push_back({'R', address});
        std::vector<std::uint16_t> body;
        for (const auto address : c.flipped) {
            if (address != 15 && address != 16)
                body.push_back(address);
        }
        // Bytes the run must change, plus the major byte when it gets marked.
        std::vector<std::uint16_t> rewritten = c.flipped;
        // Content changes under the camera's own version: the major byte
        // says 0 until the end.
        if (!body.empty() && body.size() == c.flipped.size()) {
            expected.insert(expected.end(), {{'W', 16, 0}, {'R', 16}});
            rewritten.push_back(16);
        }
        for (const auto address : body)
            expected.push_back({'W', address, target[address]});
        for (const auto address : body)
            expected.push_back({'R', address});
        // The version bytes are always read back last, but written only if they differ from the
        // target or the major byte was marked. For "one" that gives W16=0, W20, R20, R15, W16=1,
        // R16.
        for (const std::uint16_t address : {15, 16}) {
            if (std::count(rewritten.begin(), rewritten.end(), address))
                expected.push_back({'W', address, target[address]});
            expected.push_back({'R', address});
        }
        EXPECT_EQ(EepromOps(cameras.ClassRequests()), expected) << c.what;
        // 1 when the major byte was marked, otherwise 0.
        const std::size_t markers = rewritten.size() - c.flipped.size();
        // A marked major byte is written twice, once with 0 and once with its final value: "one"
        // makes 1 + 2 = 3 writes.
        EXPECT_EQ(cameras.Writes(kTestDebugUnitId, 4).size(), c.flipped.size() + 2 * markers) << c.what;
        // The counts are bytes written and bytes already matching, and the marked major byte
        // counts once: "one" gives {2, 302}.
        EXPECT_EQ(task.GetWriteCounts(), (WriteCounts{rewritten.size(), imageBytes.size() - rewritten.size()}))
            << c.what;
        const std::string count = "Writing " + std::to_string(rewritten.size()) + " EEPROM bytes; " +
                                  std::to_string(imageBytes.size() - rewritten.size()) + " already match the image.";
        const auto entries = log.Entries();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), LogEntry{LogLevel::Info, count}), 1) << c.what;
    }
}

TEST_F(VideoEepromUpdateTaskTest, EepromThatCannotBeReadIsWrittenWhole)
{
    CameraFaults readFails;
    // A request of the reading pass.
    readFails.stallAtRequest = 101;
    cameras.Attach({Profile(readFails)});
    EXPECT_TRUE(Run());
    EXPECT_EQ(cameras.Camera().Eeprom(), Expected(0xBB));
    // The brand's address twice, and the major byte marked first.
    EXPECT_EQ(cameras.Writes(kTestDebugUnitId, 4).size(), imageBytes.size() + 2);
    // Every address once: the brand's is the image's too.
    EXPECT_EQ(task.GetWriteCounts(), (WriteCounts{imageBytes.size(), 0}));
    EXPECT_EQ(Problems(log), (std::vector<LogEntry>{
                                 Error("Unable to read XU control 'TXU_EEPROM_ACCESS': " + kStalled),
                                 Warning("Unable to read the camera's EEPROM: writing every byte."),
                             }));
    const auto ops = EepromOps(cameras.ClassRequests());
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(std::vector<EepromOp>(ops.end() - 4, ops.end()),
              (std::vector<EepromOp>{{'W', 15, 6}, {'R', 15}, {'W', 16, 1}, {'R', 16}}));
}

TEST_F(VideoEepromUpdateTaskTest, ByteThatDoesNotHoldIsRewrittenWithinThreeAttempts)
{
    const LogEntry stalled = Error("Unable to write XU control 'TXU_EEPROM_ACCESS': " + kStalled);
    // Each byte gets three attempts. Attempts with some left log a warning naming how many remain;
    // the last logs an error.
    const auto failure = [](const std::string& address, int left) {
        const std::string line = "Failure to write EEPROM byte at address 0x" + address + ".";
        return left > 0 ? Warning(line + " Retrying (" + std::to_string(left) + " attempts left) ...") : Error(line);
    };
    const auto readsBack = [](const std::string& address, const std::string& read, std::uint8_t expected, bool last) {
        char hex[5];
        // Two lowercase hex digits after "0x"; five chars hold "0xNN" and the terminator.
        std::snprintf(hex, sizeof hex, "0x%02x", expected);
        const std::string line =
            "EEPROM byte at address 0x" + address + " reads back " + read + " instead of " + hex + ".";
        // Only the read-back on the final attempt is an error; earlier mismatches are warnings.
        return last ? Error(line) : Warning(line);
    };
    const LogEntry keptVersion =
        Warning("EEPROM version bytes left unchanged, so that the next update writes the image again.");
    const LogEntry oneFailed = Error("Unable to update video EEPROM: Failed to write 1 of 304 bytes.");
    // The image's byte at 0x20, which the camera's 0xFF must become.
    const std::uint8_t at20 = imageBytes[0x20];
    CameraFaults lostOnce;
    lostOnce.eepromLostOnce = {0x20};
    CameraFaults lostAlways;
    lostAlways.eepromLostAlways = {0x20};
    CameraFaults minorLost;
    minorLost.eepromLostAlways = {15};
    struct Case {
        const char* what;
        std::vector<CameraProfile> camera;
        bool success;
        bool committed;
        // Whether the byte at 0x0020 keeps the camera's 0xFF.
        bool lost;
        int extraPauses;
        std::vector<LogEntry> problems;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"a write stalls once", EmulatedCameras::Shipped("eeprom-byte-fails-once"), true, true, false, 1,
         {stalled, failure("0020", 2)}},
        {"a write is lost once", {Profile(lostOnce)}, true, true, false, 1,
         {readsBack("0020", "0xff", at20, false), failure("0020", 2)}},
        {"a write is always lost", {Profile(lostAlways)}, false, false, true, 1,
         {readsBack("0020", "0xff", at20, false), failure("0020", 2),
          readsBack("0020", "0xff", at20, false), failure("0020", 1),
          readsBack("0020", "0xff", at20, true), failure("0020", 0),
          keptVersion, oneFailed}},
        {"a write always stalls", EmulatedCameras::Shipped("eeprom-byte-fails-always"), false, false, true, 1,
         {stalled, failure("0020", 2), stalled, failure("0020", 1), stalled, failure("0020", 0),
          readsBack("0020", "0xff", at20, true), keptVersion, oneFailed}},
        {"the minor version byte is always lost", {Profile(minorLost)}, false, false, false, 2,
         {readsBack("000f", "0x05", 6, false), failure("000f", 2),
          readsBack("000f", "0x05", 6, false), failure("000f", 1),
          readsBack("000f", "0x05", 6, true), failure("000f", 0), oneFailed}},
    };
    // clang-format on
    for (const auto& c : cases) {
        cameras.Attach(c.camera);
        task.Reset();
        // Sleep time accumulates across cases, so only this run's share is measured.
        const auto slept = cameras.Slept();
        EXPECT_EQ(Run(), c.success) << c.what;
        EXPECT_EQ(task.GetErrorCode(), c.success ? kNoError : kErrorVideoEepromDeviceSendDataFail) << c.what;
        EXPECT_EQ(Problems(log), c.problems) << c.what;
        // One 20 ms pause per write attempt. The once-failing cases add one retry, hence +1. The
        // always-failing 0x20 cases add two retries but skip the minor byte's write, hence +1. The
        // lost minor byte adds two retries, hence +2.
        EXPECT_EQ(cameras.Slept() - slept, 20ms * (kOutdatedDiffers + c.extraPauses)) << c.what;

        // The camera holds the image but for a lost byte, and the new
        // version bytes only when everything else holds.
        const Bytes eeprom = cameras.Camera().Eeprom();
        // The minor byte keeps the camera's 5 unless the run commits the new version.
        Bytes expected = c.committed ? Expected(0xBB) : Uncommitted(0xBB);
        if (c.lost)
            expected[0x20] = 0xFF;
        EXPECT_EQ(eeprom, expected) << c.what;
        // A byte that never held must keep both version bytes untouched, so the camera still
        // reports the old version.
        if (c.lost) {
            const auto ops = EepromOps(cameras.ClassRequests());
            const bool versionWritten = std::any_of(ops.begin(), ops.end(), [](const EepromOp& op) {
                return op.kind == 'W' && (op.address == 15 || op.address == 16);
            });
            EXPECT_FALSE(versionWritten) << c.what;
        }
        // Everything else is written and the camera rebooted all the same.
        EXPECT_EQ(cameras.Writes(kPeripheralControlUnitId, 17), std::vector<Bytes>{kReboot}) << c.what;
    }
}

TEST_F(VideoEepromUpdateTaskTest, FailedBrandWriteFailsTheRun)
{
    // An image below the brand address, so that only the brand write fails.
    const Bytes below = EepromBytes(0x100);
    image->SetContents(EepromImage(below));
    CameraFaults faults;
    faults.eepromFailAlways = {0x121};
    CameraProfile noBrand = Profile(faults);
    // The brand byte reads 0x00, so the brand must be written.
    noBrand.eeprom = MakeEeprom(0xAA55, 1, 5, 0x00);
    cameras.Attach({noBrand});
    EXPECT_FALSE(Run());
    EXPECT_EQ(task.GetErrorCode(), kErrorVideoEepromDeviceSendDataFail);
    const LogEntry stalled = Error("Unable to write XU control 'TXU_EEPROM_ACCESS': " + kStalled);
    // Errors keeps only error entries, so the retry warnings between the stalls are not listed.
    EXPECT_EQ(Errors(log), (std::vector<LogEntry>{
                               stalled,
                               stalled,
                               stalled,
                               Error("Failure to write EEPROM byte at address 0x0121."),
                               Error("EEPROM byte at address 0x0121 reads back 0x00 instead of 0xbb."),
                               Error("Unable to update video EEPROM: Failed to write the brand byte at address "
                                     "0x0121."),
                           }));
    // The image is all there but for its version, and the camera still
    // rebooted.
    Bytes expected = below;
    // The camera's minor byte, 5, stays because the failed brand write blocks the version commit;
    // the image's major byte already matches the camera's 1.
    expected[15] = 5;
    const Bytes eeprom = cameras.Camera().Eeprom();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), eeprom.begin()));
    EXPECT_EQ(cameras.Writes(kPeripheralControlUnitId, 17), std::vector<Bytes>{kReboot});
}

TEST_F(VideoEepromUpdateTaskTest, RunRefusesAnImageItCannotWrite)
{
    struct Case {
        const char* what;
        std::string image;
        std::vector<LogEntry> errors;
    };
    const LogEntry invalid = Error("Unable to update video EEPROM: Image data is invalid.");
    const std::vector<Case> cases{
        {"not parsed", EepromImage(imageBytes) + "\t", {invalid}},
        {"another signature",
         EepromImage({0x55, 0xAA, 0, 0}),
         {Error("Video EEPROM image verification failed: Invalid signature."), invalid}},
        // Its last eight bytes would wrap onto the signature.
        {"a record past the end", Before(EepromImage(imageBytes), SRecord('1', 0xFFF8, Bytes(16, 0x42))), {invalid}},
        {"overlapping records", Before(EepromImage(imageBytes), SRecord('1', 0x40, {0x11, 0x22})), {invalid}},
    };
    for (const auto& c : cases) {
        cameras.Attach({CameraProfile()});
        task.Reset();
        // The bad image is parsed into the record before the run, as a front end would.
        image->SetContents(c.image);
        EXPECT_FALSE(task.GetImageInfo().present) << c.what;
        // Cleared after parsing, so the listed errors are those the run logs.
        log.Clear();
        EXPECT_TRUE(task.PerformUpdate()) << c.what;
        bool success = true;
        EXPECT_TRUE(task.GetUpdateResult(success));
        EXPECT_FALSE(success) << c.what;
        EXPECT_EQ(task.GetErrorCode(), kErrorVideoEepromDeviceInvalidData) << c.what;
        EXPECT_EQ(Errors(log), c.errors) << c.what;
        // The run refuses the image before sending any request to the camera.
        EXPECT_TRUE(cameras.ClassRequests().empty()) << c.what;
    }

    // A run only uses what the image record parsed; it does not parse itself.
    EepromTask unread;
    unread.SetImageProvider(std::make_unique<MemoryImageProvider>(EepromImage(imageBytes)));
    unread.SetLogger(&log);
    log.Clear();
    EXPECT_TRUE(unread.PerformUpdate());
    EXPECT_EQ(unread.GetErrorCode(), kErrorVideoEepromDeviceInvalidData);
    EXPECT_EQ(Errors(log), std::vector{invalid});
}

TEST_F(VideoEepromUpdateTaskTest, RunWithoutDeviceFailsWithItsCode)
{
    // No camera attached, so opening fails.
    cameras.Attach({});
    EXPECT_FALSE(task.DoOpenDevice());
    // Calling the hook without an opened device must still finish with progress 100 and a failure
    // result.
    task.DoPerformUpdate();
    bool success = true;
    EXPECT_TRUE(task.DoGetUpdateResult(success));
    EXPECT_FALSE(success);
    EXPECT_EQ(task.DoGetUpdateProgress(), 100);
    EXPECT_EQ(task.GetErrorCode(), kErrorVideoEepromDeviceNotAvailable);
    EXPECT_EQ(Errors(log), std::vector{Error("Unable to update video EEPROM: Device is unavailable.")});
}

TEST_F(VideoEepromUpdateTaskTest, BrandIsDetectedFromTheBrandByte)
{
    const LogEntry opened{LogLevel::Info, "Successfully opened video device."};
    struct Case {
        const char* what;
        CameraProfile camera;
        bool detected;
        bool velmora;
        std::vector<LogEntry> log;
    };
    // A default-signature camera at version 1.5 with the given brand byte.
    const auto brand = [](std::uint8_t byte) {
        CameraProfile profile;
        profile.eeprom = MakeEeprom(0xAA55, 1, 5, byte);
        return profile;
    };
    CameraFaults emptyReads;
    emptyReads.eepromReadsEmpty = true;
    // clang-format off
    const std::vector<Case> cases{
        {"AA", brand(0xAA), true, true, {opened}},
        {"BB", brand(0xBB), true, false, {opened}},
        {"another value", brand(0x42), true, false, {opened}},
        {"none recorded", brand(0x00), false, false,
         {opened, {LogLevel::Info, "Unable to find device brand in EEPROM. Assume Corvane!"}}},
        // The length query answers 0, so the read has nowhere to go.
        {"an answer of no bytes", Profile(emptyReads), false, false,
         {opened, Error("Unable to read XU control 'TXU_EEPROM_ACCESS':  (Error: 0x8)")}},
    };
    // clang-format on
    for (const auto& c : cases) {
        cameras.Attach({c.camera});
        log.Clear();
        // Starts opposite to the expected value, so the test shows the call always sets it,
        // including to false when no brand is found.
        bool velmora = !c.velmora;
        EXPECT_EQ(task.DetectIsVelmora(velmora), c.detected) << c.what;
        EXPECT_EQ(velmora, c.velmora) << c.what;
        EXPECT_EQ(log.Entries(), c.log) << c.what;
    }

    // With no camera, detection fails and the flag is cleared.
    cameras.Attach({});
    bool velmora = true;
    EXPECT_FALSE(task.DetectIsVelmora(velmora));
    EXPECT_FALSE(velmora);
}

TEST_F(VideoEepromUpdateTaskTest, BrandDetectedOrSetIsWhatTheRunWrites)
{
    CameraProfile regional;
    regional.eeprom = MakeEeprom(0xAA55, 1, 5, 0xAA);
    cameras.Attach({regional});
    bool velmora = false;
    // A detected 0xAA brand becomes the task's brand for the next run.
    ASSERT_TRUE(task.DetectIsVelmora(velmora));
    ASSERT_TRUE(velmora);
    EXPECT_TRUE(Run());
    EXPECT_EQ(cameras.Camera().Eeprom()[0x121], 0xAA);

    // Written at once, and by the next run to a camera that holds another.
    cameras.Attach({CameraProfile()});
    task.Reset();
    // SetVelmoraInfo writes the brand byte to the attached camera at once: true gives 0xAA, false
    // gives 0xBB.
    EXPECT_TRUE(task.SetVelmoraInfo(true));
    EXPECT_EQ(cameras.Camera().Eeprom()[0x121], 0xAA);
    EXPECT_TRUE(task.SetVelmoraInfo(false));
    EXPECT_EQ(cameras.Camera().Eeprom()[0x121], 0xBB);
    EXPECT_TRUE(task.SetVelmoraInfo(true));
    // A fresh default camera holds brand 0xBB, so the run must write the remembered 0xAA.
    cameras.Attach({CameraProfile()});
    EXPECT_TRUE(Run());
    const auto ops = EepromOps(cameras.ClassRequests());
    // Searches from the end for the last write to the brand address, since the image's own byte
    // there is written too.
    const auto brand = std::find_if(ops.rbegin(), ops.rend(),
                                    [](const EepromOp& op) { return op.kind == 'W' && op.address == 0x121; });
    ASSERT_NE(brand, ops.rend());
    EXPECT_EQ(brand->value, 0xAA);
    EXPECT_EQ(cameras.Camera().Eeprom(), Expected(0xAA));

    cameras.Attach({});
    EXPECT_FALSE(task.SetVelmoraInfo(false));
}

TEST_F(VideoEepromUpdateTaskTest, ContentChangingUnderAnEqualVersionLeavesItMarkedUntilTheEnd)
{
    // The camera reports the image's version, 1.6, over other content.
    CameraProfile equal;
    // Version 1.6 like the image, with two content bytes flipped.
    equal.eeprom = Expected(0xBB);
    equal.eeprom[0x20] ^= 0xFF;
    equal.eeprom[0x30] ^= 0xFF;
    // The byte at 0x20 never holds, so the run fails with the major byte still marked.
    equal.faults.eepromLostAlways = {0x20};
    cameras.Attach({equal});
    EXPECT_FALSE(Run());
    Bytes expected = Expected(0xBB);
    expected[0x20] ^= 0xFF;
    // The major byte stays 0 from the marking, while the byte at 0x30 was repaired.
    expected[16] = 0;
    EXPECT_EQ(cameras.Camera().Eeprom(), expected);
    const auto entries = log.Entries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(),
                         Warning("EEPROM version left marked as not current, so that the next update writes the "
                                 "image again.")),
              1);
    // Only the byte at 0x30 wrote and read back right. The flipped 0x20, the repaired 0x30 and the
    // major byte still at 0 are all excluded from the matches: 304 − 3 = 301.
    EXPECT_EQ(task.GetWriteCounts(), (WriteCounts{1, imageBytes.size() - 3}));

    // An image of version 0.0 cannot be marked older; the run goes on.
    Bytes zero = imageBytes;
    zero[15] = 0;
    zero[16] = 0;
    image->SetContents(EepromImage(zero));
    CameraProfile zeroCamera;
    // The camera already reports 0.0, and the major byte has nothing lower to go to.
    zeroCamera.eeprom = MakeEeprom(0xAA55, 0, 0, 0xBB);
    cameras.Attach({zeroCamera});
    task.Reset();
    EXPECT_TRUE(Run());
    EXPECT_EQ(Problems(log), (std::vector<LogEntry>{Warning(
                                 "The EEPROM version cannot be marked as not current: a run stopped now leaves the "
                                 "camera reporting the image's version.")}));
}

TEST_F(VideoEepromUpdateTaskTest, CountsAreOfBytesThatReadBackRight)
{
    CameraFaults lost;
    lost.eepromLostAlways = {0x20};
    CameraFaults empty;
    empty.eepromReadsEmpty = true;
    struct Case {
        const char* what;
        CameraFaults faults;
        WriteCounts counts;
    };
    // Of the 300 differing bytes: the lost one and the minor version byte,
    // never written, are not counted. Reads that answer nothing check no
    // write.
    for (const auto& c :
         std::vector<Case>{{"a lost byte", lost, {kOutdatedDiffers - 2, 4}}, {"empty reads", empty, {0, 0}}}) {
        cameras.Attach({Profile(c.faults)});
        task.Reset();
        EXPECT_FALSE(Run()) << c.what;
        EXPECT_EQ(task.GetWriteCounts(), c.counts) << c.what;
    }
}

TEST_F(VideoEepromUpdateTaskTest, RecoveryCameraIsRepaired)
{
    // A camera booted into recovery, which the task still opens and writes.
    cameras.Attach(EmulatedCameras::Shipped("recovery"));
    EXPECT_EQ(task.GetDeviceInfo(false).name, "Corrupted device");
    EXPECT_TRUE(Run());
    // The reboot completes on the emulated clock; after 3 s the camera reports the normal product
    // ID.
    cameras.clock->Advance(3s);
    EXPECT_EQ(cameras.Camera().Properties().productId, corvane::product::kCameraProductId);
    // Reset makes the task open the rebooted camera afresh.
    task.Reset();
    const DeviceInfo info = task.GetDeviceInfo(false);
    EXPECT_EQ(info.name, "Corva Camera");
    EXPECT_EQ(info.version, "1.6");
}

TEST_F(VideoEepromUpdateTaskTest, ProgressMovesThroughWritingAndReadingBackAsSeenFromAnotherThread)
{
    // 33 bytes: records of 16, 16 and 1 byte.
    image->SetContents(EepromImage(EepromBytes(33)));
    CameraProfile slow;
    slow.latency = 1ms;
    cameras.Attach({slow});
    std::mutex seenMutex;
    std::vector<int> seen;
    // Runs on every clock access from the task, sampling progress as another thread would and
    // keeping only changes; the mutex guards the samples against the final check.
    auto observer = std::make_shared<ObservingClock>([&] {
        const int progress = task.GetUpdateProgress();
        std::lock_guard lock(seenMutex);
        if (seen.empty() || seen.back() != progress)
            seen.push_back(progress);
    });
    // Installs the observing clock for this scope only.
    corvane::platform::ScopedClock scope(observer);
    EXPECT_TRUE(Run());
    std::lock_guard lock(seenMutex);
    // Idle while the device opens; 30 points for reading 34 bytes, every 16
    // of them; 60 for every 16 of 61 steps (29 bytes written and read back,
    // the minor version byte written and read back, the major one read
    // back); 90 for the reboot.
    EXPECT_EQ(seen, (std::vector<int>{-1, 0, 14, 28, 30, 45, 61, 76, 90}));
    EXPECT_EQ(task.GetUpdateProgress(), 100);
}

TEST_F(VideoEepromUpdateTaskTest, DryRunWaitsTenSecondsWithoutDeviceTraffic)
{
    // Dry run is a task property and must be set before the run.
    ASSERT_TRUE(task.SetProperty(TaskPropertyId::DryRunMode, {true, {}}));
    EXPECT_TRUE(Run());
    // Ten seconds of emulated time pass, with no request to the camera.
    EXPECT_EQ(cameras.Slept(), 10s);
    EXPECT_TRUE(cameras.ClassRequests().empty());
}

} // namespace
